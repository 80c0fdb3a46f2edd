# The Windows packages' tests, run under Wine in the test run's prefix.
set(data_tests ${PROJECT_SOURCE_DIR}/tests/data)

# Asks Windows itself for the version information, as Explorer does.
add_executable(version_probe ${data_tests}/version_probe.cpp)
target_link_libraries(version_probe PRIVATE version windows_manifest)
target_link_options(version_probe PRIVATE -municode)
add_test(NAME version_win32_test
         COMMAND ${BASH} ${data_tests}/version_win32_test.sh ${PROJECT_SOURCE_DIR}/cmake/wine-run
                 $<TARGET_FILE:version_probe> ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR}/LICENSE
                 $<TARGET_FILE:durchsatz> $<TARGET_FILE:durchsatz-cli>)
set_tests_properties(version_win32_test PROPERTIES TIMEOUT 120)

# Builds the installer and installs, upgrades and removes it with Wine's msiexec.
add_test(NAME msi_win32_test
         COMMAND ${BASH} ${data_tests}/msi_win32_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                 ${PROJECT_SOURCE_DIR}/cmake/wine-run)
# Its shortcuts come and go in the user's profile, which another test watches.
set_tests_properties(msi_win32_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK profile)
