# Watching the show without a board: the frame sink behind scripts/record and the SDL2
# viewer behind scripts/view, and their tests (label "watch"), which need ffmpeg, Xvfb and
# SDL2 and so run only when FBDEMO_WATCH_TESTS is on (scripts/test.d/40-watch.sh turns it on).
option(FBDEMO_WATCH_TESTS "Register the recording and viewer tests (need ffmpeg, Xvfb)" OFF)

# The sink and the viewer themselves are built in tools/sink and tools/view.
if(FBDEMO_TESTS AND FBDEMO_WATCH_TESTS AND NOT CMAKE_CROSSCOMPILING)
  file(GLOB FBDEMO_WATCH_TEST_SCRIPTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/watch/*_test.sh)
  foreach(script IN LISTS FBDEMO_WATCH_TEST_SCRIPTS)
    get_filename_component(name ${script} NAME_WE)
    string(REGEX REPLACE "_test$" "" name ${name})
    add_test(NAME watch.${name} COMMAND bash ${script})
    set_tests_properties(watch.${name} PROPERTIES LABELS watch TIMEOUT 900
      ENVIRONMENT "FBDEMO_SOURCE_DIR=${PROJECT_SOURCE_DIR};FBDEMO_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endif()
