# `cmake --install` into a fresh prefix: the program, its desktop entry (as
# desktop-file-validate sees it) and its icons, then their removal.
add_test(NAME install.into_a_prefix
  COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.sh" "${PROJECT_BINARY_DIR}" "${VESMIRE_APP_ID}")
set_tests_properties(install.into_a_prefix PROPERTIES TIMEOUT 120)
