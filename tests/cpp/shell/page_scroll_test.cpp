// A tool page in the WebKitGTK window scrolls under a real mouse wheel turned
// over the corner buttons' band (XTest buttons 4 and 5), and a step back in
// history returns it to where it was scrolled. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/app_context.hpp"
#include "../scratch_home.hpp"
#include "../nav/real_input.hpp"
#include "url/app_origin.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "real_page.hpp"

const vesmire::FileTable& web_file_table();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using real_page::count_loads;
using real_page::loads;
using real_page::page;

namespace {

// How far the page is scrolled, whichever element does the scrolling.
const char* const SCROLLED = "return Math.max(document.scrollingElement.scrollTop, document.body.scrollTop)";

// What a page function gives while a page may be on its way: empty until it answers.
std::string asked(const Window& window, const std::string& body) {
  ScriptResult result = run_page_function(window, body, SCRIPT_LIMIT);
  return result.ok ? result.value : "";
}

// The year page in a window of its own, loaded and at its top.
Window open_year_page(const char* home_name) {
  AppBuilder builder;
  builder.on_window_event(count_loads)
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(web_file_table())));
  if (error_of(built)) ADD_FAILURE() << "no display (run under xvfb-run -a): " << error_of(built)->message;
  App& app = keep_until_exit(std::get<App>(std::move(built)));
  EXPECT_FALSE(start_without_loop(app)) << home_name;
  Result<Window> opened =
      WebviewWindowBuilder(app.handle(), "main", APP_ORIGIN + "/ganzhili/nian/2023.html").inner_size(1000, 700).build();
  if (error_of(opened)) ADD_FAILURE() << error_of(opened)->message;
  Window window = std::get<Window>(std::move(opened));
  // Generous: a limit here only catches a hang.
  EXPECT_TRUE(pump_until([] { return loads > 0; }, 120s)) << "the page did not load";
  EXPECT_TRUE(pump_until([&] { return page(window, "return document.readyState") == "\"complete\""; }, 60s));
  EXPECT_EQ(page(window, SCROLLED), "0");
  return window;
}

TEST(PageScroll, ARealWheelOverTheCornerButtonsBandScrollsAToolPage) {
  auto home = use_scratch_home("page-scroll-wheel");
  Window window = open_year_page("page-scroll-wheel");
  ASSERT_FALSE(HasFailure());
  // A point of the band beside the buttons, under the pointer before the wheel turns.
  int y = std::stoi(page(window, "return Math.round(document.querySelector('.language-picker').getBoundingClientRect().bottom / 2)"));
  page(window, "window.over = false; addEventListener('mousemove', () => { window.over = true; })");
  ScreenPoint origin = page_origin(window);
  int wiggle = 0;
  ASSERT_TRUE(pump_until([&] {
    real_wheel(origin.x + 12 + (++wiggle % 2), origin.y + y, 0);
    return page(window, "return window.over") == "true";
  }, 60s)) << "the pointer never reached the page";
  // The display server may drop the first turn after the pointer arrives:
  // a notch is turned again until the page has moved.
  EXPECT_TRUE(pump_until([&] {
    real_wheel(origin.x + 12, origin.y + y, 1);
    return pump_until([&] { return page(window, SCROLLED) != "0"; }, 3s);
  }, 60s)) << "the wheel over the band never scrolled the page";
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

TEST(PageScroll, BackReturnsAToolPageToWhereItWasScrolled) {
  auto home = use_scratch_home("page-scroll-back");
  Window window = open_year_page("page-scroll-back");
  ASSERT_FALSE(HasFailure());
  page(window, "for (const s of [document.scrollingElement, document.body]) s.scrollTop = 900");
  ASSERT_EQ(page(window, SCROLLED), "900");
  // To another page by a link, and back.
  int before = loads;
  asked(window, "const a = document.createElement('a'); a.href = '../../shuoming.html'; document.body.append(a); a.click()");
  ASSERT_TRUE(pump_until([&] { return loads > before && asked(window, "return location.pathname") == "\"/shuoming.html\""; }, 120s));
  asked(window, "history.back()");
  EXPECT_TRUE(pump_until([&] {
    return asked(window, "return location.pathname") == "\"/ganzhili/nian/2023.html\"" && asked(window, SCROLLED) == "900";
  }, 60s)) << asked(window, SCROLLED);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}

}  // namespace
