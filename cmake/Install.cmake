# Install rules: the programs with their man pages, TARVELO's desktop entry and icon, and the
# engine as a library with its header, a CMake package `fuzzyfan` and a pkg-config file.
include(CMakePackageConfigHelpers)

set(FUZZYFAN_PACKAGE_MAINTAINER "fuzzyfan developers <fuzzyfan@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(fuzzyfan_stage_dir ${CMAKE_CURRENT_BINARY_DIR}/fuzzyfan-install)
set(fuzzyfan_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/fuzzyfan)

# The programs, and the pages and desktop files that belong to each.
set(fuzzyfan_programs quendis fuzzyfan-export)
if(TARGET tarvelo)
    list(APPEND fuzzyfan_programs tarvelo)
    install(FILES packaging/tarvelo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/tarvelo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # The same picture as pixels: the window's icon, which the program has built in.
    install(FILES packaging/tarvelo.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
endif()
install(TARGETS ${fuzzyfan_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The daemon: the program, its unit, its configuration (a conffile of the package, in /etc
# whatever the prefix, where the program looks for it) and the same file as an example.
if(TARGET fuzzyfand)
    set(FUZZYFAN_SYSCONFDIR /etc CACHE PATH "Where fuzzyfand's configuration is installed")
    install(TARGETS fuzzyfand RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
    install(TARGETS fuzzyfand-home LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/fuzzyfan)
    install(FILES packaging/fuzzyfand.service DESTINATION lib/systemd/system)
    include(${CMAKE_CURRENT_LIST_DIR}/RoomUnit.cmake)
    # The drop-in that gives the unit the network for MQTT and /metrics, linked in by hand.
    install(FILES packaging/fuzzyfand-network.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fuzzyfan/systemd RENAME network.conf)
    install(FILES packaging/fuzzyfand.toml DESTINATION ${FUZZYFAN_SYSCONFDIR}/fuzzyfan)
    install(FILES packaging/fuzzyfand.toml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# Man pages and the changelog are installed compressed, without time stamps, as Debian expects.
find_program(FUZZYFAN_GZIP gzip REQUIRED)
configure_file(packaging/changelog.in ${fuzzyfan_stage_dir}/changelog @ONLY)
set(fuzzyfan_gzip_inputs ${fuzzyfan_stage_dir}/changelog)
foreach(program IN LISTS fuzzyfan_programs)
    list(APPEND fuzzyfan_gzip_inputs ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${program}.1)
endforeach()
if(TARGET fuzzyfand)
    list(APPEND fuzzyfan_gzip_inputs ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/fuzzyfand.8)
endif()
set(fuzzyfan_compressed)
foreach(input IN LISTS fuzzyfan_gzip_inputs)
    get_filename_component(name ${input} NAME)
    set(output ${fuzzyfan_stage_dir}/gz/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${FUZZYFAN_GZIP} -DINPUT=${input} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Gzip.cmake
        DEPENDS ${input} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Gzip.cmake
        VERBATIM)
    list(APPEND fuzzyfan_compressed ${output})
endforeach()
add_custom_target(fuzzyfan_compressed_docs ALL DEPENDS ${fuzzyfan_compressed})
foreach(program IN LISTS fuzzyfan_programs)
    install(FILES ${fuzzyfan_stage_dir}/gz/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
if(TARGET fuzzyfand)
    install(FILES ${fuzzyfan_stage_dir}/gz/fuzzyfand.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
endif()
install(FILES ${fuzzyfan_stage_dir}/gz/changelog.gz packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The engine for drivers of one's own: main comes from the library, the driver brings the
# three contract functions.
set(fuzzyfan_pc_extra_libs "${FUZZYFAN_ENGINE_PC_LIBS}")
if(FUZZYFAN_SANITIZE)
    # The library's objects call the sanitizer runtimes, so every program linking it needs them.
    string(APPEND fuzzyfan_pc_extra_libs " -fsanitize=address,undefined")
endif()
install(TARGETS engine EXPORT fuzzyfanTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fuzzyfan)
install(EXPORT fuzzyfanTargets NAMESPACE fuzzyfan:: DESTINATION ${fuzzyfan_cmake_dir})
configure_package_config_file(cmake/fuzzyfanConfig.cmake.in ${fuzzyfan_stage_dir}/fuzzyfanConfig.cmake
    INSTALL_DESTINATION ${fuzzyfan_cmake_dir})
write_basic_package_version_file(${fuzzyfan_stage_dir}/fuzzyfanConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${fuzzyfan_stage_dir}/fuzzyfanConfig.cmake ${fuzzyfan_stage_dir}/fuzzyfanConfigVersion.cmake
    DESTINATION ${fuzzyfan_cmake_dir})

# The pkg-config file names the prefix given at install time (cmake --install --prefix, or
# /usr inside the .deb), so it is filled in once more when installing.
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(fuzzyfan_pc_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(fuzzyfan_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
set(fuzzyfan_pc_prefix "@CMAKE_INSTALL_PREFIX@")
configure_file(cmake/fuzzyfan.pc.in ${fuzzyfan_stage_dir}/fuzzyfan.pc.in @ONLY)
install(CODE "configure_file(\"${fuzzyfan_stage_dir}/fuzzyfan.pc.in\" \"${fuzzyfan_stage_dir}/pc/fuzzyfan.pc\" @ONLY)")
install(FILES ${fuzzyfan_stage_dir}/pc/fuzzyfan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A stripping install (cmake --install --strip, and CPack) also drops what Debian's own
# packaging drops: comment and note sections, and the library's debugging information.
list(TRANSFORM fuzzyfan_programs PREPEND "${CMAKE_INSTALL_BINDIR}/" OUTPUT_VARIABLE fuzzyfan_strip_programs)
if(TARGET fuzzyfand)
    list(APPEND fuzzyfan_strip_programs "${CMAKE_INSTALL_SBINDIR}/fuzzyfand")
endif()
install(CODE "set(FUZZYFAN_STRIP \"${CMAKE_STRIP}\")
set(FUZZYFAN_STRIP_PROGRAMS \"${fuzzyfan_strip_programs}\")
set(FUZZYFAN_STRIP_ARCHIVES \"${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:engine>\")")
install(SCRIPT cmake/StripInstalled.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/Packaging.cmake)
