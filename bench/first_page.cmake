# The first page's own paint and load timing, and resident memory, of the real
# program beside a bare WebKitGTK window serving the same page: run under a display,
# e.g. `xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/first_page_bench`.
pkg_check_modules(FIRST_PAGE_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
add_library(first_page_probe MODULE "${CMAKE_CURRENT_LIST_DIR}/first_page/probe.c")
target_link_libraries(first_page_probe PRIVATE PkgConfig::FIRST_PAGE_WEBKIT ${CMAKE_DL_LIBS})
add_executable(bare_webkit_window "${CMAKE_CURRENT_LIST_DIR}/first_page/bare_window.cpp")
target_link_libraries(bare_webkit_window PRIVATE vesmire_shell vesmire_web_table PkgConfig::FIRST_PAGE_WEBKIT)
add_executable(first_page_bench "${CMAKE_CURRENT_LIST_DIR}/first_page/first_page_bench.cpp")
target_compile_definitions(first_page_bench PRIVATE
  VESMIRE_PROGRAM="$<TARGET_FILE:vesmire>"
  BARE_WINDOW="$<TARGET_FILE:bare_webkit_window>"
  FIRST_PAGE_PROBE="$<TARGET_FILE:first_page_probe>")
add_dependencies(first_page_bench vesmire bare_webkit_window first_page_probe)
