# Benchmarks (preset "bench"): Google Benchmark, with pixman as the peer they are measured
# against. Neither is linked into the programs; the build and the tests never need them.
if(FBDEMO_BENCH)
  find_package(benchmark REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
  add_executable(fbdemo_bench ${CMAKE_SOURCE_DIR}/bench/fbdemo_bench.cpp)
  target_link_libraries(fbdemo_bench PRIVATE fbdemo_lib benchmark::benchmark PkgConfig::PIXMAN)
  target_compile_definitions(fbdemo_bench PRIVATE FBDEMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
