# Installation in the standard places of a Linux desktop, and the Debian package
# (`scripts/package`, which runs `cpack -G DEB` in a build for /usr). Every destination is
# relative to the prefix, so that `cmake --install --prefix DIR` and the package lay out the
# same tree. Included by the top-level CMakeLists.txt once the application's targets exist.
include(GNUInstallDirs)

# The AppStream component id; the desktop file and the icon keep the short name "pantrelo",
# which is also what the application tells the desktop it is (setDesktopFileName).
set(PANTRELO_APP_ID pl.pantrelo.Pantrelo)
# The day the version in project() was released: change the two together.
set(PANTRELO_RELEASE_DATE 2026-12-16)

# What the installed binary does not find beside itself (a build tree has it there): the
# shipped configuration and the Teko font in <datadir>/pantrelo, found relative to the
# binary so that the tree can be moved, and the administrator's configuration, with the
# places key, in <sysconfdir>/pantrelo.
file(RELATIVE_PATH PANTRELO_DATA_FROM_BIN
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/pantrelo)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/app/configuration.cpp
    ${PROJECT_SOURCE_DIR}/src/app/application.cpp TARGET_DIRECTORY pantrelo_app APPEND PROPERTY
    COMPILE_DEFINITIONS
        PANTRELO_DATA_FROM_BIN="${PANTRELO_DATA_FROM_BIN}"
        PANTRELO_SYSCONF_DIR="${CMAKE_INSTALL_FULL_SYSCONFDIR}/pantrelo")

configure_file(${CMAKE_CURRENT_LIST_DIR}/pantrelo.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/packaging/${PANTRELO_APP_ID}.metainfo.xml @ONLY)

install(TARGETS pantrelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pantrelo.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/pantrelo)
install(DIRECTORY ${CMAKE_BINARY_DIR}/fonts DESTINATION ${CMAKE_INSTALL_DATADIR}/pantrelo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pantrelo.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PANTRELO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The mark at the sizes drawn for it, and as a drawing for every other size.
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps RENAME pantrelo.png)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pantrelo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/pantrelo.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# ---- Debian package ---------------------------------------------------------------------
set(CPACK_PACKAGE_NAME pantrelo)
set(CPACK_PACKAGE_VENDOR "Zespół Pantrelo")
set(CPACK_PACKAGE_CONTACT "Zespół Pantrelo <zespol@pantrelo.pl>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shopping lists, recipes and grocery stores nearby")
set(CPACK_PACKAGE_DESCRIPTION
    "Pantrelo keeps shopping lists and a recipe book, and finds grocery stores near the\n\
user on a map. Its user interface is in Polish.")
# The package installs where the binary was built to look (the prefix is compiled in for
# the administrator's configuration): scripts/package configures with
# -DCMAKE_INSTALL_PREFIX=/usr, and cpack_checks.cmake refuses a DEB for any other prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The debugging information of a RelWithDebInfo build stays out of the package.
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps sees the linked libraries only. What Qt opens at run time comes on top:
# the QML modules the screens import (the set a run through every section maps, and the
# file dialogs of the PDF and the backup) and the
# position plugins (NMEA replay and GeoClue), and the SVG image plugin that draws every icon
# (the binary itself calls nothing in Qt SVG, so the linker drops the library). The X11
# platform plugin comes with libqt6gui6. Hunspell's library is named as well, and its Polish
# dictionary, which the product matching reads from /usr/share/hunspell at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, \
qml6-module-qtquick-dialogs, qml6-module-qtcore, libqt6positioning6-plugins, libqt6svg6, \
libhunspell-1.7-0, hunspell-pl")
# A Wayland session runs the X11 plugin through XWayland when Qt's own is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_GENERATOR DEB)
include(CPack)
