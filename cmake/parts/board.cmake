# The show on an emulated board (ctest -L board): only for the armhf build, and only where
# qemu-system-arm and python3 are installed. The test fetches Debian's armhf kernel and
# busybox with apt-get download (dpkg --add-architecture armhf first; see .ci/setup.d).
if(FBDEMO_TESTS AND CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  find_program(FBDEMO_QEMU_SYSTEM_ARM qemu-system-arm)
  find_program(FBDEMO_PYTHON3 python3)
  if(FBDEMO_QEMU_SYSTEM_ARM AND FBDEMO_PYTHON3)
    string(REPLACE ";" "|" FBDEMO_BOARD_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME board.show_on_emulated_board
      COMMAND ${FBDEMO_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/board/board_test.py
              --build ${CMAKE_BINARY_DIR} --source ${CMAKE_SOURCE_DIR}
              --work ${CMAKE_BINARY_DIR}/board --emulator "${FBDEMO_BOARD_EMULATOR}")
    # It boots a whole system and plays the whole show twice (board and reference).
    set_tests_properties(board.show_on_emulated_board PROPERTIES LABELS board TIMEOUT 1500
      RUN_SERIAL TRUE)
  else()
    message(STATUS "qemu-system-arm or python3 not found: no emulated-board test")
  endif()
endif()
