# The core's tests by the systems they run on; tests/wine runs the portable ones and the
# Windows ones, cross-built, under Wine.
set(durchsatz_portable_core_tests clock_test duration_test failure_report_test phase_span_test failures_test german_number_test
    integer_text_test run_test test_file_ownership_test test_path_test texts_test)
set(durchsatz_linux_core_tests endurance_test faults_test test_file_test timed_span_test)
set(durchsatz_windows_core_tests test_file_win32_test)
