# libdrm, the library of the KMS output, as the one target fbdemo::libdrm that everything links.
# It is found through pkg-config (for a cross build in the target architecture's directory).
# FBDEMO_LIBDRM_ARCHIVE names a static archive to link instead (a build whose architecture has
# no libdrm-dev installed takes the archive of Debian's package); the headers then come from
# FBDEMO_LIBDRM_INCLUDE_DIR, by default the host's.
# A build of static programs has it already, from the target's own -dev package
# (cmake/target-static-libraries.cmake).
if(TARGET fbdemo::libdrm)
  return()
endif()
set(FBDEMO_LIBDRM_ARCHIVE "" CACHE FILEPATH "A static libdrm.a to link instead of pkg-config's")
set(FBDEMO_LIBDRM_INCLUDE_DIR "/usr/include/libdrm" CACHE PATH "libdrm's headers with the archive")
add_library(fbdemo_libdrm INTERFACE)
add_library(fbdemo::libdrm ALIAS fbdemo_libdrm)
if(FBDEMO_LIBDRM_ARCHIVE)
  target_include_directories(fbdemo_libdrm SYSTEM INTERFACE ${FBDEMO_LIBDRM_INCLUDE_DIR})
  target_link_libraries(fbdemo_libdrm INTERFACE ${FBDEMO_LIBDRM_ARCHIVE})
else()
  find_package(PkgConfig REQUIRED)
  if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    set(ENV{PKG_CONFIG_LIBDIR}
      "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig:/usr/share/pkgconfig")
  endif()
  pkg_check_modules(FBDEMO_DRM REQUIRED libdrm)
  target_include_directories(fbdemo_libdrm SYSTEM INTERFACE ${FBDEMO_DRM_INCLUDE_DIRS})
  target_link_directories(fbdemo_libdrm INTERFACE ${FBDEMO_DRM_LIBRARY_DIRS})
  target_link_libraries(fbdemo_libdrm INTERFACE ${FBDEMO_DRM_LIBRARIES})
endif()
