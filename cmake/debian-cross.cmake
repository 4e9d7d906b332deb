# What the cross toolchain files share: Debian's cross compilers for FBDEMO_ARM_TRIPLE with
# their own default flags, libraries and headers from that sysroot only (programs from the
# host), and test binaries run under the qemu-user program FBDEMO_QEMU with the processor
# model FBDEMO_EMULATOR_CPU. A toolchain file sets CMAKE_SYSTEM_PROCESSOR and those three,
# then includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${FBDEMO_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FBDEMO_ARM_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${FBDEMO_ARM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(FBDEMO_QEMU_PROGRAM ${FBDEMO_QEMU})
if(NOT FBDEMO_QEMU_PROGRAM)
  set(FBDEMO_QEMU_PROGRAM ${FBDEMO_QEMU})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${FBDEMO_QEMU_PROGRAM};-cpu;${FBDEMO_EMULATOR_CPU};-L;/usr/${FBDEMO_ARM_TRIPLE})
