# The tests' own helpers that read what the system tells of processes.
add_executable(test_helper_tests cpp/proc_files_test.cpp)
target_link_libraries(test_helper_tests PRIVATE GTest::gtest_main Threads::Threads)
vesmire_unit_tests(test_helper_tests test_helpers)
