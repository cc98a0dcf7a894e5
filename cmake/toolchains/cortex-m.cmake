# What the Cortex-M toolchain files share: Debian's arm-none-eabi compiler with newlib, code
# that needs no exceptions, RTTI or C++ library, and images laid out by baremetal/ for the
# machine's memory. Included by cortex-m0.cmake, cortex-m3.cmake and cortex-m4f.cmake after
# they set FUZZYFAN_BAREMETAL_CPU_FLAGS and FUZZYFAN_BAREMETAL_MEMORY.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
# No program can run on the build machine, so the compiler checks build a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

string(JOIN " " cpu_flags ${FUZZYFAN_BAREMETAL_CPU_FLAGS} -ffunction-sections -fdata-sections)
set(CMAKE_C_FLAGS_INIT "${cpu_flags}")
set(CMAKE_CXX_FLAGS_INIT "${cpu_flags} -fno-exceptions -fno-rtti")
set(CMAKE_ASM_FLAGS_INIT "${cpu_flags}")
# baremetal/startup.c is the start code, and only the C library, its maths and libgcc's
# arithmetic routines are linked: nothing needs the C++ library.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostartfiles -nodefaultlibs -Wl,--gc-sections")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,--start-group -lc -lm -lgcc -Wl,--end-group")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
