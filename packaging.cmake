# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME durchsatz)
set(CPACK_PACKAGE_VENDOR "Durchsatz")
set(CPACK_PACKAGE_CONTACT "Durchsatz <${DURCHSATZ_WEB_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Misst, wie schnell ein Datenträger eine große Datei schreibt und liest")
set(CPACK_PACKAGE_DESCRIPTION
    "Durchsatz schreibt eine Testdatei in Blöcken zu 1 MByte, liest sie zurück und löscht sie, und zeigt für beide Phasen Dauer und Rate. Mit Fenster (durchsatz) und für das Terminal (durchsatz-cli).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DURCHSATZ_WEB_ADDRESS}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt runtime packages, exactly as the binaries need them, and the platform plugins that
# Qt loads at run time, which no linker dependency reveals.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")  # Qt's own texts in the user's language
set(CPACK_STRIP_FILES ON)
include(CPack)
