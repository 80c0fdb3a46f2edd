# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME durchsatz)
set(CPACK_PACKAGE_VENDOR "${DURCHSATZ_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${DURCHSATZ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DURCHSATZ_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Misst, wie schnell ein Datenträger eine große Datei schreibt und liest")
# Debian wraps nothing: the extended description comes in lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Durchsatz schreibt eine Testdatei in Blöcken zu 1 MByte, liest sie zurück,
löscht sie und zeigt für beide Phasen Dauer und Rate. Das Programm hat ein
Fenster (durchsatz) und einen Befehl für das Terminal (durchsatz-cli), der den
Seitencache auch umgehen, Tests wiederholen und JSON ausgeben kann.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DURCHSATZ_WEB_ADDRESS}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Qt runtime packages, exactly as the binaries need them, and the platform plugins that
# Qt loads at run time, which no linker dependency reveals. The status lines on Wayland use
# Qt's platform interface, whose binary form holds only within one Qt release: the package
# asks for the Qt it was built with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-base-abi (= ${Qt6Gui_VERSION})")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")  # Qt's own texts in the user's language
set(CPACK_STRIP_FILES ON)
include(CPack)
