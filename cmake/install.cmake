# Installed layout and the Debian package.
#
#   prefix/bin/zentaline                      -> ../lib/zentaline/controller
#   prefix/lib/zentaline/controller, draw     side by side, as a caption window is started
#   prefix/share/zentaline/zentaline.ini      default configuration, copied per user
#   prefix/share/applications/zentaline.desktop, prefix/share/icons/hicolor/*/apps/zentaline.png
#   prefix/share/man/man1/zentaline.1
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
configure_file(packaging/zentaline.1 ${CMAKE_BINARY_DIR}/install/zentaline.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/zentaline.1 DESTINATION share/man/man1)

# `cpack -G DEB` in the build directory (scripts/package does it all).
set(CPACK_PACKAGE_NAME zentaline)
set(CPACK_PACKAGE_VENDOR "Zentaline")
set(CPACK_PACKAGE_CONTACT "Zentaline maintainers <maintainers@zentaline.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scrolling caption windows on the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "A tray program that starts borderless caption windows, each scrolling message lines\nlike a ticker in its own font and colours; one settings file holds everything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's X11 platform plugin and
# the Japanese faces that the default settings name.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
include(CPack)
