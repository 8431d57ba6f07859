# Forwarding against hung requests and an endless body: build/bench/forward_faults_bench
add_executable(forward_faults_bench "${CMAKE_CURRENT_LIST_DIR}/forward_faults_bench.cpp")
target_link_libraries(forward_faults_bench PRIVATE vesmire_shell vesmire_web_table)
target_compile_definitions(forward_faults_bench PRIVATE
  FAKE_SERVICE_SCRIPT="${PROJECT_SOURCE_DIR}/tests/fixtures/fake-service/server.js")
