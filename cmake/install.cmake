# Installed layout and the Debian package.
#
#   prefix/bin/zentaline                      -> ../lib/zentaline/controller
#   prefix/lib/zentaline/controller, draw     side by side, as a caption window is started
#   prefix/share/zentaline/zentaline.ini      default configuration, copied per user
#   prefix/share/applications/zentaline.desktop, prefix/share/icons/hicolor/*/apps/zentaline.png
#   prefix/share/metainfo/invalid.zentaline.Zentaline.metainfo.xml   AppStream description
#   prefix/share/man/man1/zentaline.1.gz
#   prefix/share/doc/zentaline/copyright, changelog.gz                 as Debian policy has them
#
# The programs find the default configuration at ../../share/zentaline from their own
# directory, so the private directory is lib/zentaline under any prefix (never a
# multiarch libdir).

install(TARGETS controller draw RUNTIME DESTINATION lib/zentaline)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../lib/zentaline/controller ${CMAKE_BINARY_DIR}/install/zentaline SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/zentaline DESTINATION bin)

install(FILES packaging/zentaline.ini DESTINATION share/zentaline)
install(FILES packaging/zentaline.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION share/icons/hicolor)
install(FILES packaging/invalid.zentaline.Zentaline.metainfo.xml DESTINATION share/metainfo)

# The man page and the changelog go compressed, with neither name nor time stamp in the
# gzip header, so that the same sources give the same bytes.
find_program(ZENTALINE_GZIP gzip REQUIRED)
configure_file(packaging/zentaline.1 ${CMAKE_BINARY_DIR}/install/zentaline.1 @ONLY)
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/install/changelog COPYONLY)
foreach(file zentaline.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/${file}.gz
    COMMAND ${ZENTALINE_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/install/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/install/${file}
    COMMENT "Compressing ${file}")
endforeach()
add_custom_target(zentaline_compressed_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/install/zentaline.1.gz ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/install/zentaline.1.gz DESTINATION share/man/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
        DESTINATION share/doc/zentaline)

# `cpack -G DEB` in the build directory (scripts/package does it all).
set(CPACK_PACKAGE_NAME zentaline)
set(CPACK_PACKAGE_VENDOR "Zentaline")
set(CPACK_PACKAGE_CONTACT "Zentaline maintainers <maintainers@zentaline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scrolling caption windows on the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "A tray program that starts borderless caption windows, each scrolling message\nlines like a ticker in its own font and colours; one settings file holds\neverything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the package's copies are stripped; the build tree keeps its symbols and debug info.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's X11 platform plugin and
# the Japanese faces that the default settings name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
include(CPack)
