# The board package. `cmake --install <build>` (with --prefix, default /usr/local, and
# DESTDIR) lays out the programs and the launcher under bin/, the pictures and prologue under
# share/fbdemo/ (the show is run from there), the manual pages, the documentation, the systemd
# unit under FBDEMO_SYSTEMD_UNIT_DIR and its settings under FBDEMO_SYSCONFDIR/default.
#
# `cmake --build --preset <preset> --target package` (CPack) turns the same install, with
# prefix /usr, into the Debian package build/<preset>/fbdemo_<version>_<arch>.deb: amd64 from
# `release`, armhf from `armhf`, arm64 from `arm64`. Its dependencies are computed by
# dpkg-shlibdeps.
set(FBDEMO_SYSTEMD_UNIT_DIR /lib/systemd/system CACHE STRING "Where the systemd unit is installed")
set(FBDEMO_SYSCONFDIR /etc CACHE STRING "Where the unit's settings (default/fbdemo) are installed")

set(FBDEMO_PROGRAMS fbdemo fbdemo-display-test fbdemo-fbmode)
install(TARGETS ${FBDEMO_PROGRAMS} RUNTIME DESTINATION bin)
# A stripped install (cmake --install --strip, and the package) also drops the sections that
# only name the compiler, as Debian's own packages do. The programs are linked as Debian links
# its own: every dynamic link resolved at start, then read-only (full RELRO).
foreach(program IN LISTS FBDEMO_PROGRAMS)
  target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
endforeach()
install(FILES
  ${CMAKE_SOURCE_DIR}/assets/Welcome.bmp
  ${CMAKE_SOURCE_DIR}/assets/Ending.bmp
  ${CMAKE_SOURCE_DIR}/assets/Tiles_1.bmp
  ${CMAKE_SOURCE_DIR}/assets/Prologue.txt
  DESTINATION share/fbdemo)

# The unit and the launcher name the programs by the prefix given at install time, so a tree
# staged with --prefix /opt/fbdemo runs from /opt/fbdemo on the board. Each install makes
# them in a directory of its own, so that installs to two places may run at once.
set(FBDEMO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
install(CODE "
  set(FBDEMO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(FBDEMO_DATADIR \"\${CMAKE_INSTALL_PREFIX}/share/fbdemo\")
  set(FBDEMO_SYSCONFDIR \"${FBDEMO_SYSCONFDIR}\")
  set(FBDEMO_VERSION \"${PROJECT_VERSION}\")
  string(MD5 made \"\$ENV{DESTDIR}:\${CMAKE_INSTALL_PREFIX}\")
  set(made \"${CMAKE_BINARY_DIR}/packaging/made-\${made}\")
  configure_file(\"${FBDEMO_PACKAGING_DIR}/fbdemo.service.in\" \"\${made}/fbdemo.service\" @ONLY)
  configure_file(\"${FBDEMO_PACKAGING_DIR}/fbdemo-launch.in\" \"\${made}/fbdemo-launch\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bin\" TYPE PROGRAM FILES \"\${made}/fbdemo-launch\")
  file(INSTALL DESTINATION \"${FBDEMO_SYSTEMD_UNIT_DIR}\" TYPE FILE FILES \"\${made}/fbdemo.service\")
")
install(FILES ${FBDEMO_PACKAGING_DIR}/fbdemo.default DESTINATION ${FBDEMO_SYSCONFDIR}/default
  RENAME fbdemo)

# Documentation: the licence in Debian's machine-readable form and the changelog, compressed
# as Debian does (gzip -9n: no name, no time stamp, so the bytes never change).
function(fbdemo_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${input} ${output}
    DEPENDS ${input} COMMENT "Compressing ${input}" VERBATIM)
endfunction()
set(FBDEMO_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${FBDEMO_DOC_BUILD_DIR} ${CMAKE_BINARY_DIR}/packaging/man)
fbdemo_gzip(${FBDEMO_PACKAGING_DIR}/debian/changelog ${FBDEMO_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(fbdemo_docs ALL DEPENDS ${FBDEMO_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${FBDEMO_PACKAGING_DIR}/debian/copyright ${FBDEMO_DOC_BUILD_DIR}/changelog.gz
  DESTINATION share/doc/fbdemo)
install(FILES ${FBDEMO_PACKAGING_DIR}/debian/lintian-overrides DESTINATION share/lintian/overrides
  RENAME fbdemo)

# The manual pages, each made from its one source in packaging/man/ with the version and the
# date of the changelog's latest entry.
file(STRINGS ${FBDEMO_PACKAGING_DIR}/debian/changelog FBDEMO_CHANGELOG_TRAILER
  REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
string(REGEX REPLACE "^.*  [A-Z][a-z][a-z], 0?([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) .*$"
  "\\1 \\2 \\3" FBDEMO_MAN_DATE "${FBDEMO_CHANGELOG_TRAILER}")
set(FBDEMO_VERSION ${PROJECT_VERSION})
set(FBDEMO_MAN_PAGES)
foreach(page fbdemo fbdemo-display-test fbdemo-fbmode fbdemo-launch)
  set(source ${FBDEMO_PACKAGING_DIR}/man/${page}.1.in)
  set(roff ${CMAKE_BINARY_DIR}/packaging/man/${page}.1)
  configure_file(${source} ${roff} @ONLY)
  fbdemo_gzip(${roff} ${roff}.gz)
  list(APPEND FBDEMO_MAN_PAGES ${roff}.gz)
endforeach()
add_custom_target(fbdemo_man_pages ALL DEPENDS ${FBDEMO_MAN_PAGES})
install(FILES ${FBDEMO_MAN_PAGES} DESTINATION share/man/man1)

# The Debian package (only where dpkg's tools are at hand).
find_program(FBDEMO_DPKG_ARCHITECTURE dpkg-architecture)
if(FBDEMO_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE FBDEMO_GNU_TYPE OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${FBDEMO_DPKG_ARCHITECTURE} -t ${FBDEMO_GNU_TYPE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE FBDEMO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(FBDEMO_DEB_ARCH)
  set(CPACK_GENERATOR DEB)
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_PACKAGE_NAME fbdemo)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FBDEMO_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "fbdemo developers <maintainers@users.noreply.c-seed-69bec079.example>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running graphics show for the Linux frame buffer")
  # The extended description, in lines of at most 80 characters.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "fbdemo plays a fixed, software-rendered show (picture fades, a fire,"
    "bouncing balls, a tunnel of rings) straight into the Linux frame-buffer"
    "device, every pixel computed in integer fixed point. The package plays it"
    "once at boot on tty1, sized to the panel, then gives tty1 back to the login"
    "prompt."
    ""
    "It also holds fbdemo-display-test, which tries out a display, and"
    "fbdemo-fbmode, which tells whether a frame buffer's mode can show the frames"
    "and how to fix it when it cannot.")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${FBDEMO_PACKAGING_DIR}/debian/conffiles
    ${FBDEMO_PACKAGING_DIR}/debian/postinst
    ${FBDEMO_PACKAGING_DIR}/debian/prerm
    ${FBDEMO_PACKAGING_DIR}/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Read by cpack as it packages. dpkg-shlibdeps takes the package's architecture from the
  # environment; for a cross build it also needs the target's own library packages, whose
  # symbols files say which versions the programs need (packaging/target-libraries.sh).
  set(FBDEMO_CPACK_CONFIG ${CMAKE_BINARY_DIR}/packaging/cpack-project-config.cmake)
  set(FBDEMO_CPACK_CONFIG_TEXT "set(ENV{DEB_HOST_ARCH} \"${FBDEMO_DEB_ARCH}\")\n")
  if(CMAKE_CROSSCOMPILING)
    list(GET CMAKE_FIND_ROOT_PATH 0 FBDEMO_SYSROOT)
    set(FBDEMO_TARGET_LIBS ${CMAKE_BINARY_DIR}/packaging/target-libraries)
    set(programs)
    foreach(program IN LISTS FBDEMO_PROGRAMS)
      string(APPEND programs " \"$<TARGET_FILE:${program}>\"")
    endforeach()
    string(APPEND FBDEMO_CPACK_CONFIG_TEXT "
execute_process(COMMAND sh \"${FBDEMO_PACKAGING_DIR}/target-libraries.sh\" ${FBDEMO_DEB_ARCH}
    \"${FBDEMO_SYSROOT}\" \"${CMAKE_OBJDUMP}\" \"${FBDEMO_TARGET_LIBS}\"
    ${programs}
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS COMMAND_ERROR_IS_FATAL ANY)
")
  endif()
  file(GENERATE OUTPUT ${FBDEMO_CPACK_CONFIG} CONTENT "${FBDEMO_CPACK_CONFIG_TEXT}")
  set(CPACK_PROJECT_CONFIG_FILE ${FBDEMO_CPACK_CONFIG})
  include(CPack)
  set(FBDEMO_DEB ${CMAKE_BINARY_DIR}/fbdemo_${PROJECT_VERSION}_${FBDEMO_DEB_ARCH}.deb)
endif()

if(FBDEMO_TESTS)
  add_test(NAME package.staged_install
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_install.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/package-check)
  set_tests_properties(package.staged_install PROPERTIES LABELS package TIMEOUT 120
    SKIP_RETURN_CODE 77)
  # The package itself, from the optimised builds that a board gets (release, armhf).
  if(FBDEMO_DEB AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT FBDEMO_SANITIZE)
    add_test(NAME package.deb_and_lintian
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/check_deb.sh ${CMAKE_BINARY_DIR}
              ${CMAKE_BINARY_DIR}/package-deb ${FBDEMO_DEB} ${FBDEMO_DEB_ARCH} ${FBDEMO_TARGET_LIBS})
    set_tests_properties(package.deb_and_lintian PROPERTIES LABELS package TIMEOUT 300
      FIXTURES_SETUP fbdemo_deb)
    add_test(NAME package.remove_and_purge
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/remove_purge.sh ${FBDEMO_DEB}
              ${CMAKE_BINARY_DIR}/package-remove)
    add_test(NAME package.unit_security
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/unit_security.sh ${FBDEMO_DEB} 2.0)
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME package.launcher
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/launcher_test.sh ${FBDEMO_DEB}
              ${CMAKE_BINARY_DIR}/package-launcher "${emulator}")
    set_tests_properties(package.remove_and_purge package.unit_security package.launcher PROPERTIES
      LABELS package TIMEOUT 120 FIXTURES_REQUIRED fbdemo_deb SKIP_RETURN_CODE 77)
  endif()
endif()
