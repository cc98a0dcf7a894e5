# Checks that each optional part that is switched on finds its libraries, and otherwise stops
# the configure with one message naming the part's option and the Debian packages of
# scripts/packages.sh that bring them. The parts' own CMakeLists then find the same libraries.

# A cross build's pkg-config reads only the target's .pc files (Debian's multiarch folder, or the
# toolchain's root for bare metal), so that no library of the build machine is found.
if(CMAKE_CROSSCOMPILING AND NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
    if(CMAKE_LIBRARY_ARCHITECTURE)
        set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig")
    else()
        list(TRANSFORM CMAKE_FIND_ROOT_PATH APPEND /lib/pkgconfig OUTPUT_VARIABLE pc_dirs)
        list(JOIN pc_dirs ":" pc_dirs)
        set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
    endif()
endif()

# fuzzyfan_debian_packages(LIST OUT): the packages of the bash array LIST in scripts/packages.sh.
function(fuzzyfan_debian_packages list out)
    file(READ ${PROJECT_SOURCE_DIR}/scripts/packages.sh text)
    string(REGEX MATCH "\n${list}=\\(([^)]*)\\)" match "\n${text}")
    string(REGEX REPLACE "[ \t\r\n]+" " " packages "${CMAKE_MATCH_1}")
    string(STRIP "${packages}" packages)
    set(${out} "${packages}" PARENT_SCOPE)
endfunction()

# fuzzyfan_require(OPTION LIST MISSING...): fails when anything is missing for OPTION.
function(fuzzyfan_require option list)
    if(ARGN)
        fuzzyfan_debian_packages(${list} packages)
        list(JOIN ARGN ", " missing)
        message(FATAL_ERROR "${option} is ON, but ${missing} cannot be found"
            "${fuzzyfan_cross_note}. Install the Debian packages ${packages}"
            " (scripts/packages.sh, ${list}), or configure with -D${option}=OFF.")
    endif()
endfunction()
if(CMAKE_CROSSCOMPILING)
    set(fuzzyfan_cross_note " for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")
endif()

find_package(PkgConfig QUIET)
# fuzzyfan_find_pkg(PREFIX MODULE MISSING_VAR): a pkg-config module, as IMPORTED_TARGET.
macro(fuzzyfan_find_pkg prefix module missing_var)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
    endif()
    if(NOT ${prefix}_FOUND)
        list(APPEND ${missing_var} ${module})
    endif()
endmacro()

if(FUZZYFAN_BUILD_DAEMON)
    set(missing)
    fuzzyfan_find_pkg(LIBSYSTEMD libsystemd missing)
    fuzzyfan_find_pkg(MOSQUITTO libmosquitto missing)
    fuzzyfan_find_pkg(HTTPLIB cpp-httplib missing)
    fuzzyfan_find_pkg(LIBSSL libssl missing)
    find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h)
    if(NOT TOMLPLUSPLUS_INCLUDE_DIR)
        list(APPEND missing "toml++")
    endif()
    if(NOT PKG_CONFIG_FOUND)
        list(APPEND missing "pkg-config (Debian package pkgconf)")
    endif()
    fuzzyfan_require(FUZZYFAN_BUILD_DAEMON DAEMON_PACKAGES ${missing})
endif()

if(FUZZYFAN_BUILD_TARVELO)
    find_package(SDL2 QUIET)
    if(NOT SDL2_FOUND)
        fuzzyfan_require(FUZZYFAN_BUILD_TARVELO TARVELO_PACKAGES SDL2)
    endif()
endif()

if(FUZZYFAN_BUILD_TOOLS)
    find_package(PNG QUIET)
    if(NOT PNG_FOUND)
        fuzzyfan_require(FUZZYFAN_BUILD_TOOLS TOOL_PACKAGES "libpng")
    endif()
endif()

if(BUILD_TESTING AND NOT EMSCRIPTEN)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        fuzzyfan_require(BUILD_TESTING GTEST_PACKAGES "GoogleTest")
    endif()
endif()
