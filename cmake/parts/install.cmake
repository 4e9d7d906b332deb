# The board package. `cmake --install <build>` (with --prefix, default /usr/local, and
# DESTDIR) lays out the programs, the launcher among them, under bin/, the pictures and
# prologue under share/fbdemo/ (the show is run from there), the manual pages, the documentation, the systemd
# unit under lib/systemd/system/ and its settings under etc/default/, all inside the prefix.
# For the prefix /usr alone the unit and the settings go where Debian has them,
# /lib/systemd/system and /etc (as GNUInstallDirs puts etc/ for /usr); DESTDIR comes before
# every path, so a staged install writes nothing outside its stage. FBDEMO_INSTALL_UNITDIR
# and FBDEMO_INSTALL_SYSCONFDIR, when set, name those two places outright.
#
# `cmake --build --preset <preset> --target package` (CPack) turns the same install, with
# prefix /usr, into the Debian packages build/<preset>/<package>_<version>_<arch>.deb: fbdemo
# (the show), libfbgfx1 and libfbgfx-dev (the graphics library, src/fbgfx/), each with its
# -dbgsym package (.ddeb); amd64 from `release`, armhf from `armhf`, arm64 from `arm64`.
# Dependencies are computed by dpkg-shlibdeps, and the time stamps are those of the
# changelog's latest entry.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME fbdemo)
set(FBDEMO_INSTALL_UNITDIR "" CACHE STRING "Where the systemd unit is installed (empty: see above)")
set(FBDEMO_INSTALL_SYSCONFDIR "" CACHE STRING "Where default/fbdemo is installed (empty: see above)")
# The two places for the install's prefix, as an install script sets them.
set(FBDEMO_PLACES_CODE "
  if(NOT \"${FBDEMO_INSTALL_UNITDIR}\" STREQUAL \"\")
    set(FBDEMO_UNIT_DIR \"${FBDEMO_INSTALL_UNITDIR}\")
  elseif(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(FBDEMO_UNIT_DIR /lib/systemd/system)
  else()
    set(FBDEMO_UNIT_DIR \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
  endif()
  if(NOT \"${FBDEMO_INSTALL_SYSCONFDIR}\" STREQUAL \"\")
    set(FBDEMO_SYSCONFDIR \"${FBDEMO_INSTALL_SYSCONFDIR}\")
  elseif(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(FBDEMO_SYSCONFDIR /etc)
  else()
    set(FBDEMO_SYSCONFDIR \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
")

# The packaged programs: each build that packages them (here or for another toolchain, below)
# and every check of them (cmake/parts/neon_check.cmake) takes them from this list, and
# packaging/programs.txt names the built files.
set(FBDEMO_PROGRAMS fbdemo fbdemo-display-test fbdemo-fbmode fbdemo-launch)
set(listing)
foreach(program IN LISTS FBDEMO_PROGRAMS)
  string(APPEND listing "$<TARGET_FILE:${program}>\n")
endforeach()
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/packaging/programs.txt CONTENT "${listing}")
# A toolchain file may have the packaged programs built with another toolchain
# (FBDEMO_PROGRAMS_TOOLCHAIN): the armhf build packages those of the ARMv6 build, which run on
# every 32-bit Raspberry Pi, and keeps its own for its tests. That build lies in programs/ of
# this one, with the same build type and warnings, and builds the programs alone.
if(FBDEMO_PROGRAMS_TOOLCHAIN)
  include(ExternalProject)
  set(FBDEMO_PROGRAMS_BUILD ${PROJECT_BINARY_DIR}/programs)
  ExternalProject_Add(fbdemo_packaged_programs
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${FBDEMO_PROGRAMS_BUILD}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${FBDEMO_PROGRAMS_TOOLCHAIN}
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DFBDEMO_WERROR=${FBDEMO_WERROR}
      -DFBDEMO_SANITIZE=${FBDEMO_SANITIZE} -DFBDEMO_TESTS=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${FBDEMO_PROGRAMS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  install(CODE "
    file(STRINGS \"${FBDEMO_PROGRAMS_BUILD}/packaging/programs.txt\" programs)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/bin\" TYPE PROGRAM FILES \${programs})
  ")
else()
  install(TARGETS ${FBDEMO_PROGRAMS} RUNTIME DESTINATION bin)
endif()
# An install drops the sections that only name the compiler, as Debian's own packages do. The programs are linked as Debian links
# its own: every dynamic link resolved at start, then read-only (full RELRO).
foreach(program IN LISTS FBDEMO_PROGRAMS)
  target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" COMMAND_ERROR_IS_FATAL ANY)
  ")
endforeach()
install(FILES
  ${PROJECT_SOURCE_DIR}/assets/Welcome.bmp
  ${PROJECT_SOURCE_DIR}/assets/Ending.bmp
  ${PROJECT_SOURCE_DIR}/assets/Tiles_1.bmp
  ${PROJECT_SOURCE_DIR}/assets/Prologue.txt
  DESTINATION share/fbdemo)

# The unit names the programs by the prefix given at install time, so a tree staged with
# --prefix /opt/fbdemo runs from /opt/fbdemo on the board (the launcher finds the programs
# beside itself and the pictures in ../share/fbdemo). Each install makes the unit in a
# directory of its own, so that installs to two places may run at once.
set(FBDEMO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(CODE "${FBDEMO_PLACES_CODE}
  set(FBDEMO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(FBDEMO_DATADIR \"\${CMAKE_INSTALL_PREFIX}/share/fbdemo\")
  set(FBDEMO_VERSION \"${PROJECT_VERSION}\")
  set(FBDEMO_PROCESSOR_MINIMUM \"${FBDEMO_PROCESSOR_MINIMUM}\")
  string(MD5 made \"\$ENV{DESTDIR}:\${CMAKE_INSTALL_PREFIX}\")
  set(made \"${PROJECT_BINARY_DIR}/packaging/made-\${made}\")
  configure_file(\"${FBDEMO_PACKAGING_DIR}/fbdemo.service.in\" \"\${made}/fbdemo.service\" @ONLY)
  file(INSTALL DESTINATION \"\${FBDEMO_UNIT_DIR}\" TYPE FILE FILES \"\${made}/fbdemo.service\")
  file(INSTALL DESTINATION \"\${FBDEMO_SYSCONFDIR}/default\" TYPE FILE
    FILES \"${FBDEMO_PACKAGING_DIR}/fbdemo.default\" RENAME fbdemo)
")

# Documentation: the licence in Debian's machine-readable form and the changelog, compressed
# as Debian does (gzip -9n: no name, no time stamp, so the bytes never change).
function(fbdemo_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${input} ${output}
    DEPENDS ${input} COMMENT "Compressing ${input}" VERBATIM)
endfunction()
set(FBDEMO_DOC_BUILD_DIR ${PROJECT_BINARY_DIR}/packaging/doc)
file(MAKE_DIRECTORY ${FBDEMO_DOC_BUILD_DIR} ${PROJECT_BINARY_DIR}/packaging/man)
fbdemo_gzip(${FBDEMO_PACKAGING_DIR}/debian/changelog ${FBDEMO_DOC_BUILD_DIR}/changelog.gz)
add_custom_target(fbdemo_docs ALL DEPENDS ${FBDEMO_DOC_BUILD_DIR}/changelog.gz)
foreach(package fbdemo libfbgfx1 libfbgfx-dev)
  set(component fbdemo)
  if(package STREQUAL "libfbgfx1")
    set(component lib)
  elseif(package STREQUAL "libfbgfx-dev")
    set(component dev)
  endif()
  install(FILES ${FBDEMO_PACKAGING_DIR}/debian/copyright ${FBDEMO_DOC_BUILD_DIR}/changelog.gz
    DESTINATION share/doc/${package} COMPONENT ${component})
endforeach()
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
  set(roff ${PROJECT_BINARY_DIR}/packaging/man/${page}.1)
  configure_file(${source} ${roff} @ONLY)
  fbdemo_gzip(${roff} ${roff}.gz)
  list(APPEND FBDEMO_MAN_PAGES ${roff}.gz)
endforeach()
# The library's reference (section 3), for the -dev package: one page, fbgfx(3), and for
# every function the library exports (each name of src/fbgfx/fbgfx.map) a link to it, as
# dh_installman makes them, so that "man gfx_create_buffer" opens it.
configure_file(${FBDEMO_PACKAGING_DIR}/man/fbgfx.3.in ${PROJECT_BINARY_DIR}/packaging/man/fbgfx.3 @ONLY)
fbdemo_gzip(${PROJECT_BINARY_DIR}/packaging/man/fbgfx.3 ${PROJECT_BINARY_DIR}/packaging/man/fbgfx.3.gz)
add_custom_target(fbdemo_man_pages ALL DEPENDS ${FBDEMO_MAN_PAGES}
  ${PROJECT_BINARY_DIR}/packaging/man/fbgfx.3.gz)
install(FILES ${FBDEMO_MAN_PAGES} DESTINATION share/man/man1)
set(FBGFX_MAN_LINK_DIR ${PROJECT_BINARY_DIR}/packaging/man/man3-links)
file(REMOVE_RECURSE ${FBGFX_MAN_LINK_DIR})
file(MAKE_DIRECTORY ${FBGFX_MAN_LINK_DIR})
file(STRINGS ${PROJECT_SOURCE_DIR}/src/fbgfx/fbgfx.map FBGFX_FUNCTIONS REGEX "^    [A-Za-z_0-9]+;$")
set(FBGFX_MAN_LINKS)
foreach(line IN LISTS FBGFX_FUNCTIONS)
  if(line MATCHES "^    ([A-Za-z_0-9]+)")
    set(page ${FBGFX_MAN_LINK_DIR}/${CMAKE_MATCH_1}.3.gz)
    file(CREATE_LINK fbgfx.3.gz ${page} SYMBOLIC)
    list(APPEND FBGFX_MAN_LINKS ${page})
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/man/fbgfx.3.gz ${FBGFX_MAN_LINKS}
  DESTINATION share/man/man3 COMPONENT dev)
# The example, with what builds it, as the -dev package's documentation.
install(FILES ${PROJECT_SOURCE_DIR}/examples/README ${PROJECT_SOURCE_DIR}/examples/picture.c
  ${PROJECT_SOURCE_DIR}/examples/Makefile ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION share/doc/libfbgfx-dev/examples COMPONENT dev)

# The Debian packages (only where dpkg's tools are at hand: cmake/buildflags.cmake). The ARMv6
# build makes none of its own: its programs go into the armhf package.
if(FBDEMO_DEB_ARCH AND NOT FBDEMO_STATIC_PROGRAMS)
  set(CPACK_GENERATOR DEB)
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_PACKAGE_NAME fbdemo)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  # One package per component; each program and library goes in unstripped, and CPack splits
  # its debug information into the package's -dbgsym package, as dh_strip does.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL fbdemo lib dev)
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_FBDEMO_PACKAGE_NAME fbdemo)
  set(CPACK_DEBIAN_LIB_PACKAGE_NAME libfbgfx1)
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libfbgfx-dev)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FBDEMO_DEB_ARCH})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "fbdemo developers <maintainers@users.noreply.c-seed-69bec079.example>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Each package's description: its synopsis, then the extended description in lines of at
  # most 80 characters. (No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put that one
  # synopsis before every package's own.)
  string(JOIN "\n" CPACK_DEBIAN_FBDEMO_DESCRIPTION
    "self-running graphics show for the Linux frame buffer"
    "fbdemo plays a fixed, software-rendered show (picture fades, a fire,"
    "bouncing balls, a tunnel of rings) straight into the Linux frame-buffer"
    "device, every pixel computed in integer fixed point. The package plays it"
    "once at boot on tty1, sized to the panel, then gives tty1 back to the login"
    "prompt."
    ""
    "It also holds fbdemo-display-test, which tries out a display, and"
    "fbdemo-fbmode, which tells whether a frame buffer's mode can show the frames"
    "and how to fix it when it cannot.")
  if(FBDEMO_PROGRAMS_TOOLCHAIN)
    string(JOIN "\n" CPACK_DEBIAN_FBDEMO_DESCRIPTION "${CPACK_DEBIAN_FBDEMO_DESCRIPTION}" ""
      "The programs need ${FBDEMO_PROCESSOR_MINIMUM} at least and use NEON where the"
      "processor has it, so they run on every 32-bit Raspberry Pi system, the Pi 1,"
      "Zero and Zero W (ARMv6) included; an older processor cannot run them.")
  endif()
  set(FBGFX_DESCRIPTION
    "fbgfx draws into 32-bit pixel bitmaps in memory and presents them whole to the"
    "Linux frame-buffer device: bitmaps and views, a BMP loader, copies with"
    "scaling, colour and alpha keys and alpha blending, lines and span fills for"
    "polygons, a tile-map scroll and a fire, in integer fixed point, with SSE2,"
    "AVX2 or NEON code chosen at run time where the processor has it.")
  string(JOIN "\n" CPACK_DEBIAN_LIB_DESCRIPTION
    "software graphics for the Linux frame buffer - run-time library" ${FBGFX_DESCRIPTION}
    "" "This package holds the shared library.")
  string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
    "software graphics for the Linux frame buffer - development files" ${FBGFX_DESCRIPTION}
    "" "This package holds the headers, the static library, the pkg-config file, the"
    "CMake package (find_package(fbgfx)) and the manual page fbgfx(3).")
  set(CPACK_DEBIAN_LIB_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  # The static archive's objects are C++ and call into the C++ library: linking it needs the
  # development package of the C++ library of the compiler that built it (its libstdc++.a and
  # libstdc++.so link), which a C compiler alone does not bring.
  string(REGEX MATCH "^[0-9]+" FBGFX_CXX_MAJOR "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libfbgfx1 (= ${PROJECT_VERSION}), libstdc++-${FBGFX_CXX_MAJOR}-dev")
  set(CPACK_DEBIAN_FBDEMO_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_LIB_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
  # The library's ABI as Debian tracks it: every public symbol of src/fbgfx/fbgfx.map with the
  # release that added it, which its version node names (FBGFX_1 is 1.0, FBGFX_1.1 is 1.1); a
  # package built against the -dev package takes its version from the symbols it uses. The
  # shlibs file, for tools that read no symbols file, asks for the newest node's release.
  # ldconfig runs through its trigger.
  file(STRINGS ${PROJECT_SOURCE_DIR}/src/fbgfx/fbgfx.map FBGFX_MAP_LINES
    REGEX "^(FBGFX_[0-9.]+ {|    [A-Za-z_0-9]+;)$")
  set(symbols "libfbgfx.so.1 libfbgfx1 #MINVER#\n* Build-Depends-Package: libfbgfx-dev\n")
  set(node "")
  foreach(line IN LISTS FBGFX_MAP_LINES)
    if(line MATCHES "^(FBGFX_([0-9]+)(\\.([0-9]+))?) {$")
      set(node ${CMAKE_MATCH_1})
      set(release ${CMAKE_MATCH_2}.0)
      if(CMAKE_MATCH_4)
        set(release ${CMAKE_MATCH_2}.${CMAKE_MATCH_4})
      endif()
      string(APPEND symbols " ${node}@${node} ${release}\n")
    elseif(node AND line MATCHES "^    ([A-Za-z_0-9]+)")
      string(APPEND symbols " ${CMAKE_MATCH_1}@${node} ${release}\n")
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/symbols "${symbols}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/shlibs "libfbgfx 1 libfbgfx1 (>= ${release})\n")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/symbols
    ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/shlibs ${PROJECT_BINARY_DIR}/packaging/libfbgfx1/triggers)
  set(CPACK_DEBIAN_FBDEMO_PACKAGE_CONTROL_EXTRA
    ${FBDEMO_PACKAGING_DIR}/debian/conffiles
    ${FBDEMO_PACKAGING_DIR}/debian/postinst
    ${FBDEMO_PACKAGING_DIR}/debian/prerm
    ${FBDEMO_PACKAGING_DIR}/debian/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Read by cpack as it packages. dpkg-shlibdeps takes the package's architecture from the
  # environment; for a cross build it also needs the target's own library packages, whose
  # symbols files say which versions the programs need (packaging/target-libraries.sh).
  set(FBDEMO_CPACK_CONFIG ${PROJECT_BINARY_DIR}/packaging/cpack-project-config.cmake)
  # The packages' time stamps are the changelog's latest entry's, so that two builds of one
  # commit give the same bytes.
  execute_process(COMMAND dpkg-parsechangelog -l ${FBDEMO_PACKAGING_DIR}/debian/changelog
    -STimestamp OUTPUT_VARIABLE FBDEMO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(FBDEMO_CPACK_CONFIG_TEXT "set(ENV{DEB_HOST_ARCH} \"${FBDEMO_DEB_ARCH}\")
set(ENV{SOURCE_DATE_EPOCH} ${FBDEMO_SOURCE_DATE_EPOCH})\n")
  if(CMAKE_CROSSCOMPILING)
    list(GET CMAKE_FIND_ROOT_PATH 0 FBDEMO_SYSROOT)
    set(FBDEMO_TARGET_LIBS ${PROJECT_BINARY_DIR}/packaging/target-libraries)
    # The library and the tree's own programs; those of another toolchain's build are static.
    set(programs " \"$<TARGET_FILE:fbgfx>\"")
    if(NOT FBDEMO_PROGRAMS_TOOLCHAIN)
      foreach(program IN LISTS FBDEMO_PROGRAMS)
        string(APPEND programs " \"$<TARGET_FILE:${program}>\"")
      endforeach()
    endif()
    string(APPEND FBDEMO_CPACK_CONFIG_TEXT "
execute_process(COMMAND sh \"${FBDEMO_PACKAGING_DIR}/target-libraries.sh\" ${FBDEMO_DEB_ARCH}
    \"${FBDEMO_SYSROOT}\" \"${CMAKE_OBJDUMP}\" \"${FBDEMO_TARGET_LIBS}\"
    ${programs}
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS COMMAND_ERROR_IS_FATAL ANY)
")
  endif()
  # The debug information is split with the target's own tools.
  string(APPEND FBDEMO_CPACK_CONFIG_TEXT "set(CPACK_OBJCOPY_EXECUTABLE \"${CMAKE_OBJCOPY}\")
set(CPACK_READELF_EXECUTABLE \"${CMAKE_READELF}\")\n")
  file(GENERATE OUTPUT ${FBDEMO_CPACK_CONFIG} CONTENT "${FBDEMO_CPACK_CONFIG_TEXT}")
  file(WRITE ${PROJECT_BINARY_DIR}/packaging/finish-packages.cmake "
execute_process(COMMAND env \"STRIP=${CMAKE_STRIP}\" sh \"${FBDEMO_PACKAGING_DIR}/finish-packages.sh\" \${CPACK_PACKAGE_FILES}
  COMMAND_ERROR_IS_FATAL ANY)
")
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/packaging/finish-packages.cmake)
  set(CPACK_PROJECT_CONFIG_FILE ${FBDEMO_CPACK_CONFIG})
  include(CPack)
  set(FBDEMO_DEB ${PROJECT_BINARY_DIR}/fbdemo_${PROJECT_VERSION}_${FBDEMO_DEB_ARCH}.deb)
endif()

if(FBDEMO_TESTS)
  add_test(NAME package.staged_install
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_install.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/package-check)
  set_tests_properties(package.staged_install PROPERTIES LABELS package TIMEOUT 120
    SKIP_RETURN_CODE 77)
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  # The package itself, from the optimised builds that a board gets (release, armhf).
  if(FBDEMO_DEB AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT FBDEMO_SANITIZE)
    add_test(NAME package.deb_and_lintian
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/check_deb.sh ${PROJECT_BINARY_DIR}
              ${PROJECT_BINARY_DIR}/package-deb ${FBDEMO_DEB} ${FBDEMO_DEB_ARCH} ${FBDEMO_TARGET_LIBS})
    set_tests_properties(package.deb_and_lintian PROPERTIES LABELS package TIMEOUT 300
      FIXTURES_SETUP fbdemo_deb)
    add_test(NAME package.remove_and_purge
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/remove_purge.sh ${FBDEMO_DEB}
              ${PROJECT_BINARY_DIR}/package-remove)
    add_test(NAME package.unit_security
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/unit_security.sh ${FBDEMO_DEB} 1.0)
    string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME package.launcher
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/launcher_test.sh ${FBDEMO_DEB}
              ${PROJECT_BINARY_DIR}/package-launcher "${emulator}")
    set(toolchain)
    if(CMAKE_CROSSCOMPILING)
      set(toolchain ${CMAKE_TOOLCHAIN_FILE})
    endif()
    add_test(NAME package.example_out_of_tree
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/example_out_of_tree.sh ${PROJECT_SOURCE_DIR}
              ${PROJECT_BINARY_DIR}/package-example ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
              ${FBDEMO_DEB_ARCH} ${CMAKE_C_COMPILER} "${emulator}" "${toolchain}")
    if(FBDEMO_PACKAGE_CPUS)
      add_test(NAME package.every_processor
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/every_processor.sh ${FBDEMO_DEB}
                ${PROJECT_BINARY_DIR}/package-processors ${FBDEMO_QEMU_PROGRAM} ${FBDEMO_PACKAGE_CPUS})
      set_tests_properties(package.every_processor PROPERTIES
        LABELS package TIMEOUT 600 FIXTURES_REQUIRED fbdemo_deb)
    endif()
    set_tests_properties(package.remove_and_purge package.unit_security package.launcher
      package.example_out_of_tree PROPERTIES
      LABELS package TIMEOUT 120 FIXTURES_REQUIRED fbdemo_deb SKIP_RETURN_CODE 77)
    # Its rows have bounds of their own; under an emulator they take longer.
    set_tests_properties(package.launcher PROPERTIES TIMEOUT 300)
    # The example is built five ways, two of them with the library's own sources.
    set_tests_properties(package.example_out_of_tree PROPERTIES TIMEOUT 600)
  else()
    # Every other build runs the launcher's table on its own programs (the sanitizers' build
    # among them).
    add_test(NAME package.launcher
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/launcher_test.sh ${PROJECT_BINARY_DIR}
              ${PROJECT_BINARY_DIR}/package-launcher "${emulator}")
    set_tests_properties(package.launcher PROPERTIES LABELS package TIMEOUT 300)
  endif()
endif()
