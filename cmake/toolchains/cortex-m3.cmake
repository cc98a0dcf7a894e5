# Bare-metal build for the Cortex-M3 of ARM's MPS2 board with the AN385 image (soft float),
# with Debian's arm-none-eabi compiler and newlib; images run under qemu-system-arm with
# semihosting.
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-system-arm -M mps2-an385 -nographic -semihosting-config enable=on,target=native -kernel)
set(FUZZYFAN_BAREMETAL_CPU_FLAGS -mcpu=cortex-m3 -mthumb -mfloat-abi=soft)
set(FUZZYFAN_BAREMETAL_MEMORY mps2)
include(${CMAKE_CURRENT_LIST_DIR}/cortex-m.cmake)
