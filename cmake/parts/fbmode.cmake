# fbdemo-fbmode: tells, on a board, which -D size matches its frame-buffer device.
add_executable(fbdemo-fbmode ${CMAKE_SOURCE_DIR}/tools/fbdemo-fbmode.cpp)
target_link_libraries(fbdemo-fbmode PRIVATE fbdemo_lib)
