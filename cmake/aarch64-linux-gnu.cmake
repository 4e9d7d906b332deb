# Cross build for 64-bit boards: arm64 (AArch64), using Debian's aarch64-linux-gnu toolchain
# with its own default flags (ARMv8-A, whose Advanced SIMD the NEON kernels use). Test
# binaries run under qemu-aarch64 with a Cortex-A53 model, the plainest ARMv8.0 processor:
# qemu's default CPU would accept instructions of later versions that such a board rejects.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FBDEMO_ARM_TRIPLE aarch64-linux-gnu)
set(FBDEMO_QEMU qemu-aarch64)
set(FBDEMO_EMULATOR_CPU cortex-a53)
set(FBDEMO_PROCESSOR_MINIMUM "ARMv8-A")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
