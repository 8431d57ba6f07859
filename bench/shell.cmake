# The shell's start-up, memory and request serving: run under a display,
# e.g. `xvfb-run -a build*/bench/shell_bench`.
add_executable(shell_bench "${CMAKE_CURRENT_LIST_DIR}/shell_bench.cpp")
target_link_libraries(shell_bench PRIVATE vesmire_shell vesmire_platform_probe vesmire_web_table PkgConfig::BROTLI)
