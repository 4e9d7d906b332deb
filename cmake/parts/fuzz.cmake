# libFuzzer targets (clang only): configure with the `fuzz` preset, which also turns on
# AddressSanitizer and UndefinedBehaviorSanitizer. scripts/test.d/20-fuzz.sh runs them.
if(FBDEMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FBDEMO_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage feedback from the library the fuzzers drive.
  target_compile_options(fbdemo_gfx PRIVATE -fsanitize=fuzzer-no-link)

  add_executable(bmp_loader_fuzz ${PROJECT_SOURCE_DIR}/tests/fuzz/bmp_loader_fuzz.cpp)
  target_compile_options(bmp_loader_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(bmp_loader_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(bmp_loader_fuzz PRIVATE fbdemo_gfx)
endif()
