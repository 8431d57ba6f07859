# Navigation policy, sign-in return and outside links without a display.
add_executable(nav_tests
  cpp/nav/navigation_policy_test.cpp
  cpp/nav/sign_in_return_test.cpp
  cpp/nav/outside_link_test.cpp
)
target_link_libraries(nav_tests PRIVATE vesmire_shell shell_fixture_table GTest::gtest_main)
vesmire_unit_tests(nav_tests nav)

# The same in a real window (needs a display: xvfb-run).
add_executable(nav_window_tests cpp/nav/nav_window_test.cpp cpp/nav/real_input.cpp)
pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(nav_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table
  PkgConfig::XTST GTest::gtest_main)
# Real input: on a display of its own.
vesmire_own_display(nav_window_tests)
gtest_discover_tests(nav_window_tests TEST_PREFIX "nav.window." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
