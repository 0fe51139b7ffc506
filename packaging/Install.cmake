# Installing Tolvane as Linux software (cmake --install, honouring
# CMAKE_INSTALL_PREFIX and DESTDIR), the Debian package (cpack -G DEB in the build
# folder), and the tests of both.
include(GNUInstallDirs)

set(TOLVANE_APP_ID org.example.tolvane)
# The day of the release named in project(... VERSION ...): change them together,
# with a new entry on top of packaging/changelog.
set(TOLVANE_RELEASE_DATE 2026-12-16)
set(TOLVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane)
set(TOLVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# A manual page, the changelog: compressed as Debian's policy asks (gzip -9n,
# no name or time inside, so the same text makes the same bytes).
function(tolvane_gzip source output)
  get_filename_component(name ${output} NAME)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${output})
endfunction()

install(TARGETS tolvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
tolvane_gzip(${PROJECT_SOURCE_DIR}/docs/tolvane-cli.1 ${PROJECT_BINARY_DIR}/man/tolvane-cli.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/tolvane-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The machine-readable copyright file and the Debian changelog of the releases.
install(FILES ${TOLVANE_PACKAGING_DIR}/copyright DESTINATION ${TOLVANE_DOC_DIR})
tolvane_gzip(${TOLVANE_PACKAGING_DIR}/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${TOLVANE_DOC_DIR})
# The guide and the screenshot keep their place beside the README, so its links hold.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${TOLVANE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/window.png
        DESTINATION ${TOLVANE_DOC_DIR}/docs)

if(TOLVANE_WINDOW)
  install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tolvane_gzip(${PROJECT_SOURCE_DIR}/docs/tolvane.1 ${PROJECT_BINARY_DIR}/man/tolvane.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/tolvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${TOLVANE_PACKAGING_DIR}/${TOLVANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${TOLVANE_PACKAGING_DIR}/${TOLVANE_APP_ID}.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/${TOLVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${TOLVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # Made by assets/make_icons.py from the window's own icon.
  foreach(size 16 32 48 64 128)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TOLVANE_APP_ID}.png)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "The Tolvane developers")
set(CPACK_PACKAGE_CONTACT "The Tolvane developers <tolvane@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://tolvane.example.org/)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (dpkg-shlibdeps): Qt, the C and C++ runtimes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Fonts with the metrics of those the window was laid out in. Qt's X platform
# comes with libqt6gui6, and a Wayland desktop runs the window through XWayland;
# qt6-wayland, with the QML and compositor libraries it brings, is only for a
# Wayland session without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sox, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"exact converter between PCM WAV files and text sample values
Tolvane turns a mono or stereo, 8-bit or 16-bit PCM WAV file into a plain text
file with one line per frame (the time in seconds, then each channel's value),
and text of integer or real sample values, from a spreadsheet, a script or lab
data, back into a 16-bit WAV file at 48000, 44100, 32000, 22050 or 11025 Hz,
bit for bit.
.
It is a small window, tolvane, and a command-line companion, tolvane-cli, that
runs the same engine for batch work.")
include(CPack)

# The installed tree and the package, checked with the tools of the test list in
# scripts/deps.sh. Not under the sanitizers: those binaries are no one's to install.
if(TOLVANE_WINDOW AND NOT TOLVANE_SANITIZE AND NOT TOLVANE_THREAD_SANITIZE)
  add_test(NAME install_tree
           COMMAND bash ${TOLVANE_PACKAGING_DIR}/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME debian_package
           COMMAND bash ${TOLVANE_PACKAGING_DIR}/check_package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                   ${TOLVANE_RELEASE_DATE})
  # Both install from the build folder, which keeps one install_manifest.txt.
  set_tests_properties(install_tree debian_package PROPERTIES LABELS packaging RESOURCE_LOCK tolvane_install)
endif()
