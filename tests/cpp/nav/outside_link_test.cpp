// Which link clicks leave for the system's default handler.
#include <gtest/gtest.h>

#include "main/outside_link.hpp"

using namespace vesmire;
using platform::LinkClick;

// Each row pairs a click with the answer opens_outside must give. With new_window set, http,
// https, mailto and tel leave, whatever the case of the scheme, while vesmire, ftp, javascript and
// file stay, as does an address with a space in its host.
TEST(OutsideLink, NewWindowLinksAndCtrlOrShiftClicksOfWebMailAndTel) {
  auto blank = [](const char* url) { return LinkClick{url, true, 1}; };
  auto ctrl = [](const char* url, bool new_window) {
    LinkClick click{url, new_window, 1};
    click.ctrl = true;
    return click;
  };
  // Takes the click by value, so change alters a copy and a row can set one more field in place.
  auto with = [](LinkClick click, auto change) {
    change(click);
    return click;
  };
  // Alt or Meta turns a new-window click to false, yet Ctrl with Alt and no new window still
  // expects true.
  const std::pair<LinkClick, bool> cases[] = {
      {blank("https://zh.wikipedia.org/wiki/%E5%91%A8%E6%98%93"), true},
      {blank("http://example.com/"), true},
      {blank("mailto:a@example.com"), true},
      {blank("tel:+8613800000000"), true},
      {blank("HTTPS://Example.com/"), true},
      {with(blank("https://example.com/"), [](LinkClick& c) { c.button = 0; }), true},  // keyboard
      {blank("vesmire://app/bazi.html"), false},
      {blank("ftp://example.com/"), false},
      {blank("javascript:alert(1)"), false},
      {blank("file:///etc/passwd"), false},
      {blank("https://exa mple.com/"), false},
      {with(blank("https://example.com/"), [](LinkClick& c) { c.meta = true; }), false},
      {with(blank("https://example.com/"), [](LinkClick& c) { c.alt = true; }), false},
      {with(blank("https://example.com/"), [](LinkClick& c) { c.button = 2; }), false},  // middle: no click
      {ctrl("https://example.com/", false), true},
      {with(LinkClick{"http://example.com/", false, 1}, [](LinkClick& c) { c.shift = true; }), true},
      {with(ctrl("https://example.com/", false), [](LinkClick& c) { c.alt = true; }), true},
      {ctrl("vesmire://app/", false), false},
      {LinkClick{"https://example.com/", false, 1}, false},  // a plain click: the policy decides
      {LinkClick{"mailto:a@example.com", false, 1}, false},
  };
  for (const auto& [click, outside] : cases) EXPECT_EQ(opens_outside(click), outside) << click.url;
}

TEST(OutsideLink, ADownloadOfTheServiceInANewWindowGoesToTheService) {
  // The service's host differs from the vesmire.app of the outside row below, so a rewritten
  // address can be told from one left as written.
  const Url service = std::get<Url>(parse_url("https://staging.vesmire.app"));
  const std::pair<LinkClick, std::optional<std::string>> cases[] = {
      {LinkClick{"vesmire://app/download/vesmire-mac.dmg", true, 1}, "https://staging.vesmire.app/download/vesmire-mac.dmg"},
      {LinkClick{"vesmire://app/download/vesmire-mac.dmg", true, 2}, "https://staging.vesmire.app/download/vesmire-mac.dmg"},
      // A plain navigation is the policy's to decide.
      {LinkClick{"vesmire://app/download/vesmire-mac.dmg", false, 1}, std::nullopt},
      {LinkClick{"vesmire://app/bazi.html", true, 1}, std::nullopt},
      // An outside link leaves as written.
      {LinkClick{"https://vesmire.app/download/vesmire-mac.dmg", true, 1}, "https://vesmire.app/download/vesmire-mac.dmg"},
      {LinkClick{"https://example.com/", false, 1}, std::nullopt},
  };
  for (const auto& [click, expected] : cases) EXPECT_EQ(outside_address(click, service), expected) << click.url;
}
