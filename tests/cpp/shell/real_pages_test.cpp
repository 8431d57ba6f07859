// The built-in pages themselves in a real WebKitGTK window, served from the
// program's own file table: they boot under the shell's rules in this engine,
// not only in the browser the page tests use. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/app_context.hpp"
#include "../scratch_home.hpp"
#include "url/app_origin.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"

const vesmire::FileTable& web_file_table();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

int& loads() {
  static int count = 0;
  return count;
}

void count_loads(Window&, const WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::LoadFinished) ++loads();
}

class RealPages : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = use_scratch_home("real-pages");
    AppBuilder builder;
    builder.on_window_event(count_loads)
        .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
    Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(web_file_table())));
    ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
    app_ = &keep_until_exit(std::get<App>(std::move(built)));
    ASSERT_FALSE(start_without_loop(*app_));
  }

  static void TearDownTestSuite() {
    remove_home(data_home_);
  }

  void SetUp() override {
    if (!app_) FAIL() << "the application could not be built: a missing window is a failure";
  }

  static Window open(const std::string& label, const std::string& path) {
    int before = loads();
    Result<Window> built =
        WebviewWindowBuilder(app_->handle(), label, APP_ORIGIN + path).inner_size(1200, 820).build();
    EXPECT_FALSE(error_of(built)) << error_of(built)->message;
    EXPECT_TRUE(pump_until([&] { return loads() > before; }, LOAD_LIMIT)) << path << " did not finish loading";
    return std::get<Window>(built);
  }

  static std::string page(const Window& window, const std::string& body) {
    ScriptResult result = run_page_function(window, body, SCRIPT_LIMIT);
    EXPECT_TRUE(result.ok) << result.value;
    return result.value;
  }

  static inline App* app_ = nullptr;
  static inline std::filesystem::path data_home_;
};

TEST_F(RealPages, TheFourPillarsPageChartsTheMomentAndSwitchesScript) {
  Window window = open("bazi", "/bazi.html");
  // The head script set the accent before the style sheets; the controller
  // charted the present moment into the crown.
  EXPECT_EQ(page(window, "return document.documentElement.dataset.accent"), "\"huo\"");
  EXPECT_TRUE(pump_until([&] {
    return page(window, "return /^\\S{2}( \\S{2}){3}$/.test(document.getElementById('crownBazi').textContent.trim())") == "true";
  }, LOAD_LIMIT))
      << page(window, "return document.getElementById('crownBazi').textContent");
  auto png = std::filesystem::path(VESMIRE_SCREENSHOT_DIR) / "real-bazi.png";
  // Two animation frames, then the window drawn with them, before the picture.
  page(window, "await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  EXPECT_TRUE(drawn_anew(window, LOAD_LIMIT));
  EXPECT_TRUE(save_window_picture(window, png.string())) << png;

  // The Traditional dictionary loads on demand and the painter converts the page.
  page(window, "document.querySelector('.language-picker').click()");
  EXPECT_TRUE(pump_until([&] { return page(window, "return document.documentElement.lang") == "\"zh-Hant\""; }, LOAD_LIMIT));
}

// A page's requests read their answer piece by piece, so that only a stall
// ends them: this engine hands the shell's answer to that reader whole.
TEST_F(RealPages, ARequestOfThePageReadsTheShellsAnswerWholeThroughItsTimeLimit) {
  Window window = open("fetch-text", "/");
  EXPECT_EQ(page(window,
                 "const { fetchText } = await import('/shared/time-limit.js');"
                 "const { res, text } = await fetchText(window, '/shared/zhouyi-xiajing.js', {});"
                 "const whole = await (await fetch('/shared/zhouyi-xiajing.js')).text();"
                 "return [res.status, text.length > 20000, text === whole]"),
            "[200,true,true]");
}

// The text of each sheet of a PDF, as poppler's pdftotext reads it.
std::vector<std::string> sheet_texts(const std::filesystem::path& pdf) {
  std::vector<std::string> sheets(1);
  std::string command = "pdftotext -q '" + pdf.string() + "' -";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return {};
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), out)) > 0;)
    for (char c : std::string_view(buffer.data(), got)) {
      if (c == '\f') sheets.emplace_back();
      else sheets.back() += c;
    }
  if (pclose(out) != 0) return {};
  if (sheets.back().empty()) sheets.pop_back();
  return sheets;
}

// A Zi Wei chart printed to a file from the window, on A4 with GTK's margins,
// as WebKitGTK lays it out for paper: the whole board on the first sheet.
TEST_F(RealPages, AZiWeiChartPrintsItsWholeBoardOnTheFirstSheet) {
  int before = loads();
  Result<Window> built =
      WebviewWindowBuilder(app_->handle(), "ziwei-print",
                           APP_ORIGIN + "/ziwei.html?time=1990-05-12T08%3A30&sex=m&leap=split&zi=next")
          .inner_size(1200, 820)
          .on_page_dialog([](const PageDialog&) {
            return MessageDialog{.title = "Vesmire", .text = "", .accept_label = "打印", .decline_label = "取消"};
          })
          .build();
  ASSERT_FALSE(error_of(built)) << error_of(built)->message;
  Window window = std::get<Window>(built);
  ASSERT_TRUE(pump_until([&] { return loads() > before; }, LOAD_LIMIT));
  ASSERT_TRUE(pump_until([&] { return page(window, "return document.querySelectorAll('#chart .palace').length") == "12"; },
                         LOAD_LIMIT));
  // What only the board writes and the PDF's text keeps whole (cairo writes
  // some CJK glyphs as radicals, or leaves them out): each palace's decade,
  // and the centre's clock.
  auto marks = nlohmann::json::parse(page(window,
      "return [...document.querySelectorAll('#chart .palace-bottom small')].map((e) => e.textContent.split(' · ').pop())"
      ".concat(document.querySelector('#centerContent').textContent.match(/\\d\\d:\\d\\d/)[0])"));
  ASSERT_EQ(marks.size(), 13u);

  // The centre's text as the sheet is laid out: no rim round its glyphs.
  page(window, "window.printedRims = null; matchMedia('print').addEventListener('change', (e) => {"
               " if (e.matches && !window.printedRims) window.printedRims = [...new Set([...document.querySelectorAll('#chartCenter *')]"
               ".map((el) => { const s = getComputedStyle(el); return `${s.webkitTextStrokeWidth} ${s.textShadow}`; }))] })");
  window.eval("setTimeout(() => print())");
  ASSERT_TRUE(pump_until([] { return shown_print_dialog().has_value(); }, LOAD_LIMIT)) << "no print dialog";
  const auto pdf = data_home_ / "ziwei.pdf";
  ASSERT_TRUE(choose_print_to_file(pdf.string(), "iso_a4"));
  ASSERT_TRUE(click_dialog_button("打印"));
  auto whole = [&] {
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().find("%%EOF") != std::string::npos;
  };
  ASSERT_TRUE(pump_until(whole, LOAD_LIMIT)) << "nothing printed";
  // A copy beside the pictures, for a person to look at.
  std::filesystem::copy_file(pdf, std::filesystem::path(VESMIRE_SCREENSHOT_DIR) / "real-ziwei-print.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(page(window, "return window.printedRims"), "[\"0px none\"]");
  std::vector<std::string> sheets = sheet_texts(pdf);
  ASSERT_FALSE(sheets.empty()) << "pdftotext could not read " << pdf;
  for (const auto& mark : marks) {
    const std::string text = mark.get<std::string>();
    EXPECT_NE(sheets.front().find(text), std::string::npos) << text << " is not on the first of " << sheets.size() << " sheets";
  }
}

// Where the page is composited in software every change of an idle page is a
// composite of the whole window: the slow motions change the picture at most
// 36 times a minute together, on their own layers; the texture is painted
// with the ground (no layer blends over the window), and nothing moves while
// the window is minimised.
TEST_F(RealPages, TheIdleMotionsStepOnTheirOwnLayersAndStopWhileMinimised) {
  Window portal = open("idle-portal", "/");
  Window plum = open("idle-meihua", "/meihua.html");
  Window window = open("idle", "/bazi.html");
  EXPECT_EQ(page(window, "return getComputedStyle(document.querySelector('.grain')).display"), "\"none\"");
  EXPECT_EQ(page(window, "const s = getComputedStyle(document.body);"
                         " return [s.backgroundBlendMode, s.backgroundImage.includes('/shared/paper.png')]"),
            "[\"normal\",true]");

  const std::string state =
      "return [document.visibilityState, document.documentElement.classList.contains('is-hidden'),"
      " document.getAnimations().filter((a) => a.playState === 'running').length > 0]";
  // The page's modules start some of the motions, and may run after the load is reported.
  EXPECT_TRUE(pump_until([&] { return page(window, state) == "[\"visible\",false,true]"; }, LOAD_LIMIT)) << page(window, state);
  set_minimised(window, true);
  EXPECT_TRUE(pump_until([&] { return page(window, state) == "[\"hidden\",true,false]"; }, LOAD_LIMIT)) << page(window, state);
  set_minimised(window, false);
  EXPECT_TRUE(pump_until([&] { return page(window, state) == "[\"visible\",false,true]"; }, LOAD_LIMIT)) << page(window, state);
  auto png = std::filesystem::path(VESMIRE_SCREENSHOT_DIR) / "real-bazi-restored.png";
  page(window, "await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))");
  EXPECT_TRUE(drawn_anew(window, LOAD_LIMIT));
  EXPECT_TRUE(save_window_picture(window, png.string())) << png;

  // Last, as it takes the animations out of the style sheets' hands: each
  // endless animation is stepped through one cycle at 25 ms; a change of
  // its computed transform, the wrap included, counts once a cycle.
  const std::string changes_a_minute = R"js(
    let perMinute = 0;
    const layers = [];
    for (const a of document.getAnimations()) {
      const { duration, iterations } = a.effect.getComputedTiming();
      if (iterations !== Infinity) continue;
      const style = getComputedStyle(a.effect.target, a.effect.pseudoElement), was = a.currentTime;
      layers.push(style.willChange);
      a.pause();
      const seen = [];
      for (let t = 0; t < duration; t += 25) {
        a.currentTime = t;
        seen.push(style.transform);
      }
      a.currentTime = was;
      a.play();
      const changes = seen.filter((v, i) => v !== seen[(i + 1) % seen.length]).length;
      perMinute += changes * 60000 / duration;
    }
    return [layers.length > 0 && layers.every((w) => w === 'transform'), perMinute <= 36, Math.round(perMinute)])js";
  for (Window* shown : {&portal, &plum, &window}) {
    std::string counted = page(*shown, changes_a_minute);
    EXPECT_EQ(counted.substr(0, counted.rfind(',')), "[true,true") << shown->url() << ": " << counted;
  }
}

}  // namespace
