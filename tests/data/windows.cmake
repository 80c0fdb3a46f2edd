# The Windows packages' tests, run under Wine in the test run's prefix.
set(data_tests ${PROJECT_SOURCE_DIR}/tests/data)

# Asks Windows itself for the version information, as Explorer does.
add_executable(version_probe ${data_tests}/version_probe.cpp)
target_link_libraries(version_probe PRIVATE version windows_manifest)
target_link_options(version_probe PRIVATE -municode)
add_wine_shell_test(${data_tests}/version_win32_test.sh TIMEOUT 120
                    ARGUMENTS ${PROJECT_SOURCE_DIR}/cmake/wine-run $<TARGET_FILE:version_probe>
                              ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR}/LICENSE
                              $<TARGET_FILE:durchsatz> $<TARGET_FILE:durchsatz-cli>)

# Builds the installer and installs, upgrades and removes it with Wine's msiexec.
# Its shortcuts come and go in the user's profile, which another test watches.
add_wine_shell_test(${data_tests}/msi_win32_test.sh TIMEOUT 600
                    ARGUMENTS ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                              ${PROJECT_SOURCE_DIR}/cmake/wine-run
                    PROPERTIES RESOURCE_LOCK profile)
