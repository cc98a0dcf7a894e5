# tarvelo_render built for 32-bit machines and run under qemu-user must draw the same frames
# as this machine's build. Each check skips when its cross compiler or emulator is missing.
set(render_machines I686 i686-linux-gnu Armhf arm-linux-gnueabihf)
while(render_machines)
    list(POP_FRONT render_machines machine triplet)
    add_test(NAME TarveloRenderDrawsTheSameFramesOn${machine}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_render_frames.sh ${triplet}
            ${CMAKE_CURRENT_BINARY_DIR}/render-${triplet} $<TARGET_FILE:tarvelo_render>)
    set_tests_properties(TarveloRenderDrawsTheSameFramesOn${machine} PROPERTIES
        SKIP_RETURN_CODE 77 LABELS cross TIMEOUT 600)
endwhile()
