# Runs the picture generator into a scratch directory and compares every file it makes with
# the committed one under assets/, byte for byte.
#   cmake -DGENERATOR=<make_pictures> -DASSETS=<assets dir> -DOUT=<scratch dir> -P check_pictures.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_pictures failed (${rc})")
endif()
file(GLOB made RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${ASSETS} ${ASSETS}/*)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "generated files (${made}) differ from assets/ (${committed})")
endif()
foreach(name IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${ASSETS}/${name}
                  RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${name}: the generator's output differs from assets/${name}; "
                        "regenerate with: cmake --build --preset release --target pictures")
  endif()
endforeach()
message(STATUS "all ${made} match")
