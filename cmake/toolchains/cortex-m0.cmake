# Bare-metal build for the Cortex-M0 of the BBC micro:bit (soft float), with Debian's
# arm-none-eabi compiler and newlib; images run under qemu-system-arm with semihosting.
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-system-arm -M microbit -nographic -semihosting-config enable=on,target=native -kernel)
set(FUZZYFAN_BAREMETAL_CPU_FLAGS -mcpu=cortex-m0 -mthumb -mfloat-abi=soft)
set(FUZZYFAN_BAREMETAL_MEMORY microbit)
include(${CMAKE_CURRENT_LIST_DIR}/cortex-m.cmake)
