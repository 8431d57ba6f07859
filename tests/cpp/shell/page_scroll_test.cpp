// A tool page in the WebKitGTK window scrolls under a real mouse wheel turned
// over the corner buttons' band (XTest buttons 4 and 5), and a step back in
// history returns it to where it was scrolled. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../scratch_home.hpp"
#include "../nav/real_input.hpp"
#include "platform/application.hpp"
#include "probe/menu_probe.hpp"
#include "probe/probe.hpp"
#include "real_page.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using real_page::loads;
using real_page::open_page;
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
std::optional<Window> open_year_page() {
  std::optional<Window> window = open_page("main", "/ganzhili/nian/2023.html", 1000, 700);
  if (!window) return window;
  EXPECT_TRUE(pump_until([&] { return page(*window, "return document.readyState") == "\"complete\""; }, 60s));
  EXPECT_EQ(page(*window, SCROLLED), "0");
  return window;
}

TEST(PageScroll, ARealWheelOverTheCornerButtonsBandScrollsAToolPage) {
  auto home = use_scratch_home("page-scroll-wheel");
  std::optional<Window> opened = open_year_page();
  ASSERT_TRUE(opened);
  ASSERT_FALSE(HasFailure());
  Window& window = *opened;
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
  remove_home(home);
}

TEST(PageScroll, BackReturnsAToolPageToWhereItWasScrolled) {
  auto home = use_scratch_home("page-scroll-back");
  std::optional<Window> opened = open_year_page();
  ASSERT_TRUE(opened);
  ASSERT_FALSE(HasFailure());
  Window& window = *opened;
  page(window, "for (const s of [document.scrollingElement, document.body]) s.scrollTop = 900");
  ASSERT_EQ(page(window, SCROLLED), "900");
  // To another page by a link, and back.
  int before = loads;
  asked(window, "const a = document.createElement('a'); a.href = '../../shuoming.html'; document.body.append(a); a.click()");
  ASSERT_TRUE(pump_until([&] { return loads > before && asked(window, "return location.pathname") == "\"/shuoming.html\""; }, 120s));
  // Nothing is asked until the step back has loaded: a call that reaches the
  // page being left waits in the back-forward cache with it and never answers.
  before = loads;
  asked(window, "history.back()");
  EXPECT_TRUE(pump_until([&] {
    return loads > before && asked(window, "return location.pathname") == "\"/ganzhili/nian/2023.html\"" &&
           asked(window, SCROLLED) == "900";
  }, 60s)) << asked(window, SCROLLED);
  remove_home(home);
}

}  // namespace
