#pragma once
// What the window tests over the real built-in pages share: a count of
// finished loads, a window opened on one of them, a page function run with the
// hang limit, and the middle of an element in the page's coordinates.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "assets/app_context.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "url/app_origin.hpp"

const vesmire::FileTable& web_file_table();

namespace real_page {

inline int loads = 0;

inline void count_loads(vesmire::platform::Window&, const vesmire::platform::WindowEvent& event) {
  if (event.kind == vesmire::platform::WindowEvent::Kind::LoadFinished) ++loads;
}

// A window of `width` × `height` on `path` of the app origin, served by an
// application of its own that the process keeps, once the page has loaded.
// Nothing, with the test failed, where it cannot open (no display is a failure).
inline std::optional<vesmire::platform::Window> open_page(const std::string& label, const std::string& path,
                                                          int width, int height) {
  using namespace vesmire;
  using namespace vesmire::platform;
  AppBuilder builder;
  builder.on_window_event(count_loads)
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(web_file_table())));
  if (error_of(built)) {
    ADD_FAILURE() << "no display (run under xvfb-run -a): " << error_of(built)->message;
    return std::nullopt;
  }
  App& app = keep_until_exit(std::get<App>(std::move(built)));
  if (auto error = start_without_loop(app)) {
    ADD_FAILURE() << error->message;
    return std::nullopt;
  }
  const int before = loads;
  Result<Window> opened = WebviewWindowBuilder(app.handle(), label, APP_ORIGIN + path).inner_size(width, height).build();
  if (error_of(opened)) {
    ADD_FAILURE() << error_of(opened)->message;
    return std::nullopt;
  }
  // Generous: a limit here only catches a hang.
  if (!pump_until([&] { return loads > before; }, LOAD_LIMIT)) {
    ADD_FAILURE() << path << " did not load";
    return std::nullopt;
  }
  return std::get<Window>(std::move(opened));
}

inline std::string page(const vesmire::platform::Window& window, const std::string& body) {
  vesmire::platform::ScriptResult result = vesmire::platform::run_page_function(window, body, vesmire::platform::SCRIPT_LIMIT);
  EXPECT_TRUE(result.ok) << result.value;
  return result.value;
}

struct Point {
  int x = 0, y = 0;
  bool ok = false;
};

// The middle of the first element `selector` finds, in the page's pixels.
inline Point middle_of(const vesmire::platform::Window& window, const std::string& selector) {
  std::string at = page(window, "const r = document.querySelector(" + selector +
                                    ").getBoundingClientRect();"
                                    "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]");
  Point p;
  p.ok = std::sscanf(at.c_str(), "[%d,%d]", &p.x, &p.y) == 2;
  return p;
}

}  // namespace real_page
