# The tests' own helpers: what the system tells of processes, the children the
# tests start and end, their scratch folders, and the window tests' limit that
# only ends a hang.
add_executable(test_helper_tests cpp/child_group_test.cpp cpp/proc_files_test.cpp cpp/probe/hang_limit_test.cpp cpp/scratch_home_test.cpp)
target_link_libraries(test_helper_tests PRIVATE GTest::gtest_main Threads::Threads)
vesmire_unit_tests(test_helper_tests test_helpers)
