# The owner's boot on an emulated board (ctest -L board): only for the armhf build (the ARMv6
# build's programs boot inside its package), and only where qemu-system-arm, mmdebstrap and
# python3 are installed. The test makes a Debian armhf root with mmdebstrap from apt's
# configured sources (dpkg --add-architecture armhf first; see .ci/setup.d), installs the
# package that package.deb_and_lintian builds into it with dpkg -i on the emulated board, and
# boots it with systemd.
if(FBDEMO_TESTS AND CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm"
   AND NOT FBDEMO_STATIC_PROGRAMS)
  find_program(FBDEMO_QEMU_SYSTEM_ARM qemu-system-arm)
  find_program(FBDEMO_MMDEBSTRAP mmdebstrap)
  find_program(FBDEMO_PYTHON3 python3)
  if(FBDEMO_QEMU_SYSTEM_ARM AND FBDEMO_MMDEBSTRAP AND FBDEMO_PYTHON3)
    string(REPLACE ";" "|" FBDEMO_BOARD_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME board.owner_boots
      COMMAND ${FBDEMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/board/board_test.py
              --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
              --work ${PROJECT_BINARY_DIR}/board --emulator "${FBDEMO_BOARD_EMULATOR}")
    # The first run makes the root file system on the board (minutes, then cached under
    # board/cache); every run boots eleven times, up to five boards side by side, then the
    # paced boot alone.
    set_tests_properties(board.owner_boots PROPERTIES LABELS board TIMEOUT 2400
      RUN_SERIAL TRUE FIXTURES_REQUIRED fbdemo_deb)
  elseif("$ENV{CI}" STREQUAL "true")
    # CI must boot the board: a missing tool there is an error, not a test quietly left out.
    message(FATAL_ERROR "qemu-system-arm, mmdebstrap or python3 not found: CI cannot run the "
      "emulated-board test (.ci/packages.d lists them)")
  else()
    message(STATUS "qemu-system-arm, mmdebstrap or python3 not found: no emulated-board test")
  endif()
endif()
