# CPack settings for the Debian package `fuzzyfan`: `cpack -G DEB` in the build tree, or
# `cmake --build <dir> --target package`, writes fuzzyfan_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fuzzyfan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "fuzzyfan developers")
set(CPACK_PACKAGE_CONTACT "${FUZZYFAN_PACKAGE_MAINTAINER}")
if(TARGET tarvelo)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fuzzy-logic fan-speed controller with table and window programs")
    set(fuzzyfan_programs_text [[
A fuzzy-logic controller that turns a room temperature (F) and a relative
humidity (%) into a fan speed (rpm), and two programs that drive it.

quendis prints the controller's whole control surface as a 17 x 17 table.
fuzzyfand is a daemon that drives a real fan from hwmon sensors, with a
closed loop on the fan's tach and a fail-safe that never leaves it stopped.
tarvelo shows membership charts, value cursors and bar gauges in a 640 x 480
window and runs one controller cycle per key.]])
else()
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fuzzy-logic fan-speed controller with a table program")
    set(fuzzyfan_programs_text [[
A fuzzy-logic controller that turns a room temperature (F) and a relative
humidity (%) into a fan speed (rpm), and programs that drive it.

quendis prints the controller's whole control surface as a 17 x 17 table.
fuzzyfand is a daemon that drives a real fan from hwmon sensors, with a
closed loop on the fan's tach and a fail-safe that never leaves it stopped.]])
endif()
set(CPACK_PACKAGE_DESCRIPTION "${fuzzyfan_programs_text}

The engine is included as a static library with its header, a CMake package
(find_package(fuzzyfan)) and a pkg-config file, for drivers of one's own.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FUZZYFAN_PACKAGE_MAINTAINER}")
# dpkg-shlibdeps derives Depends from the libraries the programs link, SDL2's among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build for Debian (cmake/toolchains/debian-<arch>.cmake) names the package's
# architecture, and dpkg-shlibdeps is told it when cpack runs.
if(FUZZYFAN_DEBIAN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FUZZYFAN_DEBIAN_ARCH})
    set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackDebianArch.cmake)
endif()
# The daemon's configuration is the administrator's: an upgrade keeps their changes. The
# maintainer scripts handle its unit as dh_installsystemd's would, for every architecture.
if(TARGET fuzzyfand)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/../packaging/conffiles.in
        ${CMAKE_CURRENT_BINARY_DIR}/fuzzyfan-install/conffiles @ONLY)
    set(fuzzyfan_scripts ${CMAKE_CURRENT_LIST_DIR}/../packaging/maintainer-scripts)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/fuzzyfan-install/conffiles
        ${fuzzyfan_scripts}/postinst ${fuzzyfan_scripts}/prerm ${fuzzyfan_scripts}/postrm)
    # Scripts 0755, conffiles 0644, whatever the modes of the files in the tree.
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/" "/\\\\.cache/")

include(CPack)
