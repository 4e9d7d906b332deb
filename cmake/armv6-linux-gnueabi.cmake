# Cross build for every 32-bit Raspberry Pi from one set of programs: ARMv6 with VFPv2 in ARM
# state (ARM1176: Pi 1, Zero, Zero W) as the baseline, with Debian's armel toolchain
# (arm-linux-gnueabi), whose C library, C++ library, startup objects and libgcc are built for
# ARMv5TE and so run on ARMv6 too; Debian's armhf toolchain cannot make such programs, since
# everything it links in is ARMv7 Thumb-2. The programs are linked statically, so they need
# nothing of the board's own libraries and run alike on an armhf, an armel or Raspberry Pi
# OS's ARMv6 system; the linker drops the library sections they never use. Floating point
# uses VFPv2 with the soft-float calling convention (softfp) that armel's libraries expect.
# The NEON kernel files alone are built for ARMv7 with NEON, in the same calling convention,
# and run only where the processor reports NEON.
#
# Test binaries run under qemu-arm on a Cortex-A9 (NEON chosen), and the unit tests and the
# show's golden records again on an ARM1176 (armv6.*) and on a Cortex-A9 without NEON
# (noneon.*).
set(CMAKE_SYSTEM_PROCESSOR armv6)
set(FBDEMO_ARM_TRIPLE arm-linux-gnueabi)
set(FBDEMO_QEMU qemu-arm)
set(FBDEMO_EMULATOR_CPU cortex-a9)
set(FBDEMO_EMULATOR_PLAIN_CPUS armv6:arm1176 noneon:cortex-a9,neon=off)
set(FBDEMO_ARM_BASELINE_FLAGS "-marm -march=armv6+fp -mfpu=vfp -mfloat-abi=softfp")
set(CMAKE_C_FLAGS_INIT "${FBDEMO_ARM_BASELINE_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${FBDEMO_ARM_BASELINE_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
set(FBDEMO_NEON_FLAGS -march=armv7-a -mfpu=neon)
set(FBDEMO_STATIC_PROGRAMS ON)
set(FBDEMO_PROCESSOR_MINIMUM "ARMv6 with VFPv2")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
