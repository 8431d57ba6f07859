# Time from a real input event to the first changed pixels for each step of
# the tool pages, beside a bare WebKitGTK window: run under a display,
# e.g. `xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/step_latency_bench`.
pkg_check_modules(STEP_X11 REQUIRED IMPORTED_TARGET x11 xext xtst)
add_executable(step_latency_bench "${CMAKE_CURRENT_LIST_DIR}/step_latency/step_latency_bench.cpp")
target_link_libraries(step_latency_bench PRIVATE vesmire_shell vesmire_platform_probe vesmire_web_table PkgConfig::GTK
  PkgConfig::STEP_X11)
target_compile_definitions(step_latency_bench PRIVATE BARE_WINDOW="$<TARGET_FILE:bare_webkit_window>")
add_dependencies(step_latency_bench bare_webkit_window)
