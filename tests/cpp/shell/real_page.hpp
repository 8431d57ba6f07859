#pragma once
// What the window tests over the real built-in pages share: a count of
// finished loads, a page function run with the hang limit, and the middle of
// an element in the page's coordinates.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/application.hpp"
#include "probe/probe.hpp"

namespace real_page {

inline int loads = 0;

inline void count_loads(vesmire::platform::Window&, const vesmire::platform::WindowEvent& event) {
  if (event.kind == vesmire::platform::WindowEvent::Kind::LoadFinished) ++loads;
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
