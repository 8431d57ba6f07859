// Clicks, double and triple clicks, keys and chords from the display server
// (XTest), sent faster than the page takes them or while the page's engine
// process stands still: the page must hear them in the order given, each key
// in the field and at the caret or selection that the input before it made,
// as it does when a person gives the same input slowly.
// Runs under xvfb-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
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
using page_input::let_pass;
using page_input::shown_on;
using real_page::open_page;
using real_page::page;

namespace {

// One act of a person at the window.
struct Step {
  enum class Act { Click, Keys, Wait, Pause, Resume };
  explicit Step(Act act) : act(act) {}

  Act act;
  const char* field = nullptr;  // a click's field, by selector
  std::string at;               // "start", "end", "middle", or a word of the field's text
  int presses = 1;              // 2 or 3: a double or triple click
  std::vector<std::vector<const char*>> keys;  // X key names, each a key or a chord (the others held)
  std::chrono::milliseconds time{0};          // between keys; a wait; how long a pause lasts at least
};

Step click(const char* field, const char* at) {
  Step step(Step::Act::Click);
  step.field = field;
  step.at = at;
  return step;
}
Step double_click(const char* field, const char* word) {
  Step step = click(field, word);
  step.presses = 2;
  return step;
}
Step triple_click(const char* field, const char* word) {
  Step step = click(field, word);
  step.presses = 3;
  return step;
}
Step chords(std::vector<std::vector<const char*>> keys, std::chrono::milliseconds gap = 0ms) {
  Step step(Step::Act::Keys);
  step.keys = std::move(keys);
  step.time = gap;
  return step;
}
Step keys(const std::vector<const char*>& names, std::chrono::milliseconds gap = 0ms) {
  std::vector<std::vector<const char*>> each;
  for (const char* name : names) each.push_back({name});
  return chords(std::move(each), gap);
}
Step wait(std::chrono::milliseconds time) {
  Step step(Step::Act::Wait);
  step.time = time;
  return step;
}
// The page's engine processes stop; they go on at resume(), `lasting` after at the earliest.
Step pause(std::chrono::milliseconds lasting = 0ms) {
  Step step(Step::Act::Pause);
  step.time = lasting;
  return step;
}
Step resume() { return Step(Step::Act::Resume); }

// How the steps are given: all at once, before the window's loop runs; with
// their waits while the page's engine process stands still from pause() to
// resume(); or with their waits alone, the page running.
enum class Timing { AtOnce, Paused, Paced };

const char* name_of(Timing timing) {
  switch (timing) {
    case Timing::AtOnce: return "at once";
    case Timing::Paused: return "paused";
    case Timing::Paced: return "paced";
  }
  return "";
}

// Where on the screen a click step lands: at a field's left or right end, its
// middle, or the middle of a word of its text (a copy of the text's font
// measures it).
std::pair<int, int> point_of(const Window& window, const Step& step) {
  const ScreenPoint origin = page_origin(window);
  const std::string text = page(window, std::string("const f = document.querySelector('") + step.field + "');"
      "const r = f.getBoundingClientRect(); const at = '" + step.at + "';"
      "let x = at === 'start' ? r.x + 1 : at === 'end' ? r.right - 1 : r.x + r.width / 2;"
      "if (!['start', 'end', 'middle'].includes(at)) {"
      "  const s = getComputedStyle(f); const copy = document.createElement('span');"
      "  for (const p of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'letterSpacing', 'wordSpacing'])"
      "    copy.style[p] = s[p];"
      "  copy.style.whiteSpace = 'pre'; copy.style.position = 'absolute'; copy.style.visibility = 'hidden';"
      "  document.body.append(copy);"
      "  const width = (t) => { copy.textContent = t; return copy.getBoundingClientRect().width; };"
      "  const i = f.value.indexOf(at);"
      "  if (i < 0) return null;"
      "  x = r.x + parseFloat(s.borderLeftWidth) + parseFloat(s.paddingLeft) - f.scrollLeft +"
      "      (width(f.value.slice(0, i)) + width(f.value.slice(0, i + at.length))) / 2;"
      "  copy.remove();"
      "}"
      "return [Math.round(x), Math.round(r.y + r.height / 2)]");
  int x = 0, y = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "[%d,%d]", &x, &y), 2) << step.field << " " << step.at << ": " << text;
  return {origin.x + x, origin.y + y};
}

// Gives the page `steps` in `timing`; how many keys they type, by the
// page's count (Shift and Control aside).
int perform(const Window& window, const std::vector<Step>& steps, Timing timing) {
  // Where the clicks land is asked of the page first: it cannot answer while it
  // stands still. A key typed before a click on a word moves the word by a
  // letter, well within it.
  std::vector<std::pair<int, int>> points;
  int typed = 0;
  for (const Step& step : steps) {
    if (step.act == Step::Act::Click) points.push_back(point_of(window, step));
    typed += static_cast<int>(step.keys.size());
  }
  const bool waits = timing != Timing::AtOnce;
  EngineStop engine;
  auto paused_at = std::chrono::steady_clock::now();
  std::chrono::milliseconds lasting{0};
  std::pair<int, int> pointer = points.empty() ? std::pair{0, 0} : points.front();
  auto point = points.begin();
  for (const Step& step : steps) {
    switch (step.act) {
      case Step::Act::Click:
        pointer = *point++;
        if (step.presses == 3) {
          real_triple_click(pointer.first, pointer.second);
        } else if (step.presses == 2) {
          real_double_click(pointer.first, pointer.second);
        } else {
          real_click(pointer.first, pointer.second, false, false);
        }
        break;
      case Step::Act::Keys:
        for (const auto& chord : step.keys) {
          if (waits && &chord != &step.keys.front()) let_pass(step.time);
          real_chord(pointer.first, pointer.second, chord);
        }
        break;
      case Step::Act::Wait:
        if (waits) let_pass(step.time);
        break;
      case Step::Act::Pause:
        if (timing != Timing::Paused) break;
        EXPECT_TRUE(engine.stop()) << "no engine process found";
        paused_at = std::chrono::steady_clock::now();
        lasting = step.time;
        break;
      case Step::Act::Resume:
        if (!engine.stopped()) break;
        // The window takes all that was sent while the page stands still.
        let_pass(std::max<std::chrono::milliseconds>(
            500ms, std::chrono::duration_cast<std::chrono::milliseconds>(paused_at + lasting -
                                                                         std::chrono::steady_clock::now())));
        engine.go_on();
        break;
    }
  }
  return typed;
}

// The page function that tells what a field reads, as JSON.
std::string value_in(const char* field) {
  return std::string("return document.querySelector('") + field + "').value";
}

// What the page shows once it has had the keys: what a page function answers, as JSON.
struct Shows {
  std::string what;
  std::string function;
  std::string value;
};

Shows reads(const char* field, const char* value) { return {field, value_in(field), value}; }

// Gives the page `steps` in `timing` and waits until it has had every key and
// shows what it should; the test fails, with what the page heard printed,
// where it does not. `went`, where given, is the field each key must have
// reached, as the page's log names it.
void gives(const Window& window, const std::vector<Step>& steps, Timing timing, const std::vector<Shows>& shows,
           const char* went = nullptr) {
  page(window, "inputLog.length = 0");
  const int before = input_log::keys_up(window);
  const int all = before + perform(window, steps, timing);
  auto shown = [&] {
    std::string text;
    for (const Shows& one : shows) text += one.what + " " + page(window, one.function) + "; ";
    return text;
  };
  std::string meant;
  for (const Shows& one : shows) meant += one.what + " " + one.value + "; ";
  EXPECT_TRUE(pump_until([&] { return input_log::keys_up(window) >= all && shown() == meant; }, SCRIPT_LIMIT))
      << name_of(timing) << ": " << input_log::keys_up(window) - before << " keys of " << all - before
      << " up; the page shows " << shown() << "meant " << meant << "\nthe keys went to "
      << input_log::keys_went_to(window) << "\n" << input_log::read(window);
  if (went) {
    EXPECT_EQ(input_log::keys_went_to(window), went) << name_of(timing) << "\n" << input_log::read(window);
  }
}

const char* const QUESTION = "#question";
const char* const NOTE = "#note";
const char* const TEXT = "alpha beta gamma";

// The Da Liu Ren page with its question field on screen, holding nothing but
// the log of what it hears.
std::optional<Window> question_page(const char* label) {
  std::optional<Window> opened = open_page(label, "/liuren.html", 1200, 900);
  if (!opened) return opened;
  EXPECT_TRUE(shown_on(*opened, "/liuren.html", nullptr,
                       {"document.getElementById('question')", "document.getElementById('note')"}));
  page(*opened, "document.getElementById('question').scrollIntoView({ block: 'center', behavior: 'instant' })");
  input_log::install(*opened);
  return opened;
}

// The question field holding TEXT and the note nothing, neither focused; a
// person's pause first, so that a click of the last row and one of this row
// make no double click.
void fresh_fields(const Window& window) {
  let_pass(500ms);
  page(window, std::string("document.activeElement?.blur();"
                           "document.getElementById('note').value = '';"
                           "document.getElementById('question').value = '") + TEXT + "'");
}

// The question field clicked at its end, and the caret there.
bool caret_at_end(const Window& window) {
  const Step end = click(QUESTION, "end");
  const auto at = point_of(window, end);
  real_click(at.first, at.second, false, false);
  return pump_until([&] {
    return page(window, "const f = document.activeElement;"
                        "return f?.id === 'question' && f.selectionStart === f.value.length &&"
                        "  f.selectionEnd === f.value.length") == "true";
  }, SCRIPT_LIMIT);
}

// Gives the question field, holding TEXT with the caret at its end, `steps`
// at once and while the page stands still: it must read `meant` after each.
// The clipboard holds something else first where `clipboard_used`, so that
// nothing copied would show.
void from_the_end(const char* label, const std::vector<Step>& steps, const char* meant, bool clipboard_used = false) {
  auto home = use_scratch_home(label);
  std::optional<Window> opened = question_page(label);
  ASSERT_TRUE(opened);
  for (Timing timing : {Timing::AtOnce, Timing::Paused}) {
    fresh_fields(*opened);
    if (clipboard_used) set_clipboard_text("stale");
    ASSERT_TRUE(caret_at_end(*opened)) << name_of(timing);
    gives(*opened, steps, timing, {reads(QUESTION, meant)});
  }
  remove_home(home);
}

// A double click on a word while a key typed before it still waits for the
// page: the page hears one double click, which selects the word, and the key
// after it replaces that word alone.
TEST(InputOrder, AWordDoubleClickedAfterAKeyIsTheWordReplaced) {
  from_the_end("input-order-double",
               {pause(), click(QUESTION, "start"), keys({"z"}), wait(200ms), double_click(QUESTION, "beta"), resume(),
                chords({{"Shift_L", "x"}})},
               "\"zalpha X gamma\"");
}

// Shifted letters typed at the end while the page stands still, then a click
// at the start and more keys: every key arrives, each where the input before
// it left the caret.
TEST(InputOrder, KeysAfterAClickThatFollowsShiftedKeysAllArrive) {
  std::vector<std::vector<const char*>> shifted;
  for (const char* letter : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
    shifted.push_back({"Shift_L", letter});
  from_the_end("input-order-shifted",
               {pause(1500ms), chords(shifted, 60ms), click(QUESTION, "start"), wait(100ms), keys({"x", "y", "z"}),
                resume()},
               "\"xyzalpha beta gammaABCDEFGHIJKL\"");
}

// Select all and copy at the start, then a click at the end and a paste: the
// copy is of the whole text, made before the click, and the paste puts it
// after itself.
TEST(InputOrder, WhatIsCopiedBeforeAClickIsPastedAfterIt) {
  from_the_end("input-order-copy",
               {pause(), click(QUESTION, "start"), chords({{"Control_L", "a"}, {"Control_L", "c"}}), wait(100ms),
                click(QUESTION, "end"), chords({{"Control_L", "v"}}), resume()},
               "\"alpha beta gammaalpha beta gamma\"", true);
}

// A field's text triple-clicked, whole, and then another field clicked: the
// keys after go to the field clicked last, and the text selected keeps.
TEST(InputOrder, KeysAfterATripleClickAndAClickElsewhereGoWhereClickedLast) {
  auto home = use_scratch_home("input-order-triple");
  std::optional<Window> opened = question_page("input-order-triple");
  ASSERT_TRUE(opened);
  const Window& window = *opened;
  const std::vector<Step> steps = {
      pause(), triple_click(QUESTION, "beta"), click(NOTE, "middle"), keys({"o", "k"}), resume(),
  };
  for (Timing timing : {Timing::AtOnce, Timing::Paused}) {
    fresh_fields(window);
    gives(window, steps, timing, {reads(QUESTION, "\"alpha beta gamma\""), reads(NOTE, "\"ok\"")}, "note note");
  }
  remove_home(home);
}

// A year typed into the Four Pillars dial and, right after, a day: the moment
// the dial reads and the page charts is the year and day typed.
TEST(InputOrder, AYearAndADayTypedQuicklyAreTheMomentCharted) {
  auto home = use_scratch_home("input-order-dial");
  std::optional<Window> opened = open_page("input-order-dial", "/bazi.html", 1200, 900);
  ASSERT_TRUE(opened);
  const Window& window = *opened;
  ASSERT_TRUE(pump_until([&] { return page(window, "return document.querySelectorAll('#cells .cell__val').length") == "5"; },
                         LOAD_LIMIT));
  input_log::install(window);
  const char* const year = "#cells .cell[data-key=\"y\"] .cell__val";
  const char* const day = "#cells .cell[data-key=\"d\"] .cell__val";
  // The dial's moment, and whether the page charts it: its pillars are those of that moment.
  const char* const charted =
      "const v = [...document.querySelectorAll('#cells .cell__val')].map((e) => Number(e.value));"
      "const { clockOfCivil } = await import('/shared/calendar.js');"
      "const { paipan, localTzOf } = await import('/bazi/bazi.js');"
      "const when = clockOfCivil(...v);"
      "const meant = paipan(when, 1, localTzOf(when)).pillars.map((p) => p.gan + p.zhi).join(' ');"
      "return `${v[0]}-${v[2]} ${document.getElementById('crownBazi').innerText === meant ? 'charted' : 'not charted'}`";
  // A year that brings no note under the dial, which would move the day cell the click aims at.
  const std::vector<Step> steps = {
      pause(), click(year, "middle"), keys({"1", "9", "8", "7"}, 20ms), wait(50ms), click(day, "middle"),
      keys({"2", "1"}), resume(),
  };
  for (Timing timing : {Timing::AtOnce, Timing::Paused, Timing::Paced}) {
    // From the present, not the moment the last row typed.
    let_pass(500ms);
    page(window, "document.activeElement?.blur(); document.getElementById('nowBtn').click()");
    ASSERT_TRUE(pump_until([&] { return page(window, value_in(year)) != "\"1987\""; }, SCRIPT_LIMIT))
        << name_of(timing);
    gives(window, steps, timing, {{"the dial's year-day", charted, "\"1987-21 charted\""}}, "y y y y d d");
  }
  remove_home(home);
}

}  // namespace
