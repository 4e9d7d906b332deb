# The board package: cmake --install <build> --prefix <staging> (or DESTDIR=<staging>) lays
# out the programs under bin/, the pictures and prologue under share/fbdemo/ (the show is run
# from there) and a systemd unit that plays the show at boot on tty1.
install(TARGETS fbdemo fbdemo-display-test fbdemo-fbmode RUNTIME DESTINATION bin)
install(FILES
  ${CMAKE_SOURCE_DIR}/assets/Welcome.bmp
  ${CMAKE_SOURCE_DIR}/assets/Ending.bmp
  ${CMAKE_SOURCE_DIR}/assets/Tiles_1.bmp
  ${CMAKE_SOURCE_DIR}/assets/Prologue.txt
  DESTINATION share/fbdemo)

# The unit names the programs by the prefix given at install time, so a package staged with
# --prefix /opt/fbdemo runs from /opt/fbdemo on the board.
set(FBDEMO_UNIT_TEMPLATE ${CMAKE_SOURCE_DIR}/packaging/fbdemo.service.in)
set(FBDEMO_UNIT_FILE ${CMAKE_BINARY_DIR}/packaging/fbdemo.service)
install(CODE "
  set(FBDEMO_UNIT_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${FBDEMO_UNIT_TEMPLATE}\" \"${FBDEMO_UNIT_FILE}\" @ONLY)
")
install(FILES ${FBDEMO_UNIT_FILE} DESTINATION lib/systemd/system)

if(FBDEMO_TESTS)
  add_test(NAME package.staged_install
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_install.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package-check)
  set_tests_properties(package.staged_install PROPERTIES LABELS package TIMEOUT 120)
endif()
