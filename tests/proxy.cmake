# Cookie jar, addresses and forwarding; the forwarding tests talk to the fake
# service (node) over TLS on loopback.
add_executable(proxy_tests
  cpp/proxy/address_test.cpp
  cpp/proxy/cookie_jar_test.cpp
  cpp/proxy/cookie_file_test.cpp
  cpp/proxy/forward_test.cpp
  cpp/proxy/sign_in_test.cpp
)
target_link_libraries(proxy_tests PRIVATE vesmire_shell shell_fixture_table GTest::gtest_main)
target_compile_definitions(proxy_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
vesmire_unit_tests(proxy_tests proxy)

# The page-to-service road in a real window, across a restart of the shell.
add_executable(proxy_window_tests cpp/proxy/end_to_end_test.cpp)
target_link_libraries(proxy_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table
  GTest::gtest_main)
target_compile_definitions(proxy_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
# The phases run only as children of the end-to-end test.
gtest_discover_tests(proxy_window_tests TEST_PREFIX "proxy.window." TEST_FILTER "-EndToEndPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The program itself refusing a service-origin override.
add_executable(proxy_program_tests cpp/proxy/program_remote_test.cpp)
target_link_libraries(proxy_program_tests PRIVATE vesmire_assets GTest::gtest_main)
target_compile_definitions(proxy_program_tests PRIVATE VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>")
add_dependencies(proxy_program_tests vesmire)
gtest_discover_tests(proxy_program_tests TEST_PREFIX "proxy.program." DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The cookie text readers under UndefinedBehaviorSanitizer, stopping at the
# first fault (only these two sources are instrumented).
add_executable(proxy_ubsan_tests cpp/proxy/cookie_text_ubsan_test.cpp
  "${PROJECT_SOURCE_DIR}/src/proxy/instant.cpp" "${PROJECT_SOURCE_DIR}/src/proxy/cookie.cpp")
target_include_directories(proxy_ubsan_tests PRIVATE "${PROJECT_SOURCE_DIR}/src")
target_compile_options(proxy_ubsan_tests PRIVATE -fsanitize=undefined -fno-sanitize-recover=undefined)
target_link_options(proxy_ubsan_tests PRIVATE -fsanitize=undefined)
target_link_libraries(proxy_ubsan_tests PRIVATE GTest::gtest_main)
vesmire_unit_tests(proxy_ubsan_tests proxy.ubsan)

# The program's exit path with forwarded requests in flight, in a real window.
add_executable(proxy_exit_tests cpp/proxy/exit_test.cpp)
target_link_libraries(proxy_exit_tests PRIVATE vesmire_shell shell_fixture_table PkgConfig::GTK GTest::gtest_main)
target_compile_definitions(proxy_exit_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
gtest_discover_tests(proxy_exit_tests TEST_PREFIX "proxy.exit." TEST_FILTER "-ExitPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

add_executable(proxy_handover_tests cpp/proxy/reply_handover_test.cpp)
target_link_libraries(proxy_handover_tests PRIVATE vesmire_platform PkgConfig::GTK PkgConfig::WEBKIT GTest::gtest_main)
vesmire_unit_tests(proxy_handover_tests proxy.handover)

# The browser sign-in in a real window, across a restart of the shell.
add_executable(sign_in_window_tests cpp/proxy/sign_in_window_test.cpp)
target_link_libraries(sign_in_window_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  GTest::gtest_main)
target_compile_definitions(sign_in_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
# The phases run only as children of the window test. COST: see shell_program_tests.
gtest_discover_tests(sign_in_window_tests TEST_PREFIX "proxy.window." TEST_FILTER "-SignInWindowPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 COST 100)

# Saved-record sync in a real window with the built-in pages, the service
# lost and found again.
add_executable(sync_window_tests cpp/proxy/sync_window_test.cpp)
target_link_libraries(sync_window_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  GTest::gtest_main)
target_compile_definitions(sync_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
# The phase runs only as a child of the window test.
gtest_discover_tests(sync_window_tests TEST_PREFIX "proxy.window." TEST_FILTER "-SyncWindowPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# Saved-record sync in a real window over a slow line that still delivers a
# body the program's forwarding gave up on.
add_executable(slow_line_window_tests cpp/proxy/slow_line_window_test.cpp)
target_link_libraries(slow_line_window_tests PRIVATE vesmire_shell vesmire_kept_app vesmire_web_table
  GTest::gtest_main)
target_compile_definitions(slow_line_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js")
# The phase runs only as a child of the window test, whose hang detector waits ten minutes.
gtest_discover_tests(slow_line_window_tests TEST_PREFIX "proxy.window." TEST_FILTER "-SlowLineWindowPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 900)
