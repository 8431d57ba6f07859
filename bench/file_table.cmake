# Lookups in the built-in file table: run build*/bench/file_table_bench by hand.
add_executable(file_table_bench "${CMAKE_CURRENT_LIST_DIR}/file_table_bench.cpp")
target_link_libraries(file_table_bench PRIVATE vesmire_assets vesmire_web_table PkgConfig::BROTLI)
