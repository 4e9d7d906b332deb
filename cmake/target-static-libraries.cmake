# Static libraries of the target's own Debian -dev packages, for a build whose programs are
# linked statically (FBDEMO_STATIC_PROGRAMS: the ARMv6 build). Such a package cannot always be
# installed here (libdrm-dev:armel needs libc6:armel of the amd64 C library's version, which
# the mirror may not have yet), so the build fetches it with apt-get download and unpacks it
# into target-dev/ of the build tree (packaging/fetch-target-package.sh), the first time a
# program that links it is built, and nothing else of it is used.
#
#   fbdemo_target_static_library(<name> PACKAGE <package> ARCHIVE <file> INCLUDE <dir>...)
#
# defines fbdemo::<name>: the archive <file> and the include directories <dir>, both paths
# inside <package> with the target's multiarch directory as @MULTIARCH@.
function(fbdemo_target_static_library name)
  cmake_parse_arguments(TSL "" "PACKAGE;ARCHIVE" "INCLUDE" ${ARGN})
  execute_process(COMMAND ${FBDEMO_DPKG_ARCHITECTURE} -a ${FBDEMO_DEB_ARCH} -qDEB_HOST_MULTIARCH
    OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(root ${PROJECT_BINARY_DIR}/target-dev/${TSL_PACKAGE})
  string(REPLACE "@MULTIARCH@" "${multiarch}" archive "${root}/${TSL_ARCHIVE}")
  add_custom_command(OUTPUT ${archive}
    COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/fetch-target-package.sh ${FBDEMO_DEB_ARCH}
            ${PROJECT_BINARY_DIR}/target-dev ${TSL_PACKAGE}
    COMMENT "Fetching ${TSL_PACKAGE}:${FBDEMO_DEB_ARCH} for ${name}" VERBATIM)
  add_custom_target(fbdemo_fetch_${name} DEPENDS ${archive})
  add_library(fbdemo_target_${name} INTERFACE)
  add_dependencies(fbdemo_target_${name} fbdemo_fetch_${name})
  target_link_libraries(fbdemo_target_${name} INTERFACE ${archive})
  foreach(dir IN LISTS TSL_INCLUDE)
    string(REPLACE "@MULTIARCH@" "${multiarch}" dir "${root}/${dir}")
    target_include_directories(fbdemo_target_${name} SYSTEM INTERFACE ${dir})
  endforeach()
  add_library(fbdemo::${name} ALIAS fbdemo_target_${name})
endfunction()

# libdrm (the kernel's mode setting, KMS): xf86drm.h and xf86drmMode.h, with drm.h and the
# rest under libdrm/.
if(FBDEMO_STATIC_PROGRAMS AND FBDEMO_DEB_ARCH)
  fbdemo_target_static_library(libdrm PACKAGE libdrm-dev ARCHIVE usr/lib/@MULTIARCH@/libdrm.a
    INCLUDE usr/include usr/include/libdrm)
endif()
