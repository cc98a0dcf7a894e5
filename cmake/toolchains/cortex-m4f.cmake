# Bare-metal build for the Cortex-M4F of ARM's MPS2 board with the AN386 image (a
# single-precision FPU, double in software), with Debian's arm-none-eabi compiler and newlib;
# images run under qemu-system-arm with semihosting.
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-system-arm -M mps2-an386 -nographic -semihosting-config enable=on,target=native -kernel)
set(FUZZYFAN_BAREMETAL_CPU_FLAGS -mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16)
set(FUZZYFAN_BAREMETAL_MEMORY mps2)
include(${CMAKE_CURRENT_LIST_DIR}/cortex-m.cmake)
