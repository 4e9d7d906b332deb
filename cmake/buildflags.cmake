# Debian's build flags, from dpkg-buildflags for the package's architecture, in the optimised
# builds that the packages come from: the stack protector, fortified C library calls, format
# checks, full RELRO with every link resolved at start (-z relro -z now), large-file support on
# 32-bit systems, and debug information, which the packages split into -dbgsym packages. The
# optimisation level stays the build type's (-O3), and the build's own paths (source and build
# tree) are mapped away, so two builds of one commit give the same bytes wherever they run.
#
# FBDEMO_DEB_ARCH is the Debian architecture of the build (empty where dpkg's tools are not at
# hand); the packaging uses it too.
find_program(FBDEMO_DPKG_ARCHITECTURE dpkg-architecture)
if(FBDEMO_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE FBDEMO_GNU_TYPE OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${FBDEMO_DPKG_ARCHITECTURE} -t ${FBDEMO_GNU_TYPE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE FBDEMO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

option(FBDEMO_DEB_BUILDFLAGS "Use the flags of dpkg-buildflags in optimised builds" ON)
find_program(FBDEMO_DPKG_BUILDFLAGS dpkg-buildflags)
if(FBDEMO_DEB_BUILDFLAGS AND FBDEMO_DPKG_BUILDFLAGS AND FBDEMO_DEB_ARCH AND NOT FBDEMO_SANITIZE
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(FBDEMO_DEB_BUILDFLAGS_IN_USE ON)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${FBDEMO_DEB_ARCH}
        "DEB_BUILD_MAINT_OPTIONS=hardening=+all future=+lfs" ${FBDEMO_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O[0-9s]?$|^-ffile-prefix-map=")
    set(FBDEMO_DEB_${kind} ${flags})
  endforeach()
  add_compile_options(${FBDEMO_DEB_CPPFLAGS} ${FBDEMO_DEB_CXXFLAGS}
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  add_link_options(${FBDEMO_DEB_LDFLAGS})
endif()
