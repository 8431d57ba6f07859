# Updates: signatures made by minisign at test time, and the whole check
# against the fake service with a stand-in for the installed program.
foreach(_which old new)
  add_executable(update_stand_in_${_which} cpp/updates/stand_in.cpp)
  target_compile_definitions(update_stand_in_${_which} PRIVATE STAND_IN_WORD="${_which} stand-in")
endforeach()

add_executable(updates_tests cpp/updates/signature_test.cpp cpp/updates/update_check_test.cpp
  cpp/updates/program_machine_test.cpp cpp/updates/replace_process_test.cpp cpp/updates/update_settings_test.cpp)
target_link_libraries(updates_tests PRIVATE vesmire_shell shell_fixture_table GTest::gtest_main)
target_compile_definitions(updates_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js"
  STAND_IN_OLD="$<TARGET_FILE:update_stand_in_old>"
  STAND_IN_NEW="$<TARGET_FILE:update_stand_in_new>")
add_dependencies(updates_tests update_stand_in_old update_stand_in_new)
vesmire_unit_tests(updates_tests updates)

# Real dialogs, answered with clicks, and the real restart (needs a display).
target_sources(vesmire_platform_probe PRIVATE cpp/probe/dialog_probe.cpp)
add_executable(updates_window_tests cpp/updates/update_window_test.cpp)
target_link_libraries(updates_window_tests PRIVATE vesmire_shell vesmire_kept_app shell_fixture_table
  GTest::gtest_main)
target_compile_definitions(updates_window_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js"
  STAND_IN_OLD="$<TARGET_FILE:update_stand_in_old>"
  STAND_IN_NEW="$<TARGET_FILE:update_stand_in_new>"
  VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(updates_window_tests update_stand_in_old update_stand_in_new)
# The phase runs only as a child of the window test.
gtest_discover_tests(updates_window_tests TEST_PREFIX "updates.window." TEST_FILTER "-UpdateWindowPhase.*"
  DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# The program itself, pointed at the fake service at run time: its refusals,
# and a whole update answered with keys from the display server.
add_executable(updates_program_tests cpp/updates/program_update_test.cpp cpp/nav/real_input.cpp
  cpp/probe/top_windows.cpp)
target_include_directories(updates_program_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/cpp")
pkg_check_modules(UPDATES_XTST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(updates_program_tests PRIVATE vesmire_shell PkgConfig::UPDATES_XTST GTest::gtest_main)
target_compile_definitions(updates_program_tests PRIVATE
  FAKE_SERVICE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fake-service/server.js"
  VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>"
  STAND_IN_NEW="$<TARGET_FILE:update_stand_in_new>"
  VESMIRE_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(updates_program_tests vesmire update_stand_in_new)
# Its keys go to whatever window is on top, and it answers any update question
# on the display: no other test may show one meanwhile. On a display of its own
# the program it starts could not always open that display on a busy machine,
# so it keeps to the shared one, alone.
gtest_discover_tests(updates_program_tests TEST_PREFIX "updates.program." DISCOVERY_TIMEOUT 120
  PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
