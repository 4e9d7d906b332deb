# Cross build for 64-bit boards: arm64 (AArch64), using Debian's aarch64-linux-gnu toolchain
# with its own default flags (ARMv8-A, whose Advanced SIMD the NEON kernels use). Test
# binaries run under qemu-aarch64 with a Cortex-A53 model, the plainest ARMv8.0 processor:
# qemu's default CPU would accept instructions of later versions that such a board rejects.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(FBDEMO_ARM_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${FBDEMO_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FBDEMO_ARM_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${FBDEMO_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FBDEMO_QEMU_AARCH64 qemu-aarch64)
if(NOT FBDEMO_QEMU_AARCH64)
  set(FBDEMO_QEMU_AARCH64 qemu-aarch64)
endif()
set(FBDEMO_EMULATOR_CPU cortex-a53)
set(CMAKE_CROSSCOMPILING_EMULATOR ${FBDEMO_QEMU_AARCH64};-cpu;${FBDEMO_EMULATOR_CPU};-L;/usr/${FBDEMO_ARM_TRIPLE})
