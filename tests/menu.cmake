# The application menu's model and handler without a display.
add_executable(menu_tests cpp/menu/app_menu_test.cpp)
target_link_libraries(menu_tests PRIVATE vesmire_shell shell_fixture_table GTest::gtest_main)
vesmire_unit_tests(menu_tests menu)

# The real menu bar (needs a display: xvfb-run); pictures go to the build folder.
add_executable(menu_window_tests cpp/menu/menu_window_test.cpp cpp/nav/real_input.cpp)
pkg_check_modules(MENU_XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(menu_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table
  PkgConfig::MENU_XTST GTest::gtest_main)
target_compile_definitions(menu_window_tests PRIVATE VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}")
# Real input: on a display of its own.
vesmire_own_display(menu_window_tests)
gtest_discover_tests(menu_window_tests TEST_PREFIX "menu.window." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
