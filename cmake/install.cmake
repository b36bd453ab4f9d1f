# What `cmake --install` puts on a system (prefix and DESTDIR respected), and
# the Debian package that CPack builds from the same rules:
#   bin/                       spotlane-cli, and the window spotlane
#   lib/<arch>/spotlane/       spotlane-heatmap.so, the pictures of spotlane-cli
#   share/applications/        the desktop entry (the window)
#   share/icons/hicolor/       the waterfall icon, PNG sizes and SVG (the window)
#   share/metainfo/            the AppStream data (the window)
#   share/man/man1/            the man pages
#   share/doc/spotlane/        wsprexpl.txt, README.md, copyright
#   share/bash-completion/     the completion of spotlane-cli

# The desktop's name of the program: the desktop entry, the icon and the
# AppStream data are filed under it. The home page is a placeholder of the
# project's own until it has a public one.
set(SPOTLANE_APP_ID "org.example.spotlane" CACHE STRING "Reverse-DNS name of the application")
set(SPOTLANE_HOMEPAGE "https://spotlane.example.org/" CACHE STRING "The project's home page")
set(SPOTLANE_MAINTAINER "spotlane developers <maintainers@spotlane.example.org>")
set(SPOTLANE_RELEASE_DATE "2026-12-16")
set(SPOTLANE_CHANGELOG_DATE "Wed, 16 Dec 2026 00:00:00 +0000")

set(spotlane_generated ${PROJECT_BINARY_DIR}/install)
set(spotlane_packaging ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS spotlane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${PROJECT_SOURCE_DIR}/docs/man/spotlane-cli.1.in
               ${spotlane_generated}/spotlane-cli.1 @ONLY)
install(FILES ${spotlane_generated}/spotlane-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/wsprexpl.txt ${PROJECT_SOURCE_DIR}/README.md
              ${spotlane_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${spotlane_packaging}/spotlane-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME spotlane-cli)

if(SPOTLANE_WINDOW)
    install(TARGETS spotlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(TARGETS spotlane-heatmap LIBRARY DESTINATION ${SPOTLANE_MODULE_DIR})
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/spotlane.1.in
                   ${spotlane_generated}/spotlane.1 @ONLY)
    install(FILES ${spotlane_generated}/spotlane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    configure_file(${spotlane_packaging}/spotlane.desktop.in
                   ${spotlane_generated}/${SPOTLANE_APP_ID}.desktop @ONLY)
    install(FILES ${spotlane_generated}/${SPOTLANE_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${spotlane_packaging}/spotlane.metainfo.xml.in
                   ${spotlane_generated}/${SPOTLANE_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${spotlane_generated}/${SPOTLANE_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The icons are drawn at build time by the window's own drawing code.
    set(spotlane_icons ${spotlane_generated}/icons)
    set(spotlane_icon_files ${spotlane_icons}/hicolor/scalable/apps/${SPOTLANE_APP_ID}.svg)
    foreach(size 16 32 48 64 128 256)
        list(APPEND spotlane_icon_files
             ${spotlane_icons}/hicolor/${size}x${size}/apps/${SPOTLANE_APP_ID}.png)
    endforeach()
    add_custom_command(OUTPUT ${spotlane_icon_files}
        COMMAND spotlane-render-icons ${spotlane_icons} ${SPOTLANE_APP_ID}
        DEPENDS spotlane-render-icons
        COMMENT "Rendering the icons")
    add_custom_target(spotlane_icons ALL DEPENDS ${spotlane_icon_files})
    install(DIRECTORY ${spotlane_icons}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

# The Debian package: spotlane_<version>_<arch>.deb with the files above
# under /usr, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spotlane)
set(CPACK_PACKAGE_VENDOR "The spotlane developers")
set(CPACK_PACKAGE_CONTACT "${SPOTLANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluate WSPR spots over a path between two regions")
set(CPACK_PACKAGE_DESCRIPTION
    "spotlane shows how well the radio path between two regions worked during a
month, hour by hour and band by band. It imports the monthly spot archive that
the WSPR network publishes, keeps the spots that travelled between two regions
(a Maidenhead locator and a radius each), corrects their S/N to a reference
power, and reports for nine HF bands and each UTC hour the average margin
above an S/N threshold and the number of spots.

The package holds the Qt window spotlane and spotlane-cli, the same import
and scan for batch use.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SPOTLANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(SPOTLANE_WINDOW)
    # The viewer of the report and the explanation.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
endif()
configure_file(${spotlane_packaging}/changelog.in ${spotlane_generated}/changelog @ONLY)
set(CPACK_SPOTLANE_CHANGELOG ${spotlane_generated}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${spotlane_packaging}/deb_pre_build.cmake)
include(CPack)
