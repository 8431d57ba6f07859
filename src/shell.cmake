# Plain C++ of the shell: no GTK or WebKit include outside src/platform.
add_library(vesmire_core STATIC
  proxy/plain_reply.cpp
)
target_include_directories(vesmire_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(vesmire_core PUBLIC vesmire_assets nlohmann_json::nlohmann_json CURL::libcurl PkgConfig::SODIUM Threads::Threads)

add_executable(vesmire main/main.cpp)
target_link_libraries(vesmire PRIVATE vesmire_core vesmire_web_table)
