# Plain C++ of the shell: no GTK or WebKit include outside src/platform/gtk.
add_library(vesmire_core STATIC
  base/fatal.cpp
  base/network_error.cpp
  base/system_failure.cpp
  platform/scheme.cpp
  platform/menu.cpp
  platform/window.cpp
  platform/task_runtime.cpp
  platform/dialog.cpp
  platform/replace_process.cpp
  platform/folder_lock.cpp
  platform/disk_look.cpp
  proxy/plain_reply.cpp
  proxy/app_scheme.cpp
  proxy/forward_to_service.cpp
  url/url.cpp
  url/app_origin.cpp
  proxy/instant.cpp
  proxy/cookie.cpp
  proxy/cookie_jar.cpp
  proxy/cookie_file.cpp
  proxy/save_cookie_jar.cpp
  proxy/remote_origin.cpp
  proxy/http_client.cpp
  proxy/forward_request.cpp
  proxy/sign_in.cpp
)
target_include_directories(vesmire_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(vesmire_core PUBLIC vesmire_assets nlohmann_json::nlohmann_json CURL::libcurl PkgConfig::SODIUM Threads::Threads)

# The application framework on GTK 3 and WebKitGTK.
add_library(vesmire_platform STATIC
  platform/gtk/application.cpp
  platform/gtk/window.cpp
  platform/gtk/input_order.cpp
  platform/gtk/scheme_bridge.cpp
  platform/gtk/dialog.cpp
  platform/gtk/program_icon.cpp
  platform/gtk/download.cpp
  platform/gtk/painting.cpp
  platform/gtk/print.cpp
  platform/gtk/single_run.cpp
)
target_link_libraries(vesmire_platform PUBLIC vesmire_core PRIVATE PkgConfig::GTK PkgConfig::GTK_PRINT PkgConfig::WEBKIT
                      vesmire_icon_table)

# Start-up, set-up and the main window; the program adds only its entry.
add_library(vesmire_shell STATIC
  main/context_thread.cpp
  main/serve_app_scheme.cpp
  main/setup_shell.cpp
  main/main_window.cpp
  main/app_menu.cpp
  main/navigation_policy.cpp
  main/shared_state.cpp
  main/start_up.cpp
  main/single_run.cpp
  main/storage_room.cpp
)
target_link_libraries(vesmire_shell PUBLIC vesmire_platform)

add_executable(vesmire main/main.cpp)
target_link_libraries(vesmire PRIVATE vesmire_shell vesmire_web_table)

# Navigation policy, sign-in return, outside links and the application menu.
target_sources(vesmire_platform PRIVATE platform/gtk/menu.cpp)
target_sources(vesmire_shell PRIVATE
  main/google_sign_in.cpp
  main/sign_in_return.cpp
  main/outside_link.cpp
  main/shell_dialogs.cpp
  main/downloads.cpp
  main/page_script.cpp
)

# Updates: check, download, signature, installation and the dialogs around them.
add_library(vesmire_updates STATIC
  updates/minisign.cpp
  updates/fetch.cpp
  updates/program_machine.cpp
  updates/updater.cpp
  updates/update_check.cpp
  updates/update_settings.cpp
  updates/ca_file.cpp
)
target_link_libraries(vesmire_updates PUBLIC vesmire_core PRIVATE OpenSSL::Crypto)
target_link_libraries(vesmire_shell PUBLIC vesmire_updates)
