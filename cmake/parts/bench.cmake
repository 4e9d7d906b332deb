# Benchmarks (preset "bench"): Google Benchmark, with pixman as the peer they are measured
# against. Neither is linked into the programs; the build and the tests never need them.
if(FBDEMO_BENCH)
  find_package(benchmark REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
  add_executable(fbdemo_bench ${PROJECT_SOURCE_DIR}/bench/fbdemo_bench.cpp)
  target_link_libraries(fbdemo_bench PRIVATE fbdemo_scenes fbdemo_show_plan benchmark::benchmark
    PkgConfig::PIXMAN)
  target_compile_definitions(fbdemo_bench PRIVATE FBDEMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The example's work through the shared library and through the static archive: one source,
# two programs (scripts/bench compares them).
if(FBDEMO_BENCH)
  foreach(kind shared static)
    add_executable(fbgfx_bench_${kind} ${PROJECT_SOURCE_DIR}/bench/fbgfx_link_bench.cpp)
    target_compile_definitions(fbgfx_bench_${kind} PRIVATE FBDEMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endforeach()
  target_link_libraries(fbgfx_bench_shared PRIVATE fbgfx benchmark::benchmark)
  target_link_libraries(fbgfx_bench_static PRIVATE fbgfx_static benchmark::benchmark)
endif()
