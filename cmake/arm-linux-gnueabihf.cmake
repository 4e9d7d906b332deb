# Cross build for the board: 32-bit ARMv7-A with NEON, hard-float, using Debian's
# arm-linux-gnueabihf toolchain. Test binaries run under qemu-arm (qemu-user) with a
# Cortex-A9 model: qemu's default CPU would also accept ARMv8 instructions that a v7
# board rejects.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7-a)

set(FBDEMO_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${FBDEMO_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FBDEMO_ARM_TRIPLE}-g++)

set(FBDEMO_ARM_FLAGS "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${FBDEMO_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${FBDEMO_ARM_FLAGS}")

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
set(CMAKE_CROSSCOMPILING_EMULATOR ${FBDEMO_QEMU_ARM};-cpu;cortex-a9;-L;/usr/${FBDEMO_ARM_TRIPLE})
