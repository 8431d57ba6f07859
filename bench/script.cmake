# How soon a page shows Traditional text after its first paint, and how long a
# script switch takes from the press to the painted frame, in the real program:
# run under a display, e.g. `xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/script_bench`.
pkg_check_modules(SCRIPT_BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_library(script_bench_probe MODULE "${CMAKE_CURRENT_LIST_DIR}/script/probe.c")
target_link_libraries(script_bench_probe PRIVATE PkgConfig::SCRIPT_BENCH_WEBKIT ${CMAKE_DL_LIBS})
add_executable(script_bench "${CMAKE_CURRENT_LIST_DIR}/script/script_bench.cpp")
target_compile_definitions(script_bench PRIVATE
  VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>"
  SCRIPT_BENCH_PROBE="$<TARGET_FILE:script_bench_probe>"
  SCRIPT_BENCH_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/script/visits.js")
add_dependencies(script_bench vesmire script_bench_probe)

# What the dictionaries cost a page in the program's script engine, in processor time:
# `build/bench/script_tables_bench`.
pkg_check_modules(SCRIPT_BENCH_JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
add_executable(script_tables_bench "${CMAKE_CURRENT_LIST_DIR}/script/tables_bench.cpp")
target_link_libraries(script_tables_bench PRIVATE PkgConfig::SCRIPT_BENCH_JSC)
target_compile_definitions(script_tables_bench PRIVATE VESMIRE_WEB="${PROJECT_SOURCE_DIR}/web")
