# Forwarding overhead and throughput against the fake service: run under a
# display, e.g. `xvfb-run -a build*/bench/forward_bench`.
add_executable(forward_bench "${CMAKE_CURRENT_LIST_DIR}/forward_bench.cpp")
target_link_libraries(forward_bench PRIVATE vesmire_shell vesmire_platform_probe vesmire_web_table)
target_compile_definitions(forward_bench PRIVATE
  FAKE_SERVICE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/fixtures/fake-service/server.js")
