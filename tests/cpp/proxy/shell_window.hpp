#pragma once
// A run of the shell as the program sets it up, inside a window test: the
// builder the caller made (with what it adds, such as a recorder for the
// system browser) gets the app scheme, a count of the main window's loads and
// the shared state with `client`; its main window then shows `path`.
#include <optional>
#include <string>

#include "assets/app_context.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/shared_state.hpp"
#include "platform/application.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "url/app_origin.hpp"

const vesmire::FileTable& web_file_table();

namespace shell_window {

// Pages the main window finished loading.
inline int loads = 0;

inline std::optional<vesmire::platform::Window> open(vesmire::platform::AppBuilder builder,
                                                     vesmire::ClientSettings client, const std::string& path,
                                                     std::string& failure) {
  using namespace vesmire;
  using namespace vesmire::platform;
  builder
      .on_window_event([](Window& window, const WindowEvent& event) {
        if (event.kind == WindowEvent::Kind::LoadFinished && window.label() == MAIN_WINDOW_LABEL) ++loads;
      })
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
      .setup([client](AppHandle app) { return setup_shared_state(app, client); });
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(web_file_table())));
  if (const Error* error = error_of(built)) return failure = "no display: " + error->message, std::nullopt;
  App* app = &keep_until_exit(std::get<App>(std::move(built)));
  if (auto error = start_without_loop(*app)) return failure = "set-up failed: " + error->message, std::nullopt;
  if (auto error = open_main_window(app->handle())) return failure = "no window: " + error->message, std::nullopt;
  if (!pump_until([] { return loads > 0; }, LOAD_LIMIT)) return failure = "the first page did not load", std::nullopt;
  Window window = *get_window(app->handle(), MAIN_WINDOW_LABEL);
  int before = loads;
  window.load_url(APP_ORIGIN + path);
  if (!pump_until([&] { return loads > before; }, LOAD_LIMIT)) return failure = path + " did not load", std::nullopt;
  return window;
}

// Runs a page function; its value, or what failed. The page's own waits run
// up to four minutes: with every core busy, the service's first answers can
// take minutes, and a limit is only a hang detector.
inline std::string page(const vesmire::platform::Window& window, const std::string& script) {
  vesmire::platform::ScriptResult result = vesmire::platform::run_page_function(window, script, std::chrono::seconds(300));
  return result.ok ? result.value : "script failed: " + result.value;
}

}  // namespace shell_window
