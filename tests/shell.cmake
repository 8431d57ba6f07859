# The shell: request handling and start-up without a display, then real
# windows (these need a display: the test command runs ctest under xvfb-run).
vesmire_file_table(shell_fixture_table "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/shell-web" shell_fixture_files)

add_executable(shell_tests
  cpp/shell/app_scheme_test.cpp
  cpp/shell/platform_test.cpp
  cpp/shell/shell_dialogs_test.cpp
  cpp/shell/folder_lock_test.cpp
  cpp/shell/storage_room_test.cpp
)
target_link_libraries(shell_tests PRIVATE vesmire_shell shell_fixture_table GTest::gtest_main)
vesmire_unit_tests(shell_tests shell)

add_executable(shell_window_tests cpp/shell/window_test.cpp)
target_link_libraries(shell_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table GTest::gtest_main)
# Forwarded requests go to the fake service of the proxy tests.
target_compile_definitions(shell_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
target_compile_definitions(shell_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
gtest_discover_tests(shell_window_tests TEST_PREFIX "shell.window." DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 600)

pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
add_executable(shell_program_tests cpp/shell/program_test.cpp cpp/probe/top_windows.cpp)
target_include_directories(shell_program_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/cpp")
target_link_libraries(shell_program_tests PRIVATE PkgConfig::X11 GTest::gtest_main)
target_compile_definitions(shell_program_tests PRIVATE
  VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>"
  VESMIRE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  VESMIRE_BINARY_DIR="${PROJECT_BINARY_DIR}"
  VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}"
  VESMIRE_SERVICE_HOST="${VESMIRE_SERVICE_HOST}")
add_dependencies(shell_program_tests vesmire)
# One of them runs the README's start command, whose set-up and build check everything first.
# A fresh clone has no past run times for ctest to order by; a COST starts these
# long ones first instead of leaving them at the tail of the run.
gtest_discover_tests(shell_program_tests TEST_PREFIX "shell.program." DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 900 COST 100)

# The real built-in pages in the real engine.
add_executable(shell_real_pages_tests cpp/shell/real_pages_test.cpp)
target_link_libraries(shell_real_pages_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table GTest::gtest_main)
target_compile_definitions(shell_real_pages_tests PRIVATE VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}")
gtest_discover_tests(shell_real_pages_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 600 COST 50)

# The saved records' write turns across pages the engine keeps in its back-forward cache.
add_executable(shell_write_turns_tests cpp/shell/write_turns_window_test.cpp)
target_link_libraries(shell_write_turns_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table GTest::gtest_main)
gtest_discover_tests(shell_write_turns_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The task runtime under AddressSanitizer: a use after free fails the test.
add_executable(shell_asan_tests
  cpp/shell/task_runtime_asan_test.cpp
  "${PROJECT_SOURCE_DIR}/src/platform/task_runtime.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/scheme.cpp")
target_include_directories(shell_asan_tests PRIVATE "${PROJECT_SOURCE_DIR}/src")
target_compile_options(shell_asan_tests PRIVATE -fsanitize=address -fno-omit-frame-pointer -O1 -g)
target_link_options(shell_asan_tests PRIVATE -fsanitize=address)
target_link_libraries(shell_asan_tests PRIVATE vesmire_assets GTest::gtest_main Threads::Threads)
vesmire_unit_tests(shell_asan_tests shell.asan ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:halt_on_error=1")

# The shell's own dialogs, the webview's languages, downloads and the window
# at its smallest, set up as the program does (needs a display: xvfb-run).
target_sources(vesmire_platform_probe PRIVATE cpp/probe/chooser_probe.cpp)
add_executable(shell_ui_window_tests cpp/shell/shell_ui_window_test.cpp cpp/nav/real_input.cpp)
pkg_check_modules(UI_XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(shell_ui_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table
  PkgConfig::UI_XTST GTest::gtest_main)
target_compile_definitions(shell_ui_window_tests PRIVATE VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}")
# Real input: on a display of its own.
vesmire_own_display(shell_ui_window_tests)
gtest_discover_tests(shell_ui_window_tests TEST_PREFIX "shell.ui.window." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The portal under a real mouse wheel in the real engine.
add_executable(shell_portal_wheel_tests cpp/shell/portal_wheel_test.cpp cpp/nav/real_input.cpp)
pkg_check_modules(PORTAL_XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(shell_portal_wheel_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  PkgConfig::PORTAL_XTST GTest::gtest_main)
gtest_discover_tests(shell_portal_wheel_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120
  # Real input goes to whatever window is on top: no other test may show one meanwhile.
  # On a display of its own the page missed its notches, so it keeps to the shared one.
  PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# A tool page's scroll under a real mouse wheel and a step back, in the real engine.
add_executable(shell_page_scroll_tests cpp/shell/page_scroll_test.cpp cpp/nav/real_input.cpp)
target_link_libraries(shell_page_scroll_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  PkgConfig::PORTAL_XTST GTest::gtest_main)
gtest_discover_tests(shell_page_scroll_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120
  # Real input goes to whatever window is on top, and the wheel keeps to the shared display as the portal's does.
  PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)

# The Four Pillars dial under real keys in the real engine.
add_executable(shell_dial_keys_tests cpp/shell/dial_keys_test.cpp cpp/nav/real_input.cpp)
target_link_libraries(shell_dial_keys_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  PkgConfig::PORTAL_XTST GTest::gtest_main)
# Real input: on a display of its own.
vesmire_own_display(shell_dial_keys_tests)
gtest_discover_tests(shell_dial_keys_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# Clicks and keys sent faster than the real engine takes them, or while it stands still.
add_executable(shell_input_order_tests cpp/shell/input_order_test.cpp cpp/nav/real_input.cpp)
target_link_libraries(shell_input_order_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  PkgConfig::PORTAL_XTST GTest::gtest_main)
# Real input: on a display of its own.
vesmire_own_display(shell_input_order_tests)
gtest_discover_tests(shell_input_order_tests TEST_PREFIX "shell.pages." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# One run of the program per home: the real program started again beside a
# run's window, without a session bus and over one of the test's own.
add_executable(shell_single_run_tests cpp/shell/single_run_window_test.cpp)
target_link_libraries(shell_single_run_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table PkgConfig::GTK
  GTest::gtest_main)
target_compile_definitions(shell_single_run_tests PRIVATE VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>"
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
add_dependencies(shell_single_run_tests vesmire)
# Whether the window came to the front is told by the focus, which another
# test's windows on the same display would move.
vesmire_own_display(shell_single_run_tests)
# The phases run only as children of the window tests. Each test starts the
# engine several times, which on a machine whose every core is busy takes
# many minutes; the limits inside end a hang.
gtest_discover_tests(shell_single_run_tests TEST_PREFIX "shell.window." TEST_FILTER "-SingleRunWindowPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1800)

# A start on a full disk, on a small file system of the test's own: the real
# pages' storage before, during and after.
add_executable(shell_full_disk_tests cpp/shell/full_disk_window_test.cpp)
pkg_check_modules(FUSE3 REQUIRED IMPORTED_TARGET fuse3)
target_link_libraries(shell_full_disk_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table PkgConfig::GTK
  PkgConfig::FUSE3 GTest::gtest_main)
# The runs are children of the test, in its mount namespace; several starts
# of the engine each, as above.
gtest_discover_tests(shell_full_disk_tests TEST_PREFIX "shell.window." TEST_FILTER "-FullDiskPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1800)

# Saves pressed in the real tool pages while their write turn waits, then the
# page reloaded, left by a link or the program closed, or a second save pressed.
add_executable(shell_saves_left_tests cpp/shell/saves_left_window_test.cpp)
target_link_libraries(shell_saves_left_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table GTest::gtest_main)
# The phases run only as children of the closing tests.
gtest_discover_tests(shell_saves_left_tests TEST_PREFIX "shell.pages." TEST_FILTER "-SavesLeftPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
