# What `cmake --install` puts where, and the Debian package CPack makes of it. Data files live
# in dist/; the icon is drawn at build time from the walk's own view of the bundled wall image.
include(GNUInstallDirs)

set(KORVATH_VERSION ${PROJECT_VERSION})
set(dist_dir ${PROJECT_SOURCE_DIR}/dist)
set(dist_out ${CMAKE_BINARY_DIR}/dist)
set(wall_image_file ${CMAKE_BINARY_DIR}/bin/image.mur)
set(man_pages korvath maze_windowed maze_fullscreen wallimage maze_render walk_gif walk_link)
set(icon_sizes 16 22 24 32 48 64 128 256)

set(icon_files)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${dist_out}/icons/${size}x${size}/apps/korvath.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND make_icon ${wall_image_file} ${dist_out}/icons
  DEPENDS make_icon ${wall_image_file}
  COMMENT "Drawing the icon")

# The launcher finds the installed image relative to its own folder, whatever the prefix.
file(RELATIVE_PATH image_from_bin /prefix/${CMAKE_INSTALL_BINDIR}
  /prefix/${CMAKE_INSTALL_DATADIR}/korvath)
set(KORVATH_IMAGE_FROM_BIN ${image_from_bin})
configure_file(${dist_dir}/korvath.in ${dist_out}/korvath @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# Manual pages, with the words of docs/words.txt put in (dist_out/man-pages/), and the
# changelog are installed compressed, as Debian wants them.
set(gzipped_files)
set(man_sources)
foreach(page IN LISTS man_pages)
  set(source ${dist_out}/man-pages/${page}.1)
  korvath_words(${source} man TEMPLATE ${dist_dir}/man/${page}.1)
  list(APPEND man_sources ${source})
  add_custom_command(OUTPUT ${dist_out}/man/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dist_out}/man/${page}.1
    COMMAND gzip -9nf ${dist_out}/man/${page}.1
    DEPENDS ${source} VERBATIM)
  list(APPEND gzipped_files ${dist_out}/man/${page}.1.gz)
endforeach()
add_custom_command(OUTPUT ${dist_out}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${dist_dir}/changelog ${dist_out}/changelog
  COMMAND gzip -9nf ${dist_out}/changelog
  DEPENDS ${dist_dir}/changelog VERBATIM)
list(APPEND gzipped_files ${dist_out}/changelog.gz)
add_custom_target(korvath_dist_files ALL DEPENDS ${icon_files} ${gzipped_files})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS maze_windowed maze_fullscreen wallimage maze_render walk_gif walk_link
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${dist_out}/korvath DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${wall_image_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/korvath)
install(FILES ${dist_out}/man/korvath.1.gz ${dist_out}/man/maze_windowed.1.gz
  ${dist_out}/man/maze_fullscreen.1.gz ${dist_out}/man/wallimage.1.gz
  ${dist_out}/man/maze_render.1.gz ${dist_out}/man/walk_gif.1.gz ${dist_out}/man/walk_link.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${dist_dir}/org.korvath.korvath.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist_dir}/org.korvath.korvath.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${dist_out}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${dist_dir}/copyright ${dist_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(KORVATH_TESTS)
  # The launcher and the installed layout, from an install into a scratch prefix.
  add_test(NAME install_launcher
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/launcher_test.sh
      --build ${CMAKE_BINARY_DIR} ${KORVATH_VERSION})
  set_tests_properties(install_launcher PROPERTIES LABELS install)
  # Hostile inputs from outside (the script, full disks, refused raw files, a name the programs
  # cannot take), one table, with the line the user reads.
  add_test(NAME hostile_inputs
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/hostile_inputs_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(hostile_inputs PROPERTIES LABELS install)
  # The installed programs carry no test code (cmake/TestBuild.cmake); test programs that show
  # every test symbol prove that nm would see one.
  add_test(NAME install_no_test_symbols
    COMMAND ${KORVATH_PYTHON} ${PROJECT_SOURCE_DIR}/tests/support/test_symbols.py
      --nm ${CMAKE_NM} --platform linux --install ${CMAKE_BINARY_DIR}
      --tests $<TARGET_FILE:app_views_test> $<TARGET_FILE:app_views_sweep>
        $<TARGET_FILE:platform_window_system_tests>)
  set_tests_properties(install_no_test_symbols PROPERTIES LABELS install TIMEOUT 120)
  # The desktop files and pages as written, where the validators are installed.
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  find_program(APPSTREAMCLI appstreamcli)
  find_program(MAN man)
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME install_desktop_entry
      COMMAND ${DESKTOP_FILE_VALIDATE} ${dist_dir}/org.korvath.korvath.desktop)
    set_tests_properties(install_desktop_entry PROPERTIES LABELS install)
  endif()
  if(APPSTREAMCLI)
    add_test(NAME install_metainfo
      COMMAND ${APPSTREAMCLI} validate --no-net ${dist_dir}/org.korvath.korvath.metainfo.xml)
    set_tests_properties(install_metainfo PROPERTIES LABELS install)
  endif()
  if(MAN)
    add_test(NAME install_man_pages
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_pages_test.sh ${man_sources})
    set_tests_properties(install_man_pages PROPERTIES LABELS install)
    # The programs' pages against their --help: every setting and window key it names.
    add_test(NAME install_man_settings
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/man_settings_test.sh
        $<TARGET_FILE:maze_windowed> ${dist_out}/man-pages/maze_windowed.1
        $<TARGET_FILE:maze_fullscreen> ${dist_out}/man-pages/maze_fullscreen.1)
    set_tests_properties(install_man_settings PROPERTIES LABELS install)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvath)
set(CPACK_PACKAGE_VERSION ${KORVATH_VERSION})
set(CPACK_PACKAGE_VENDOR "the korvath team")
set(CPACK_PACKAGE_CONTACT "the korvath team <korvath@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "walk through a textured 3D maze")
set(CPACK_PACKAGE_DESCRIPTION "A small real-time walk through a maze of textured walls, drawn in software
into a 640 x 400 picture of 256 colours and steered with the mouse, in a
window or in an exclusive full-screen mode. It comes with a wall image of
its own and the tools to check, convert and render wall images.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is for the machine it was built for (scripts/arm64.sh: arm64).
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -qDEB_HOST_ARCH -t ${CMAKE_LIBRARY_ARCHITECTURE}
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
# A walk, not a game by Debian's rule, which would want the programs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the programs link (SDL2, libpng, giflib, x264 and libvpx
# for the video, zlib for walk_link, the C++ runtime).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
