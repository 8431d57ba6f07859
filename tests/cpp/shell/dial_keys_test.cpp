// The dial, and the tools' digit fields, under real keys and presses in the
// WebKitGTK window: digits, Tabs and separators come from the display server
// (XTest), typed the way people fill date forms, and the fields must take them
// as the date they mean, over a one-digit year, over a full field after a
// second click, over part of it selected and pasted too; Ctrl+A selects a
// cell, not the page; a button pressed right after typing acts on the typed
// moment.
// Runs under xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "../scratch_home.hpp"
#include "../nav/real_input.hpp"
#include "platform/application.hpp"
#include "probe/menu_probe.hpp"
#include "probe/probe.hpp"
#include "input_log.hpp"
#include "page_input.hpp"
#include "real_page.hpp"
#include "web_processes.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using real_page::loads;
using real_page::open_page;
using real_page::middle_of;
using real_page::page;
using page_input::focus_goes_to;
using page_input::let_pass;
using page_input::middle_on_screen;
using page_input::shown_on;

namespace {

// A page and the rows of a table of cases on it.
template <class Row>
struct Tool {
  const char* path;
  const char* before;  // a page function that brings the fields up, or nothing; done again until they show
  std::vector<Row> rows;
};

const char* const YEAR_CELL = "#cells .cell[data-key=\"y\"] .cell__val";
const char* const MONTH_CELL = "#cells .cell[data-key=\"m\"] .cell__val";

// The five shown values of the time board's dial, year first.
const char* const SHOWN =
    "return [...document.querySelectorAll('#cells .cell__val')].map((e) => e.value).join(' ')";

TEST(DialKeys, DatesTypedWithTabsOrSeparatorsOrNeitherLandWhereMeant) {
  auto home = use_scratch_home("dial-keys");
  std::optional<Window> opened = open_page("dial", "/bazi.html", 1200, 900);
  ASSERT_TRUE(opened);
  Window& window = *opened;
  ASSERT_TRUE(pump_until([&] { return page(window, "return document.querySelectorAll('#cells .cell__val').length") == "5"; },
                         LOAD_LIMIT));
  ScreenPoint origin = page_origin(window);

  // X key-symbol names, as a person's keyboard sends them.
  const std::vector<std::vector<const char*>> ways = {
      {"1", "9", "9", "0", "Tab", "5", "Tab", "1", "7", "Tab", "1", "4", "Tab", "3", "0"},
      {"1", "9", "9", "0", "0", "5", "1", "7", "1", "4", "3", "0"},
      {"1", "9", "9", "0", "minus", "5", "minus", "1", "7", "space", "1", "4", "colon", "3", "0"},
  };
  for (const auto& keys : ways) {
    const auto way = &keys - ways.data();
    // Away from the value first, so that each way starts from another date.
    page(window, "document.activeElement?.blur()");
    auto [x, y, found] = middle_of(window, "'#cells .cell[data-key=\"y\"] .cell__val'");
    ASSERT_TRUE(found);
    real_click(origin.x + x, origin.y + y, false, false);
    ASSERT_TRUE(pump_until([&] {
      return page(window, "return document.activeElement?.closest('.cell')?.dataset.key ?? ''") == "\"y\"";
    }, SCRIPT_LIMIT)) << "way " << way << ": the year cell did not take the focus";
    for (const char* key : keys) real_key(origin.x + x, origin.y + y, key);
    real_key(origin.x + x, origin.y + y, "Return");
    EXPECT_TRUE(pump_until([&] { return page(window, SHOWN) == "\"1990 05 17 14 30\""; }, SCRIPT_LIMIT))
        << "way " << way << ": " << page(window, SHOWN);
    // Back to another moment before the next way.
    page(window, "document.getElementById('nowBtn').click()");
    ASSERT_TRUE(pump_until([&] { return page(window, SHOWN) != "\"1990 05 17 14 30\""; }, SCRIPT_LIMIT));
  }
  // Ctrl+A in a cell selects the cell's value, not the page.
  auto [x, y, found] = middle_of(window, "'#cells .cell[data-key=\"d\"] .cell__val'");
  ASSERT_TRUE(found);
  real_click(origin.x + x, origin.y + y, false, false);
  ASSERT_TRUE(pump_until([&] {
    return page(window, "return document.activeElement?.closest('.cell')?.dataset.key ?? ''") == "\"d\"";
  }, SCRIPT_LIMIT));
  page(window, "document.activeElement.setSelectionRange(0, 0)");
  real_chord(origin.x + x, origin.y + y, {"Control_L", "a"});
  const char* const selected =
      "const f = document.activeElement;"
      "const s = getSelection().toString();"
      "return [f.closest('.cell')?.dataset.key, f.selectionEnd - f.selectionStart === f.value.length, s === '' || s === f.value]";
  EXPECT_TRUE(pump_until([&] { return page(window, selected) == "[\"d\",true,true]"; }, SCRIPT_LIMIT))
      << page(window, selected);
  remove_home(home);
}

// A moment typed over a year that shows fewer digits than it holds (year 1):
// the digits typed become the year in order, wherever the click left the
// caret, and the chart is the moment the dial reads. Keys sent with the click,
// before the window's loop runs, are handed on by WebKitGTK ahead of the click
// (its mouse events wait for the page's answer to the one before, its keys do
// not): they must still come after it, one by one, fast or slow.
TEST(DialKeys, AMomentTypedOverYearOneIsTheMomentCharted) {
  auto home = use_scratch_home("dial-year-one");
  std::optional<Window> opened = open_page("dial-year-one", "/bazi.html", 1200, 900);
  ASSERT_TRUE(opened);
  Window& window = *opened;
  ASSERT_TRUE(pump_until([&] { return page(window, "return document.querySelectorAll('#cells .cell__val').length") == "5"; },
                         LOAD_LIMIT));
  ScreenPoint origin = page_origin(window);
  input_log::install(window);
  const char* const pillars = "return document.getElementById('crownBazi').innerText";
  auto year_focused = [&] {
    return pump_until([&] {
      return page(window, "return document.activeElement?.closest('.cell')?.dataset.key ?? ''") == "\"y\"";
    }, SCRIPT_LIMIT);
  };
  // The year cell's middle and its left end, in the page's pixels.
  auto year_at = [&](bool left_end) {
    std::string at = page(window, std::string("const r = document.querySelector('#cells .cell[data-key=\"y\"] .cell__val')"
                                              ".getBoundingClientRect();"
                                              "return [Math.round(r.x + ") + (left_end ? "1" : "r.width / 2") +
                                              "), Math.round(r.y + r.height / 2)]");
    int x = 0, y = 0;
    EXPECT_EQ(std::sscanf(at.c_str(), "[%d,%d]", &x, &y), 2) << at;
    return std::pair{origin.x + x, origin.y + y};
  };
  // Digits typed as a person would, `gap` apart after the first (the window
  // runs meanwhile), or all at once.
  auto type = [&](std::pair<int, int> at, const char* digits, std::chrono::milliseconds gap = 0ms) {
    for (const char* d = digits; *d; ++d) {
      if (d != digits && gap > 0ms) let_pass(gap);
      real_key(at.first, at.second, std::string(1, *d).c_str());
    }
  };

  struct Way {
    const char* name;
    bool again;    // the focused cell clicked once more, at its left end
    bool at_once;  // the keys sent with the last click, not once the page has it
    std::chrono::milliseconds gap;
    const char* digits;
    const char* shown;
    const char* pillars;
  };
  const char* const whole = "\"1582 10 04 12 00\"";
  const char* const whole_pillars = "\"壬午 庚戌 癸酉 戊午\"";
  const std::vector<Way> ways = {
      {"a whole moment", false, false, 0ms, "158210041200", whole, whole_pillars},
      {"a year after a second click", true, false, 0ms, "1582", "\"1582 01 01 12 34\"", "\"辛巳 辛丑 丁酉 丙午\""},
      {"a whole moment typed with the click", false, true, 0ms, "158210041200", whole, whole_pillars},
      {"a whole moment typed with a second click", true, true, 0ms, "158210041200", whole, whole_pillars},
      {"a whole moment at 700 ms a key from a second click", true, true, 700ms, "158210041200", whole, whole_pillars},
  };
  for (const Way& way : ways) {
    page(window, "inputLog.length = 0");
    // Year 1, typed as people type it: 0001 and the rest of a moment.
    page(window, "document.activeElement?.blur()");
    auto middle = year_at(false);
    real_click(middle.first, middle.second, false, false);
    ASSERT_TRUE(year_focused()) << way.name << ": the year cell did not take the focus";
    const char* const year_one = "000101011234";
    const int all = input_log::keys_up(window) + static_cast<int>(std::strlen(year_one));
    type(middle, year_one);
    ASSERT_TRUE(pump_until([&] { return input_log::keys_up(window) == all && page(window, SHOWN) == "\"1 01 01 12 34\""; },
                           SCRIPT_LIMIT))
        << way.name << ": " << page(window, SHOWN) << "\n" << input_log::read(window);

    page(window, "document.activeElement?.blur()");
    real_click(middle.first, middle.second, false, false);
    if (way.again || !way.at_once) {
      ASSERT_TRUE(year_focused()) << way.name;
    }
    if (way.again) {
      auto left_end = year_at(true);
      real_click(left_end.first, left_end.second, false, false);
      if (!way.at_once) {
        ASSERT_TRUE(pump_until([&] {
          return page(window, "const f = document.activeElement; return f.selectionStart === f.selectionEnd") == "true";
        }, SCRIPT_LIMIT)) << way.name << ": the second click left no caret";
      }
    }
    type(middle, way.digits, way.gap);
    if (way.gap > 0ms) let_pass(way.gap);
    real_key(middle.first, middle.second, "Return");
    EXPECT_TRUE(pump_until([&] { return page(window, SHOWN) == way.shown && page(window, pillars) == way.pillars; },
                           SCRIPT_LIMIT))
        << way.name << ": " << page(window, SHOWN) << " " << page(window, pillars) << "\n" << input_log::read(window);
  }
  remove_home(home);
}

// Keys typed at once with the click that moves the focus, before the
// window's loop runs: WebKitGTK hands them to the page ahead of the click,
// into the field being left. They go, in order, to the field clicked, and the
// field left keeps what it read; in every kind of digit field, and in a plain
// text field. Keys after a context menu, whose release the page never hears,
// still reach the field at once.
TEST(DialKeys, KeysTypedWithAClickGoToTheFieldClicked) {
  auto home = use_scratch_home("keys-with-click");
  struct Row {
    const char* from;   // the field focused first, or a text clicked that takes no focus
    const char* field;  // the field clicked, or right-clicked where `menu`
    bool menu;
    std::vector<const char*> keys;
    const char* reads;
  };
  const std::vector<const char*> year = {"1", "9", "8", "7"};
  const std::vector<Tool<Row>> tools = {
      {"/bazi.html", nullptr, {
           {MONTH_CELL, YEAR_CELL, false, year, "\"1987\""},
           {MONTH_CELL, YEAR_CELL, true, {"1", "5", "8", "2"}, "\"1582\""},
       }},
      {"/ganzhili.html", nullptr, {{"#monthVal", "#yearVal", false, year, "\"1987\""}}},
      // Its year is its one field: the click comes from a heading below it, which takes no focus.
      {"/xuankong.html", nullptr, {{"#sideShi .rule h2", "#yearVal", false, year, "\"1987\""}}},
      {"/meihua.html", "document.getElementById('tabShi').click()", {{"#wH", "#wY", false, year, "\"1987\""}}},
      {"/ziwei.html", "document.getElementById('modeMing').click(); document.getElementById('newSavedChart').click()", {
           {"[data-birth-part=\"month\"]", "[data-birth-part=\"year\"]", false, year, "\"1987\""},
           {"[data-birth-part=\"year\"]", "#savedName", false, {"l", "i"}, "\"li\""},
       }},
  };
  for (const Tool<Row>& tool : tools) {
    std::optional<Window> opened = open_page(std::string("keys-with-click") + tool.path, tool.path, 1200, 900);
    ASSERT_TRUE(opened);
    Window& window = *opened;
    for (const Row& row : tool.rows) {
      const std::string what = std::string(tool.path) + " " + row.field + (row.menu ? " after a context menu" : "");
      const std::string field = std::string("document.querySelector('") + row.field + "')";
      const std::string from = std::string("document.querySelector('") + row.from + "')";
      ASSERT_TRUE(shown_on(window, tool.path, tool.before, {field, from})) << what;
      input_log::install(window);
      page(window, "inputLog.length = 0");

      page(window, "document.activeElement?.blur()");
      const auto left = middle_on_screen(window, from);
      real_click(left.first, left.second, false, false);
      const std::string from_is = "(" + from + ".value === undefined ? document.body : " + from + ")";
      ASSERT_TRUE(focus_goes_to(window, from_is)) << what;
      const std::string from_reads = "return " + from + ".value ?? " + from + ".innerText";
      const std::string left_reads = page(window, from_reads);
      const auto at = middle_on_screen(window, field);
      const int all = input_log::keys_up(window) + static_cast<int>(row.keys.size());
      if (row.menu) {
        // The menu takes the release of the press that opened it: the page hears the press alone.
        real_click(at.first, at.second, false, false);
        ASSERT_TRUE(focus_goes_to(window, field)) << what;
        real_right_click(at.first, at.second);
        ASSERT_TRUE(pump_until(popup_menu_shown, SCRIPT_LIMIT)) << what << ": no context menu";
        real_key(at.first, at.second, "Escape");
        ASSERT_TRUE(pump_until([] { return !popup_menu_shown(); }, SCRIPT_LIMIT)) << what << ": the menu stays";
      } else {
        real_click(at.first, at.second, false, false);
      }
      for (const char* key : row.keys) real_key(at.first, at.second, key);
      EXPECT_TRUE(pump_until([&] {
        return input_log::keys_up(window) >= all && page(window, "return " + field + ".value") == row.reads &&
               page(window, from_reads) == left_reads;
      }, SCRIPT_LIMIT)) << what << ": reads " << page(window, "return " + field + ".value") << ", the field left "
                        << page(window, from_reads) << " (was " << left_reads << ")\n"
                        << input_log::read(window);
    }
  }
  remove_home(home);
}

// Clicks with keys between them, all sent at once: what was typed after a
// click goes to the field it clicked, however long the page takes to hear
// the click, and also where its engine process stood still while they came
// and all goes on at once after.
TEST(DialKeys, KeysBetweenTwoClicksGoToTheFirstField) {
  auto home = use_scratch_home("keys-two-clicks");
  struct Typed {
    const char* field;  // clicked
    std::vector<const char*> keys;
    const char* reads;
  };
  struct Row {
    bool paused;        // the page's process stopped while the input comes
    const char* from;   // the field focused first
    std::vector<Typed> clicks;
    const char* went;   // the field each key reached, as the page's log names it
  };
  const char* const day_cell = "#cells .cell[data-key=\"d\"] .cell__val";
  const char* const hour_cell = "#cells .cell[data-key=\"h\"] .cell__val";
  // A year that brings no note under the dial, which would move the cells the later clicks aim at.
  const std::vector<Typed> dial = {
      {MONTH_CELL, {"1"}, "\"01\""}, {YEAR_CELL, {"1", "9", "8", "7"}, "\"1987\""}, {day_cell, {"3"}, "\"3\""}};
  const char* const dial_went = "m y y y y d";
  const std::vector<Typed> birth = {{"#savedName", {"l", "i", "n", "g"}, "\"ling\""},
                                    {"[data-birth-part=\"year\"]", {"1", "9", "8", "7"}, "\"1987\""}};
  // The birth fields have no id: the log names them by their kind.
  const char* const birth_went = "savedName savedName savedName savedName INPUT INPUT INPUT INPUT";
  const std::vector<Tool<Row>> tools = {
      {"/bazi.html", nullptr, {{false, hour_cell, dial, dial_went}, {true, hour_cell, dial, dial_went}}},
      {"/ziwei.html", "document.getElementById('modeMing').click(); document.getElementById('newSavedChart').click()", {
           {false, "[data-birth-part=\"month\"]", birth, birth_went},
           {true, "[data-birth-part=\"month\"]", birth, birth_went},
       }},
  };
  for (const Tool<Row>& tool : tools) {
    std::optional<Window> opened = open_page(std::string("keys-two-clicks") + tool.path, tool.path, 1200, 900);
    ASSERT_TRUE(opened);
    Window& window = *opened;
    for (const Row& row : tool.rows) {
      auto find = [](const char* selector) { return std::string("document.querySelector('") + selector + "')"; };
      std::string what = std::string(tool.path);
      std::vector<std::string> fields = {find(row.from)};
      for (const Typed& click : row.clicks) {
        what += std::string(" ") + click.field;
        fields.push_back(find(click.field));
      }
      if (row.paused) what += ", the page paused";
      const std::string& from = fields.front();
      ASSERT_TRUE(shown_on(window, tool.path, tool.before, fields)) << what;
      input_log::install(window);
      auto reads = [&] {
        std::string all_read;
        for (std::size_t k = 1; k < fields.size(); ++k) all_read += page(window, "return " + fields[k] + ".value");
        return all_read;
      };
      std::string meant;
      for (const Typed& click : row.clicks) meant += click.reads;
      // Each row types over other values than the last row left: the dial goes back to the present.
      page(window, "document.activeElement?.blur(); document.getElementById('nowBtn')?.click()");
      ASSERT_TRUE(pump_until([&] { return reads() != meant; }, SCRIPT_LIMIT)) << what;
      page(window, "inputLog.length = 0");
      const auto left = middle_on_screen(window, from);
      real_click(left.first, left.second, false, false);
      ASSERT_TRUE(focus_goes_to(window, from)) << what;
      const std::string left_reads = page(window, "return " + from + ".value");
      std::vector<std::pair<int, int>> at;
      int all = input_log::keys_up(window);
      for (const Typed& click : row.clicks) {
        at.push_back(middle_on_screen(window, find(click.field)));
        all += static_cast<int>(click.keys.size());
      }

      EngineStop engine;
      if (row.paused) {
        ASSERT_TRUE(engine.stop()) << what << ": no engine process found";
      }
      for (std::size_t k = 0; k < row.clicks.size(); ++k) {
        real_click(at[k].first, at[k].second, false, false);
        for (const char* key : row.clicks[k].keys) real_key(at[k].first, at[k].second, key);
      }
      if (engine.stopped()) {
        // The window takes all of it while the page stands still.
        let_pass(500ms);
        engine.go_on();
      }
      EXPECT_TRUE(pump_until([&] {
        return input_log::keys_up(window) >= all && reads() == meant &&
               page(window, "return " + from + ".value") == left_reads;
      }, SCRIPT_LIMIT)) << what << ": the fields clicked read " << reads() << " (meant " << meant << "), the field left "
                        << page(window, "return " + from + ".value") << " (was " << left_reads << ")\n"
                        << input_log::read(window);
      EXPECT_EQ(input_log::keys_went_to(window), row.went) << what << "\n" << input_log::read(window);
    }
  }
  remove_home(home);
}

// The tools' own year fields under the same keys: year 1 clicked once more,
// the caret before its digit, and a year typed is the year shown.
TEST(DialKeys, AYearTypedAfterASecondClickIsTheToolsYear) {
  auto home = use_scratch_home("year-fields");
  struct Tool {
    const char* path;
    const char* chart;  // the year the page shows, from its chart
  };
  const std::vector<Tool> tools = {
      {"/ganzhili.html", "return document.getElementById('daySolar').innerText.split('年')[0]"},
      {"/xuankong.html", "return document.getElementById('shiLine').innerText.split(' ')[0]"},
  };
  for (const Tool& tool : tools) {
    std::optional<Window> opened = open_page(std::string("year-fields") + tool.path, tool.path, 1200, 900);
    ASSERT_TRUE(opened);
    Window& window = *opened;
    ASSERT_TRUE(pump_until([&] { return page(window, "return document.getElementById('yearVal').value !== ''") == "true"; },
                           LOAD_LIMIT)) << tool.path;
    ScreenPoint origin = page_origin(window);
    const char* const field = "return document.getElementById('yearVal').value";
    auto [x, y, found] = middle_of(window, "'#yearVal'");
    ASSERT_TRUE(found) << tool.path;
    std::string at = page(window, "return Math.round(document.getElementById('yearVal').getBoundingClientRect().x + 1)");
    const int left_x = std::atoi(at.c_str());
    auto focused = [&] {
      return pump_until([&] { return page(window, "return document.activeElement?.id ?? ''") == "\"yearVal\""; },
                        SCRIPT_LIMIT);
    };

    real_click(origin.x + x, origin.y + y, false, false);
    ASSERT_TRUE(focused()) << tool.path;
    for (const char* key : {"0", "0", "0", "1"}) real_key(origin.x + x, origin.y + y, key);
    ASSERT_TRUE(pump_until([&] { return page(window, field) == "\"1\"" && page(window, tool.chart) == "\"1\""; },
                           SCRIPT_LIMIT)) << tool.path << ": " << page(window, field) << " " << page(window, tool.chart);

    page(window, "document.activeElement?.blur()");
    real_click(origin.x + x, origin.y + y, false, false);
    ASSERT_TRUE(focused()) << tool.path;
    real_click(origin.x + left_x, origin.y + y, false, false);
    ASSERT_TRUE(pump_until([&] {
      return page(window, "const f = document.activeElement; return f.selectionStart === f.selectionEnd") == "true";
    }, SCRIPT_LIMIT)) << tool.path << ": the second click left no caret";
    for (const char* key : {"1", "5", "8", "2"}) real_key(origin.x + x, origin.y + y, key);
    EXPECT_TRUE(pump_until([&] { return page(window, field) == "\"1582\"" && page(window, tool.chart) == "\"1582\""; },
                           SCRIPT_LIMIT)) << tool.path << ": " << page(window, field) << " " << page(window, tool.chart);
  }
  remove_home(home);
}

// Every kind of digit field under real keys, from a full value: a caret that
// a second click put at its start, middle or end (where WebKitGTK reports a
// key that a length limit leaves no room for as no text at all), the last two
// digits selected, or a paste. The field reads what was typed or pasted, and
// the page charts it.
// X key-symbol names of the digits.
const char* const DIGIT_KEYS[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

TEST(DialKeys, AFullFieldReadsWhatWasTypedOrPastedOverIt) {
  auto home = use_scratch_home("full-fields");
  // What a page charts for a field, as a number; the pillars on the time
  // board are checked against those of the moment its dial reads.
  const std::string board_pillars =
      "const v = [...document.querySelectorAll('#cells .cell__val')].map((e) => Number(e.value));"
      "const { clockOfCivil } = await import('/shared/calendar.js');"
      "const { paipan, localTzOf } = await import('/bazi/bazi.js');"
      "const when = clockOfCivil(...v);"
      "const meant = paipan(when, 1, localTzOf(when)).pillars.map((p) => p.gan + p.zhi).join(' ');"
      "if (document.getElementById('crownBazi').innerText !== meant) return -1;";
  const std::string almanac = "const m = /^(\\d+)年(\\d+)月/.exec(document.getElementById('daySolar').innerText);";
  const std::string centre =
      "const m = /(\\d+)年(\\d+)月(\\d+)日 (\\d+):(\\d+)/.exec("
      "document.getElementById('centerContent').innerText.replace(/\\s+/g, ' '));";
  struct Row {
    const char* field;             // its selector
    const char* shows;             // typed over the whole field first
    const char* how;               // "left", "middle", "right": a second click's caret; "part": the last two selected
    const char* paste;             // put on the clipboard and pasted, or nothing
    std::vector<const char*> keys; // X key names typed then
    const char* reads;             // what the field reads, as JSON
    std::string charted;           // a page function: the number the page charts for it
  };
  const std::vector<Tool<Row>> tools = {
      {"/bazi.html", nullptr, {
           {YEAR_CELL, "2026", "right", nullptr, {"1", "9", "8", "7", "Return"}, "\"1987\"", board_pillars + "return v[0]"},
           {MONTH_CELL, "12", "right", nullptr, {"1", "2"}, "\"12\"", board_pillars + "return v[1]"},
           {MONTH_CELL, "12", "middle", nullptr, {"1", "0"}, "\"10\"", board_pillars + "return v[1]"},
           {YEAR_CELL, "2026", "left", nullptr, {"1", "5", "8", "2", "Return"}, "\"1582\"", board_pillars + "return v[0]"},
           {YEAR_CELL, "2026", "part", nullptr, {"1", "9", "Return"}, "\"2019\"", board_pillars + "return v[0]"},
           {YEAR_CELL, "2026", "right", "999-01-01", {"Tab"}, "\"999\"", board_pillars + "return v[0]"},
       }},
      {"/ganzhili.html", nullptr, {
           {"#yearVal", "2026", "right", nullptr, {"1", "9", "8", "7", "Tab"}, "\"1987\"", almanac + "return Number(m[1])"},
           {"#monthVal", "12", "right", nullptr, {"3", "Tab"}, "\"3\"", almanac + "return Number(m[2])"},
           {"#yearVal", "2026", "middle", nullptr, {"1", "9", "8", "7", "Tab"}, "\"1987\"", almanac + "return Number(m[1])"},
           {"#yearVal", "2026", "part", nullptr, {"1", "9", "Tab"}, "\"2019\"", almanac + "return Number(m[1])"},
           {"#yearVal", "2026", "left", "999-1", {"Tab"}, "\"999\"", almanac + "return Number(m[1])"},
       }},
      {"/xuankong.html", nullptr, {
           {"#yearVal", "2026", "left", nullptr, {"1", "9", "8", "7"}, "\"1987\"",
            "return Number(/^(\\d+) 年/.exec(document.getElementById('shiLine').innerText)[1])"},
           {"#yearVal", "2026", "part", nullptr, {"1", "9", "Tab"}, "\"2019\"",
            "return Number(/^(\\d+) 年/.exec(document.getElementById('shiLine').innerText)[1])"},
       }},
      // The panel's fields are drawn from the moment it casts once left.
      {"/meihua.html", "document.getElementById('tabShi').click()", {
           {"#wY", "2026", "right", nullptr, {"1", "9", "8", "7", "Tab"}, "\"1987\"",
            "return Number(document.getElementById('wY').value)"},
           {"#wH", "12", "left", nullptr, {"0", "9", "Tab"}, "\"09\"", "return Number(document.getElementById('wH').value)"},
       }},
      {"/ziwei.html", "document.getElementById('modeMing').click(); document.getElementById('newSavedChart').click()", {
           {"[data-birth-part=\"year\"]", "2026", "right", nullptr, {"1", "9", "8", "7", "Tab"}, "\"1987\"",
            "return Number(/^(\\d+)-/.exec(document.getElementById('birthDate').value)[1])"},
       }},
      {"/ziwei.html", "document.getElementById('modeShi').click()", {
           {"#shiCells .cell[data-key=\"h\"] .cell__val", "12", "middle", nullptr, {"1", "0", "Return"}, "\"10\"",
            centre + "return Number(m[4])"},
       }},
  };

  for (const Tool<Row>& tool : tools) {
    std::optional<Window> opened = open_page(std::string("full-fields") + tool.path, tool.path, 1200, 900);
    ASSERT_TRUE(opened);
    Window& window = *opened;
    ScreenPoint origin = page_origin(window);
    for (const Row& row : tool.rows) {
      const std::string what = std::string(tool.path) + " " + row.field + " " + row.how + (row.paste ? " paste" : "");
      const std::string field = std::string("document.querySelector('") + row.field + "')";
      const std::string value = "return " + field + ".value";
      ASSERT_TRUE(shown_on(window, tool.path, tool.before, {field})) << what;
      // Keys reach the page after a page function sent later may have run: each
      // batch is waited for by its count of released keys before the next act.
      input_log::install(window);
      // Where a click at the field's left end, middle or right end lands, in the screen's pixels.
      auto at = [&](const std::string& where) {
        const std::string x = where == "left" ? "r.x + 1" : where == "right" ? "r.right - 1" : "r.x + r.width / 2";
        std::string text = page(window, "const r = " + field + ".getBoundingClientRect(); return [Math.round(" + x +
                                            "), Math.round(r.y + r.height / 2)]");
        int x_at = 0, y_at = 0;
        EXPECT_EQ(std::sscanf(text.c_str(), "[%d,%d]", &x_at, &y_at), 2) << text;
        return std::pair{origin.x + x_at, origin.y + y_at};
      };
      // The click that focuses lands away from the second one, which would
      // otherwise make a double click and select a word.
      const auto first = at(std::string(row.how) == "left" ? "right" : "left");
      auto focus = [&] {
        page(window, "document.activeElement?.blur()");
        real_click(first.first, first.second, false, false);
        return pump_until([&] { return page(window, "return document.activeElement === " + field) == "true"; },
                          SCRIPT_LIMIT);
      };
      // Sends keys, or chords, and waits until the page has had them all.
      auto send = [&](const std::vector<std::vector<const char*>>& keys) {
        const int all = input_log::keys_up(window) + static_cast<int>(keys.size());
        for (const auto& chord : keys) real_chord(first.first, first.second, chord);
        return pump_until([&] { return input_log::keys_up(window) == all; }, SCRIPT_LIMIT);
      };
      auto each = [](const std::vector<const char*>& keys) {
        std::vector<std::vector<const char*>> chords;
        for (const char* key : keys) chords.push_back({key});
        return chords;
      };

      // The full value the row starts from, typed over the whole field.
      ASSERT_TRUE(focus()) << what;
      std::vector<std::vector<const char*>> shows;
      const std::string digits = row.shows;
      for (char d : digits) shows.push_back({DIGIT_KEYS[d - '0']});
      ASSERT_TRUE(send(shows)) << what;
      page(window, "document.activeElement?.blur()");
      ASSERT_TRUE(pump_until([&] { return page(window, value) == "\"" + digits + "\""; }, SCRIPT_LIMIT))
          << what << ": " << page(window, value);

      ASSERT_TRUE(focus()) << what;
      const char* const selection = "const f = document.activeElement; return f.selectionEnd - f.selectionStart";
      if (std::string(row.how) == "part") {
        ASSERT_TRUE(send({{"End"}, {"Shift_L", "Left"}, {"Shift_L", "Left"}})) << what;
        ASSERT_TRUE(pump_until([&] { return page(window, selection) == "2"; }, SCRIPT_LIMIT)) << what;
      } else {
        auto caret = at(row.how);
        real_click(caret.first, caret.second, false, false);
        ASSERT_TRUE(pump_until([&] { return page(window, selection) == "0"; }, SCRIPT_LIMIT))
            << what << ": the second click left no caret";
      }
      if (row.paste) {
        set_clipboard_text(row.paste);
        ASSERT_TRUE(send({{"Control_L", "v"}})) << what;
      }
      ASSERT_TRUE(send(each(row.keys))) << what;
      EXPECT_TRUE(pump_until([&] {
        return page(window, value) == row.reads && page(window, row.charted) == page(window, "return Number(" + field + ".value)");
      }, SCRIPT_LIMIT)) << what << ": reads " << page(window, value) << ", charted " << page(window, row.charted) << "\n"
                        << input_log::read(window);
    }
  }
  remove_home(home);
}

// Zi Wei's time chart: a year typed, then 加时辰 pressed and released at once,
// while the dial still holds the year. The press takes the focus out of the
// dial; the step must still land, on the typed year, and the button stay
// under the pointer.
TEST(DialKeys, AnHourStepPressedRightAfterTypingAYearStepsFromIt) {
  auto home = use_scratch_home("dial-press");
  std::optional<Window> opened = open_page("dial-press", "/ziwei.html", 1200, 900);
  ASSERT_TRUE(opened);
  Window& window = *opened;
  ASSERT_TRUE(pump_until([&] { return page(window, "return document.querySelectorAll('#chart .palace').length") == "12"; },
                         LOAD_LIMIT));
  const char* const shown =
      "return [...document.querySelectorAll('#shiCells .cell__val')].map((e) => e.value).join(' ')";
  const char* const centre = "return document.getElementById('centerContent').innerText.replace(/\\s+/g, ' ')";
  // The page's timers stand still, so the pause after typing never comes on its own.
  page(window, "window.setTimeout = () => 0");

  for (const auto& [width, height] : {std::pair{1200, 900}, std::pair{420, 900}}) {
    const std::string where = std::to_string(width) + "x" + std::to_string(height);
    resize(window, width, height);
    ASSERT_TRUE(pump_until([&] { return page(window, "return innerWidth") == std::to_string(width); }, SCRIPT_LIMIT));
    ScreenPoint origin = page_origin(window);
    auto type_into_year = [&](const std::vector<const char*>& keys) {
      page(window, "document.activeElement?.blur()");
      auto [x, y, found] = middle_of(window, "'#shiCells .cell[data-key=\"y\"] .cell__val'");
      ASSERT_TRUE(found);
      real_click(origin.x + x, origin.y + y, false, false);
      ASSERT_TRUE(pump_until([&] {
        return page(window, "return document.activeElement?.closest('.cell')?.dataset.key ?? ''") == "\"y\"";
      }, SCRIPT_LIMIT)) << where << ": the year cell did not take the focus";
      for (const char* key : keys) real_key(origin.x + x, origin.y + y, key);
    };
    // A whole moment reaches the chart as its minute is typed.
    type_into_year({"1", "9", "9", "0", "0", "3", "1", "5", "1", "0", "2", "0"});
    ASSERT_TRUE(pump_until([&] { return page(window, centre).find("1990年3月15日 10:20") != std::string::npos; },
                           SCRIPT_LIMIT)) << where << ": " << page(window, centre);
    // A year alone is held by the dial: the chart still shows 1990.
    type_into_year({"1", "9", "8", "9"});
    ASSERT_TRUE(pump_until([&] { return page(window, shown) == "\"1989 03 15 10 20\""; }, SCRIPT_LIMIT))
        << where << ": " << page(window, shown);
    ASSERT_NE(page(window, centre).find("1990年3月15日"), std::string::npos) << where << ": " << page(window, centre);

    auto [x, y, found] = middle_of(window, "'#increaseShichen'");
    ASSERT_TRUE(found);
    real_click(origin.x + x, origin.y + y, false, false);
    EXPECT_TRUE(pump_until([&] { return page(window, centre).find("1989年3月15日 12:20") != std::string::npos; },
                           SCRIPT_LIMIT)) << where << ": " << page(window, centre);
    EXPECT_EQ(page(window, shown), "\"1989 03 15 12 20\"") << where;
    auto [x2, y2, still] = middle_of(window, "'#increaseShichen'");
    ASSERT_TRUE(still);
    EXPECT_LT(std::abs(x2 - x) + std::abs(y2 - y), 3) << where << ": the button moved from " << x << "," << y << " to "
                                                      << x2 << "," << y2;
  }
  remove_home(home);
}

}  // namespace
