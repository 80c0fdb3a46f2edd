# The Windows packages: `cpack` in build-windows/ makes durchsatz-<version>-win64.zip and the
# installer durchsatz-<version>-win64.msi from the same files.
install(TARGETS durchsatz durchsatz-cli RUNTIME DESTINATION .)
configure_file(data/windows/LIESMICH.txt LIESMICH.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LIESMICH.txt DESTINATION .)
configure_file(LICENSE LICENSE.txt COPYONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)

find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
configure_file(data/windows/msi.cmake.in msi.cmake @ONLY)

set(CPACK_GENERATOR ZIP External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/msi.cmake)
set(CPACK_PACKAGE_NAME durchsatz)
set(CPACK_PACKAGE_VENDOR "Durchsatz")
set(CPACK_PACKAGE_FILE_NAME durchsatz-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
