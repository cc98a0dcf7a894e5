# TARVELO's benchmarks: one key on the in-memory screen, and one present of the desktop window
# (the latter needs a display: run both through bench/run-tarvelo-bench.sh).
add_executable(bench_tarvelo bench_tarvelo.cpp $<TARGET_OBJECTS:tarvelo_driver>)
target_link_libraries(bench_tarvelo PRIVATE display graphics_memory engine benchmark::benchmark)

if(TARGET graphics_sdl)
    add_executable(bench_tarvelo_window bench_tarvelo_window.cpp $<TARGET_OBJECTS:tarvelo_driver>)
    target_link_libraries(bench_tarvelo_window PRIVATE
        display graphics_sdl engine benchmark::benchmark)
endif()
