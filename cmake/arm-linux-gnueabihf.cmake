# Cross build for the board: 32-bit ARM, hard-float, using Debian's arm-linux-gnueabihf
# toolchain with its own default flags, which are Debian's armhf baseline (ARMv7-A, VFPv3-D16,
# Thumb-2, no NEON) exactly as the compiler on a board builds. The NEON kernel files alone
# get -mfpu=neon (see CMakeLists.txt); the programs choose them at run time. Test binaries
# run under qemu-arm (qemu-user) with a Cortex-A9 model: qemu's default CPU would also accept
# ARMv8 instructions that a v7 board rejects.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(FBDEMO_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${FBDEMO_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FBDEMO_ARM_TRIPLE}-g++)

# Libraries and headers come from the armhf sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FBDEMO_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FBDEMO_QEMU_ARM qemu-arm)
if(NOT FBDEMO_QEMU_ARM)
  set(FBDEMO_QEMU_ARM qemu-arm)
endif()
# The processor model of the test runs; the suite also runs the tests on one without NEON.
set(FBDEMO_EMULATOR_CPU cortex-a9)
set(FBDEMO_EMULATOR_CPU_NO_SIMD cortex-a9,neon=off)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FBDEMO_QEMU_ARM};-cpu;${FBDEMO_EMULATOR_CPU};-L;/usr/${FBDEMO_ARM_TRIPLE})
