# The program's own pictures and prologue. They are made by tools/pictures/make_pictures and kept
# under assets/, so no build depends on running the generator. The build copies them into
# run/, the directory the program is run from.
file(GLOB FBDEMO_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set(FBDEMO_RUN_DIR ${PROJECT_BINARY_DIR}/run)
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
