# Processor time of the idle window on each page beside a bare window serving
# the same page: run under a display,
# e.g. `xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/idle_bench`.
pkg_check_modules(IDLE_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(idle_bench "${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp")
target_link_libraries(idle_bench PRIVATE vesmire_shell vesmire_web_table PkgConfig::IDLE_X11)
target_compile_definitions(idle_bench PRIVATE BARE_WINDOW="$<TARGET_FILE:bare_webkit_window>")
add_dependencies(idle_bench bare_webkit_window)
