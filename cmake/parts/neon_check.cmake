# On 32-bit ARM the NEON kernel files alone are built for NEON, so that the programs run on
# every ARMv7 processor: the test build.neon_confined looks at the objects of every module
# and program (src/, tools/) and finds NEON instructions in those files only
# (tests/build/neon_confined.py says how).
#
# The NEON kernel files' objects, by file name, for both checks here.
get_property(neon_sources GLOBAL PROPERTY FBDEMO_NEON_SOURCES)
set(neon_objects)
foreach(source IN LISTS neon_sources)
  get_filename_component(name ${source} NAME)
  list(APPEND neon_objects ${name}${CMAKE_CXX_OUTPUT_EXTENSION})
endforeach()
if(FBDEMO_TESTS AND FBDEMO_NEON_OPTIONS)
  function(fbdemo_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      fbdemo_targets_below(${sub} below)
      list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
  endfunction()
  fbdemo_targets_below(${PROJECT_SOURCE_DIR}/src src_targets)
  fbdemo_targets_below(${PROJECT_SOURCE_DIR}/tools tool_targets)
  set(listing "")
  foreach(target IN LISTS src_targets tool_targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      string(APPEND listing "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
    endif()
  endforeach()
  set(objects_file ${PROJECT_BINARY_DIR}/neon-check/objects.txt)
  file(GENERATE OUTPUT ${objects_file} CONTENT "${listing}")
  find_program(FBDEMO_PYTHON3 python3)
  if(FBDEMO_PYTHON3)
    add_test(NAME build.neon_confined
      COMMAND ${FBDEMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/build/neon_confined.py
              ${CMAKE_OBJDUMP} ${CMAKE_READELF} ${objects_file} ${neon_objects})
    set_tests_properties(build.neon_confined PROPERTIES LABELS build TIMEOUT 300)
  else()
    message(STATUS "python3 not found: no check of where the NEON code lies")
  endif()
endif()

# The ARMv6 build's programs (FBDEMO_STATIC_PROGRAMS, cmake/armv6-linux-gnueabi.cmake) are
# linked statically with everything they need: the test build.armv6_baseline reads each one's
# linker map and finds every object in it, the startup objects, libgcc and the C and C++
# libraries' members included, built for ARMv6 with VFPv2 at most, the NEON kernel files alone
# excepted (tests/build/armv6_baseline.py says how); build.armv6_baseline_self_test proves the
# check on objects made to fail it.
if(FBDEMO_TESTS AND FBDEMO_STATIC_PROGRAMS)
  find_program(FBDEMO_PYTHON3 python3)
  if(NOT FBDEMO_PYTHON3)
    message(FATAL_ERROR "python3 not found: the ARMv6 build's check of its objects needs it")
  endif()
  set(maps)
  foreach(program IN LISTS FBDEMO_PROGRAMS)
    set(map ${PROJECT_BINARY_DIR}/armv6-check/${program}.map)
    target_link_options(${program} PRIVATE -Wl,-Map=${map})
    list(APPEND maps ${map})
  endforeach()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/armv6-check)
  add_test(NAME build.armv6_baseline
    COMMAND ${FBDEMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/build/armv6_baseline.py
            ${FBDEMO_ARM_TRIPLE}- ${maps} -- ${neon_objects})
  add_test(NAME build.armv6_baseline_self_test
    COMMAND ${FBDEMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/build/armv6_baseline.py
            ${FBDEMO_ARM_TRIPLE}- --self-test)
  set_tests_properties(build.armv6_baseline build.armv6_baseline_self_test PROPERTIES
    LABELS build TIMEOUT 600)
endif()
