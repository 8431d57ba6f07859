# The built-in file table: generator, lookup, MIME types and the application context.
vesmire_file_table(fixture_web_table "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/web" fixture_file_table)

add_executable(assets_tests
  cpp/assets/resolve_asset_test.cpp
  cpp/assets/mime_test.cpp
  cpp/assets/utf8_test.cpp
  cpp/assets/file_table_test.cpp
  cpp/assets/file_table_gen_test.cpp
  cpp/assets/app_context_test.cpp
)
target_link_libraries(assets_tests PRIVATE
  vesmire_assets fixture_web_table vesmire_web_table PkgConfig::BROTLI GTest::gtest_main)
target_compile_definitions(assets_tests PRIVATE
  VESMIRE_FIXTURE_WEB_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/web"
  VESMIRE_WEB_DIR="${PROJECT_SOURCE_DIR}/web"
  VESMIRE_FILE_TABLE_GEN="$<TARGET_FILE:file_table_gen>")
add_dependencies(assets_tests file_table_gen)
vesmire_unit_tests(assets_tests assets)
