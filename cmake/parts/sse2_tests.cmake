# On x86-64 the fast paths use AVX2 where the processor has it; this run of their equivalence
# tests keeps them on SSE2 (FBDEMO_NO_AVX2=1), so that both vector paths are proven equal to
# the plain code on any machine that builds here.
if(FBDEMO_TESTS AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  enable_testing()
  add_test(NAME sse2.FastPaths COMMAND fbdemo_unit_tests --gtest_filter=FastPaths.*)
  set_tests_properties(sse2.FastPaths PROPERTIES LABELS unit ENVIRONMENT FBDEMO_NO_AVX2=1)
endif()
