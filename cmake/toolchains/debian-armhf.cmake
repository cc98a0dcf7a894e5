# The Debian package for armhf (ARMv7 with VFPv3 in 32 bits: Debian's armhf on a Pi 2, 3, 4 or 5).
set(FUZZYFAN_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/arm-linux-gnueabihf.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
