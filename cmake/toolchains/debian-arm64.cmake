# The Debian package for arm64 (Raspberry Pi OS 64-bit, Debian on a Pi 3, 4 or 5).
set(FUZZYFAN_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
