// The portal's carousel under a real mouse wheel in the WebKitGTK window: the
// notches come from the display server (XTest buttons 4 and 5), so the page
// gets the deltas this engine gives a notch. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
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
using real_page::middle_of;
using real_page::page;

namespace {

// The name of the card nearest the middle, once the carousel rests.
const char* const CENTRED =
    "const mid = innerWidth / 2; let best = null;"
    "for (const card of document.querySelectorAll('.gate__card')) {"
    "  const r = card.getBoundingClientRect(); const off = Math.abs(r.left + r.width / 2 - mid);"
    "  if (!best || off < best.off) best = { name: card.querySelector('.gate__name').textContent, off }; }"
    "return document.getElementById('gates').classList.contains('is-moving') ? '' : best.name";

TEST(PortalWheel, TwoNotchesOfARealWheelMoveOneCardOnANarrowWindow) {
  auto home = use_scratch_home("portal-wheel");
  std::optional<Window> opened = open_page("portal", "/", 470, 900);
  ASSERT_TRUE(opened);
  Window& window = *opened;
  ASSERT_TRUE(pump_until([&] { return page(window, CENTRED) == "\"梅花易数\""; }, 60s)) << page(window, CENTRED);

  // Every wheel event the carousel gets is recorded, so that the figures of a
  // notch in this engine are in the test's output.
  page(window,
       "window.notches = []; window.over = false; const gates = document.getElementById('gates');"
       "gates.addEventListener('wheel', (e) => window.notches.push([e.deltaY, e.deltaMode, e.wheelDeltaY]), { capture: true });"
       "gates.addEventListener('mousemove', () => { window.over = true; })");
  auto [x, y, found] = middle_of(window, "'#gates'");
  ASSERT_TRUE(found);
  ScreenPoint origin = page_origin(window);
  // The pointer comes over the cards first, as a hand on a mouse would, and
  // the page has seen it there before the wheel turns.
  int wiggle = 0;
  ASSERT_TRUE(pump_until([&] {
    real_wheel(origin.x + x + (++wiggle % 2), origin.y + y, 0);
    return page(window, "return window.over") == "true";
  }, 60s)) << "the pointer never reached the page";
  // The display server may drop the first turn after the pointer arrives:
  // a notch is turned again until the page has it.
  auto notch = [&](int dir, int count) {
    ASSERT_TRUE(pump_until([&] {
      if (page(window, "return window.notches.length") == std::to_string(count)) return true;
      real_wheel(origin.x + x, origin.y + y, dir);
      return pump_until([&] { return page(window, "return window.notches.length") == std::to_string(count); }, 3s);
    }, 60s)) << page(window, "return window.notches");
  };
  notch(1, 1);
  std::cout << "one notch down in this engine, on a 900 px page [deltaY, deltaMode, wheelDeltaY]: "
            << page(window, "return window.notches[0]") << "\n";
  // One notch alone moves no card; the second of the same way does, though a
  // card is wider here (386 px) than two of GTK's raw notches.
  EXPECT_TRUE(pump_until([&] { return page(window, CENTRED) == "\"梅花易数\""; }, 60s)) << page(window, CENTRED);
  notch(1, 2);
  EXPECT_TRUE(pump_until([&] { return page(window, CENTRED) == "\"六爻纳甲\""; }, 60s)) << page(window, CENTRED);
  notch(-1, 3);
  notch(-1, 4);
  EXPECT_TRUE(pump_until([&] { return page(window, CENTRED) == "\"梅花易数\""; }, 60s)) << page(window, CENTRED);
  remove_home(home);
}

}  // namespace
