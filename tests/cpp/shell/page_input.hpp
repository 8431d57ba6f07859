#pragma once
// What the window tests that give real input to a page share: a person's
// pause, a page whose fields are up, where a field is on the screen, and
// the field that has the focus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "probe/menu_probe.hpp"
#include "probe/probe.hpp"
#include "real_page.hpp"

namespace page_input {

// Runs the window for `time`, as a person's pause between two keys.
inline void let_pass(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  vesmire::platform::pump_until([&] { return std::chrono::steady_clock::now() >= until; },
                                time + vesmire::platform::SCRIPT_LIMIT);
}

// Whether the page at `path`, loaded whole, shows every element of
// `selectors` (expressions that find them), once `before` (a page function
// that brings them up, or nothing) was done: the load counted may be another
// window's, and the page's modules may still be starting, so it is done
// again until they show.
inline bool shown_on(const vesmire::platform::Window& window, const char* path, const char* before,
                     const std::vector<std::string>& selectors) {
  using real_page::page;
  const std::string loaded =
      std::string("return location.pathname === '") + path + "' && document.readyState === 'complete'";
  std::string all = "return true";
  for (const std::string& element : selectors) all += " && !!" + element + "?.getClientRects().length";
  return vesmire::platform::pump_until([&] {
    if (page(window, loaded) != "true") return false;
    if (before) page(window, before);
    return page(window, all) == "true";
  }, vesmire::platform::LOAD_LIMIT);
}

// The middle of `element` (an expression that finds it) on the screen.
inline std::pair<int, int> middle_on_screen(const vesmire::platform::Window& window, const std::string& element) {
  const vesmire::platform::ScreenPoint origin = vesmire::platform::page_origin(window);
  std::string text = real_page::page(window, "const r = " + element +
                                                 ".getBoundingClientRect(); return [Math.round(r.x + r.width / 2), "
                                                 "Math.round(r.y + r.height / 2)]");
  int x = 0, y = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "[%d,%d]", &x, &y), 2) << text;
  return {origin.x + x, origin.y + y};
}

// Whether `element` (an expression that finds it) takes the focus.
inline bool focus_goes_to(const vesmire::platform::Window& window, const std::string& element) {
  return vesmire::platform::pump_until(
      [&] { return real_page::page(window, "return document.activeElement === " + element) == "true"; },
      vesmire::platform::SCRIPT_LIMIT);
}

}  // namespace page_input
