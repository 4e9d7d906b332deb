# Cross build for the board: 32-bit ARM, hard-float, using Debian's arm-linux-gnueabihf
# toolchain with its own default flags, which are Debian's armhf baseline (ARMv7-A, VFPv3-D16,
# Thumb-2, no NEON) exactly as the compiler on a board builds. The NEON kernel files alone
# get -mfpu=neon (see CMakeLists.txt); the programs choose them at run time. Test binaries
# run under qemu-arm (qemu-user) with a Cortex-A9 model: qemu's default CPU would also accept
# ARMv8 instructions that a v7 board rejects.
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(FBDEMO_ARM_TRIPLE arm-linux-gnueabihf)
set(FBDEMO_QEMU qemu-arm)
# The processor model of the test runs; the suite also runs the tests on one without NEON.
set(FBDEMO_EMULATOR_CPU cortex-a9)
set(FBDEMO_EMULATOR_PLAIN_CPUS noneon:cortex-a9,neon=off)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# The package's programs are those of the ARMv6 build, which run on every 32-bit board
# (cmake/armv6-linux-gnueabi.cmake); the shared library stays armhf's own.
set(FBDEMO_PROGRAMS_TOOLCHAIN ${CMAKE_CURRENT_LIST_DIR}/armv6-linux-gnueabi.cmake)
set(FBDEMO_PROCESSOR_MINIMUM "ARMv6 with VFPv2")
# The processor models the package's programs must run on, each as a board may have it:
# ARMv6 (ARM1176), ARMv7 without and with NEON, ARMv8 in 32-bit mode (qemu's "max").
set(FBDEMO_PACKAGE_CPUS arm1176 cortex-a9,neon=off cortex-a9 max)
