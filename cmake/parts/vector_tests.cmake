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

# On ARM, the NEON code is chosen at run time from what the kernel reports. The graphics
# module's VectorChoice.* are told which set each run must choose: NEON on the emulated
# processor, so that an ARM build without its NEON kernels (a toolchain whose defaults were not
# found to allow them) fails here, and the plain set with FBDEMO_NO_SIMD. On 32-bit ARM the same
# binaries also run on processor models without NEON (FBDEMO_EMULATOR_PLAIN_CPUS, from the
# toolchain file: entries <name>:<model>), where the plain code must run and the show must give
# the same golden records: each unit-test binary of a module with vector code in one run
# (<name>.<binary>, added with the binaries in tests/unit/ through FBDEMO_PLAIN_RUNS and
# FBDEMO_PLAIN_EMULATOR_<name>) and the show's golden records (<name>.Show.Golden), with every
# program the tests start on that model too.
if(FBDEMO_TESTS AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(arm|aarch64)" AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME neon.VectorChoice COMMAND gfx_unit_tests --gtest_filter=VectorChoice.*)
  add_test(NAME novec.VectorChoice COMMAND gfx_unit_tests --gtest_filter=VectorChoice.*)
  set_tests_properties(neon.VectorChoice PROPERTIES LABELS unit
    ENVIRONMENT FBDEMO_TEST_EXPECT_ISA=NEON)
  set_tests_properties(novec.VectorChoice PROPERTIES LABELS unit
    ENVIRONMENT "FBDEMO_NO_SIMD=1;FBDEMO_TEST_EXPECT_ISA=C")
  set(FBDEMO_PLAIN_RUNS)
  foreach(entry IN LISTS FBDEMO_EMULATOR_PLAIN_CPUS)
    string(REGEX MATCH "^([a-z0-9]+):(.+)$" entry_ok "${entry}")
    if(NOT entry_ok)
      message(FATAL_ERROR "FBDEMO_EMULATOR_PLAIN_CPUS: ${entry} is not <name>:<model>")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(TRANSFORM emulator REPLACE "^${FBDEMO_EMULATOR_CPU}$" "${CMAKE_MATCH_2}")
    string(REPLACE ";" "|" words "${emulator}")
    list(APPEND FBDEMO_PLAIN_RUNS ${name})
    set(FBDEMO_PLAIN_EMULATOR_${name} ${emulator})
    set(FBDEMO_PLAIN_EMULATOR_WORDS_${name} ${words})
    add_test(NAME ${name}.Show.Golden COMMAND ${emulator}
      $<TARGET_FILE:fbdemo_e2e_tests> --gtest_filter=Show.Golden*)
    set_tests_properties(${name}.Show.Golden PROPERTIES LABELS "e2e;${name}" TIMEOUT 900
      ENVIRONMENT "FBDEMO_TEST_EMULATOR=${words}")
  endforeach()
endif()
