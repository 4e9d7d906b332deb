# Extra runs that prove the fast paths equal to the plain code:
# - the golden record of the whole show with the fast paths off (FBDEMO_NO_SIMD=1): the
#   ordinary run covers them on;
# - on x86-64, where the fast paths use AVX2 when the processor has it, the golden record kept
#   on SSE2 (FBDEMO_NO_AVX2=1), so that both vector paths are proven on any machine that
#   builds here. The equivalence tests (FastPaths.*) need no such run: they hold every kernel
#   set that the processor runs to the references, whatever the environment says.
if(FBDEMO_TESTS)
  add_test(NAME novec.Show.Golden COMMAND fbdemo_e2e_tests --gtest_filter=Show.Golden*)
  set_tests_properties(novec.Show.Golden PROPERTIES LABELS e2e TIMEOUT 900
    ENVIRONMENT "FBDEMO_NO_SIMD=1;FBDEMO_NO_AVX2=" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_test(NAME sse2.Show.Golden COMMAND fbdemo_e2e_tests --gtest_filter=Show.Golden*)
    # On a processor without AVX2 this run would repeat the ordinary one: it is skipped.
    set_tests_properties(sse2.Show.Golden PROPERTIES LABELS e2e TIMEOUT 900
      ENVIRONMENT "FBDEMO_NO_AVX2=1;FBDEMO_NO_SIMD=" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endif()
