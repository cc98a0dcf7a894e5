# Stands in for SDL2 in cross builds that make only the headless parts (graphics core,
# in-memory backend, display routines, tarvelo_render): the configure step asks for SDL2
# for the window backend, which these builds never compile or link.
if(NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 INTERFACE IMPORTED)
endif()
set(SDL2_FOUND TRUE)
