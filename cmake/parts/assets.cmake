# The program's own pictures and prologue. They are made by tools/make_pictures and kept
# under assets/, so no build depends on running the generator. The build copies them into
# run/, the directory the program is run from.
file(GLOB FBDEMO_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(FBDEMO_RUN_DIR ${CMAKE_BINARY_DIR}/run)
set(FBDEMO_RUN_ASSETS)
foreach(asset IN LISTS FBDEMO_ASSETS)
  get_filename_component(name ${asset} NAME)
  add_custom_command(OUTPUT ${FBDEMO_RUN_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FBDEMO_RUN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${asset} ${FBDEMO_RUN_DIR}/${name}
    DEPENDS ${asset}
    COMMENT "Copying ${name} to run/")
  list(APPEND FBDEMO_RUN_ASSETS ${FBDEMO_RUN_DIR}/${name})
endforeach()
add_custom_target(fbdemo_assets ALL DEPENDS ${FBDEMO_RUN_ASSETS})

# The generator is a host tool: the cross build uses the committed files.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(make_pictures ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
  target_include_directories(make_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tools)

  # Rewrites assets/ from the generator: cmake --build --preset release --target pictures
  add_custom_target(pictures
    COMMAND make_pictures ${CMAKE_SOURCE_DIR}/assets
    COMMENT "Regenerating the pictures and the prologue in assets/")

  if(FBDEMO_TESTS)
    enable_testing()
    add_test(NAME assets.generator_reproduces_committed_files
      COMMAND ${CMAKE_COMMAND} -DGENERATOR=$<TARGET_FILE:make_pictures>
              -DASSETS=${CMAKE_SOURCE_DIR}/assets -DOUT=${CMAKE_BINARY_DIR}/assets-check
              -P ${CMAKE_SOURCE_DIR}/tools/check_pictures.cmake)
    set_tests_properties(assets.generator_reproduces_committed_files PROPERTIES LABELS assets)
  endif()
endif()
