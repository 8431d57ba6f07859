// The real menu bar above the main window's webview: labels that follow the
// page's script, items that act, and pictures of each submenu for a person to
// look at (kept in the build folder). Runs under xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "main/app_menu.hpp"
#include "../scratch_home.hpp"
#include "url/app_origin.hpp"
#include "main/main_window.hpp"
#include "main/navigation_policy.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/sign_in_return.hpp"
#include "platform/application.hpp"
#include "platform/menu.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "base/script_flag.hpp"

#include "../nav/real_input.hpp"

// Builds one application with the menu bar and main window, then drives it by language reports
// from the page, by choosing items and by key presses, and reads back the bar, the page and the
// open windows. Effects may arrive later through the UI thread's events, so checks on them poll
// with pump_until up to a limit instead of looking once. The fixture holds the application in
// static members and brings the bar back to Simplified before each test; page contents and load
// counts are not reset.
const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;

const Shown SIMPLIFIED = {
    {"文件", {"退出"}},
    {"编辑", {"撤销", "重做", "-", "剪切", "拷贝", "粘贴", "全选"}},
    {"窗口", {"最小化", "缩放", "-", "关闭窗口"}},
    {"更新", {"检查更新…"}},
};
const Shown TRADITIONAL_MENU = {
    {"檔案", {"結束"}},
    {"編輯", {"還原", "重做", "-", "剪下", "拷貝", "貼上", "全選"}},
    {"視窗", {"縮到最小", "縮放", "-", "關閉視窗"}},
    {"更新", {"檢查更新⋯"}},
};

Shown shown(const Window& window) {
  Shown out;
  for (const ShownSubmenu& submenu : shown_menu(window)) out.emplace_back(submenu.label, submenu.items);
  return out;
}

// Finished loads by window label.
std::map<std::string, int>& loads() {
  static std::map<std::string, int> count;
  return count;
}

int& main_loads() { return loads()["main"]; }

void count_loads(Window& window, const WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::LoadFinished) ++loads()[window.label()];
}

// Set-up as the program does it, without the service.
Status menu_and_window(AppHandle app) {
  if (auto error = install_app_menu(app)) return error;
  if (auto error = open_main_window(app)) return error;
  return std::nullopt;
}

class MenuWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = use_scratch_home("menu-window");

    TRADITIONAL = 0;
    AppBuilder builder;
    builder.on_window_event(count_loads)
        .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
        .setup(menu_and_window);
    Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
    ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
    app_ = &keep_until_exit(std::get<App>(std::move(built)));
    ASSERT_FALSE(start_without_loop(*app_));
    // Taken before the wait for the page, whose own language report turns the bar to Traditional.
    first_menu_ = shown(main_window());
    ASSERT_TRUE(pump_until([] { return main_loads() > 0; }, LOAD_LIMIT));
    // The root page says lang="zh-Hant" once it is parsed.
    after_first_report_ = menu_becomes(TRADITIONAL_MENU);
  }

  static void TearDownTestSuite() {
    TRADITIONAL = 0;
    remove_home(data_home_);
  }

  // Each test starts from the Simplified menu.
  void SetUp() override {
    // A build that fails leaves app_ null, and main_window() dereferences it; FAIL here also keeps
    // the test body from running.
    if (!app_) FAIL() << "the application could not be built: a missing window is a failure";
    report("zh-Hans");
    ASSERT_TRUE(menu_becomes(SIMPLIFIED));
  }

  // Looks the window up anew on each call and dereferences the result, so it needs a main window
  // that is still open.
  static Window main_window() { return *get_window(app_->handle(), MAIN_WINDOW_LABEL); }

  // Gives the script's return value as JSON text: a string comes back in its own quotes and an
  // array as [0,3]. A failing script is recorded by EXPECT and its message returned, since ASSERT
  // cannot be used in a function with a result.
  static std::string page(const std::string& body) {
    ScriptResult result = run_page_function(main_window(), body, SCRIPT_LIMIT);
    EXPECT_TRUE(result.ok) << result.value;
    return result.value;
  }

  static bool menu_becomes(const Shown& expected) {
    return pump_until([&] { return shown(main_window()) == expected; }, LOAD_LIMIT);
  }

  // The await holds the script until the shell has answered; the bar may change later still, so
  // callers follow this with menu_becomes. The language is pasted between single quotes and must
  // not contain one.
  static void report(const char* language) {
    page(std::string("await fetch('/__shell/language', { method: 'POST', body: '") + language + "' })");
  }

  // With a submenu open the page's picture comes back a little later than the window's.
  static void page_has_drawn() { EXPECT_TRUE(pump_until([] { return page_in_picture(main_window()); }, LOAD_LIMIT)); }

  static void picture_each_submenu(const std::string& script) {
    // Four is the number of submenus in either script's bar. Each round waits first for the
    // submenu and then for the page behind it, or the picture could be taken with one of them
    // undrawn; script "hans" gives menu-hans-0.png to menu-hans-3.png.
    for (int index = 0; index < 4; ++index) {
      pop_up_submenu(main_window(), index);
      EXPECT_TRUE(pump_until([&] { return submenu_ready(main_window(), index); }, LOAD_LIMIT)) << index;
      page_has_drawn();
      auto png = std::filesystem::path(VESMIRE_SCREENSHOT_DIR) / ("menu-" + script + "-" + std::to_string(index) + ".png");
      EXPECT_TRUE(save_window_picture(main_window(), png.string())) << png;
    }
    pop_up_submenu(main_window(), -1);
  }

  static inline App* app_ = nullptr;
  static inline Shown first_menu_;
  static inline bool after_first_report_ = false;
  static inline std::filesystem::path data_home_;
};

TEST_F(MenuWindow, TheBarFollowsThePageScriptBothWays) {
  EXPECT_EQ(first_menu_, SIMPLIFIED);
  EXPECT_TRUE(after_first_report_);
  picture_each_submenu("hans");

  report("zh-Hant");
  EXPECT_TRUE(menu_becomes(TRADITIONAL_MENU));
  picture_each_submenu("hant");

  report("zh-Hans");
  EXPECT_TRUE(menu_becomes(SIMPLIFIED));
  for (const ShownSubmenu& submenu : shown_menu(main_window())) EXPECT_TRUE(submenu.enabled) << submenu.label;
}

TEST_F(MenuWindow, EditItemsActOnThePage) {
  page(
      "const box = document.createElement('textarea'); box.id = 'box'; box.value = '甲乙丙';"
      "document.body.prepend(box); box.focus();");
  auto value_becomes = [](const std::string& expected) {
    return pump_until([&] { return page("return document.getElementById('box').value") == expected; },
                      SCRIPT_LIMIT);
  };
  // Each choice starts from the state the last one left: the three characters give the selection
  // [0,3], cut empties the field, paste fills it, undo empties it again and redo refills it.
  ASSERT_TRUE(choose_menu_item(main_window(), "全选"));
  EXPECT_TRUE(pump_until([] { return page("const b = document.getElementById('box');"
                                          "return [b.selectionStart, b.selectionEnd]") == "[0,3]"; },
                         SCRIPT_LIMIT));
  ASSERT_TRUE(choose_menu_item(main_window(), "剪切"));
  EXPECT_TRUE(value_becomes("\"\""));
  ASSERT_TRUE(choose_menu_item(main_window(), "粘贴"));
  EXPECT_TRUE(value_becomes("\"甲乙丙\""));
  ASSERT_TRUE(choose_menu_item(main_window(), "撤销"));
  EXPECT_TRUE(value_becomes("\"\""));
  ASSERT_TRUE(choose_menu_item(main_window(), "重做"));
  EXPECT_TRUE(value_becomes("\"甲乙丙\""));
}

TEST_F(MenuWindow, TheUpdateItemReachesTheHandlerByItsIdentifier) {
  std::vector<std::string> ids;
  on_menu_event(app_->handle(), [&ids](const AppHandle&, const MenuEvent& event) { ids.push_back(event.id); });
  ASSERT_TRUE(choose_menu_item(main_window(), "检查更新…"));
  ASSERT_TRUE(choose_menu_item(main_window(), "拷贝"));  // predefined: no event
  // The identifiers are compared without pumping, so the handler has to have run by the time
  // choose_menu_item returns. An event from the copy item would show as a second entry.
  EXPECT_EQ(ids, std::vector<std::string>{"vesmire-check-updates"});
  // The recorder holds a reference to the local ids, so another handler must take its place before
  // ids is gone.
  on_menu_event(app_->handle(), [](const AppHandle& app, const MenuEvent& event) { on_app_menu_event(app, event); });
}

TEST_F(MenuWindow, NoKeyOpensTheBarInsteadOfReachingThePage) {
  page(
      "window.keys = []; addEventListener('keydown', e => keys.push(e.key));"
      "const box = document.getElementById('box') || document.body.appendChild(document.createElement('textarea'));"
      "box.focus();");
  ScreenPoint origin = page_origin(main_window());
  // GTK opens a menu bar on F10, and Alt can move into it, so both must show up as keydown events
  // in the page while each submenu stays shut.
  for (const char* key : {"F10", "Alt_L"}) real_key(origin.x + 200, origin.y + 300, key);
  EXPECT_TRUE(pump_until([] { return page("return keys.join(' ')") == "\"F10 Alt\""; }, SCRIPT_LIMIT))
      << page("return keys");
  for (const ShownSubmenu& submenu : shown_menu(main_window())) EXPECT_FALSE(submenu.open) << submenu.label;
}

TEST_F(MenuWindow, PredefinedItemsShowTheDesktopShortcuts) {
  std::vector<std::vector<std::string>> shortcuts;
  for (const ShownSubmenu& submenu : shown_menu(main_window())) shortcuts.push_back(submenu.shortcuts);
  // One entry per item in the bar's order, with "" for separators and for items without a
  // shortcut.
  const std::vector<std::vector<std::string>> expected = {
      {"Ctrl+Q"},
      {"Ctrl+Z", "Shift+Ctrl+Z", "", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"},
      {"", "", "", "Ctrl+W"},
      {""},
  };
  EXPECT_EQ(shortcuts, expected);
  pop_up_submenu(main_window(), 1);
  EXPECT_TRUE(pump_until([] { return submenu_ready(main_window(), 1); }, LOAD_LIMIT));
  page_has_drawn();
  auto png = std::filesystem::path(VESMIRE_SCREENSHOT_DIR) / "menu-edit-shortcuts.png";
  EXPECT_TRUE(save_window_picture(main_window(), png.string())) << png;
  pop_up_submenu(main_window(), -1);
}

// The editing keys reach the page's field first; undo and redo, which WebKitGTK
// leaves to the window, come back to it through the menu's items.
TEST_F(MenuWindow, TheEditingKeysStillWorkInThePageFields) {
  // The field covers 400 by 200 pixels from the page's corner, on top of the rest, so the point
  // 100,100 used for the chords is within it. The listener writes modifiers first, as in
  // Shift+Ctrl+Z.
  page(
      "window.chords = []; const box = document.createElement('textarea'); box.id = 'keysbox';"
      "box.value = '甲乙丙'; box.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:200px;z-index:99';"
      "box.addEventListener('keydown', (e) => chords.push((e.shiftKey ? 'Shift+' : '') + (e.ctrlKey ? 'Ctrl+' : '') + e.key));"
      "document.body.append(box); box.focus(); box.setSelectionRange(3, 3);");
  ScreenPoint origin = page_origin(main_window());
  auto chord = [&](std::vector<const char*> names) { real_chord(origin.x + 100, origin.y + 100, names); };
  auto value_becomes = [](const std::string& expected) {
    return pump_until([&] { return page("return document.getElementById('keysbox').value") == expected; },
                      SCRIPT_LIMIT);
  };
  struct Step {
    std::vector<const char*> keys;
    const char* value;  // the field's value after the keys, as JSON
  };
  // Copy keeps the selection, so cut empties the field, and two pastes then make six characters.
  // Undo removes the second paste and redo returns it. The typed b is an undo step of its own, so
  // two undos take away b and then that paste, and two redos bring back the paste and then b.
  const std::vector<Step> steps = {
      {{"Control_L", "a"}, "\"甲乙丙\""},
      {{"Control_L", "c"}, "\"甲乙丙\""},
      {{"Control_L", "x"}, "\"\""},
      {{"Control_L", "v"}, "\"甲乙丙\""},
      {{"Control_L", "v"}, "\"甲乙丙甲乙丙\""},
      {{"Control_L", "z"}, "\"甲乙丙\""},
      {{"Control_L", "Shift_L", "z"}, "\"甲乙丙甲乙丙\""},
      {{"b"}, "\"甲乙丙甲乙丙b\""},
      {{"Control_L", "z"}, "\"甲乙丙甲乙丙\""},
      {{"Control_L", "z"}, "\"甲乙丙\""},
      {{"Control_L", "Shift_L", "z"}, "\"甲乙丙甲乙丙\""},
      {{"Control_L", "Shift_L", "z"}, "\"甲乙丙甲乙丙b\""},
  };
  for (const Step& step : steps) {
    chord(step.keys);
    // Select all and copy leave the value as it was, so their wait is met at once; the chord list
    // read after the loop shows that their keys arrived too. The pointer difference gives the
    // step's index.
    EXPECT_TRUE(value_becomes(step.value)) << "step " << (&step - steps.data()) << ": "
                                           << page("return [document.getElementById('keysbox').value, chords]");
  }
  // Drops the presses of the modifiers themselves, which end in Control or Shift, and keeps
  // Shift+Ctrl+Z, which ends in Z.
  EXPECT_EQ(page("return chords.filter((k) => !/(Control|Shift)$/.test(k)).join(' ')"),
            "\"Ctrl+a Ctrl+c Ctrl+x Ctrl+v Ctrl+v Ctrl+z Shift+Ctrl+Z b Ctrl+z Ctrl+z Shift+Ctrl+Z Shift+Ctrl+Z\"");
  // Select all acted on the field, not on the whole page.
  EXPECT_EQ(page("return getSelection().toString()"), "\"\"");
  // The page has the first say: a key it takes is not undone behind its back.
  page("document.getElementById('keysbox').addEventListener('keydown', (e) => e.preventDefault())");
  chord({"Control_L", "z"});
  ASSERT_TRUE(pump_until([] { return page("return chords.filter((k) => k === 'Ctrl+z').length") == "3"; }, SCRIPT_LIMIT));
  // Keys reach the page one after another, each once the window has done with
  // the one before: when a lone Shift arrives, an undo that Ctrl+Z set off has
  // already been sent ahead of it.
  chord({"Shift_L"});
  ASSERT_TRUE(pump_until([] { return page("return chords.at(-1)") == "\"Shift+Shift\""; }, SCRIPT_LIMIT));
  EXPECT_EQ(page("return document.getElementById('keysbox').value"), "\"甲乙丙甲乙丙b\"");
  page("document.getElementById('keysbox').remove()");
}

TEST_F(MenuWindow, CtrlWClosesTheWindowItIsPressedIn) {
  Result<Window> second = WebviewWindowBuilder(app_->handle(), "second", APP_ORIGIN + "/").inner_size(600, 400).build();
  ASSERT_FALSE(error_of(second)) << error_of(second)->message;
  ASSERT_TRUE(pump_until([] { return loads()["second"] > 0; }, LOAD_LIMIT));
  ScreenPoint origin = page_origin(std::get<Window>(second));
  real_chord(origin.x + 50, origin.y + 50, {"Control_L", "w"});
  // get_window turns empty once the window has closed. The main window must stay, which shows that
  // the shortcut acts on one window and not on the application.
  EXPECT_TRUE(pump_until([&] { return !get_window(app_->handle(), "second"); }, LOAD_LIMIT));
  EXPECT_TRUE(get_window(app_->handle(), MAIN_WINDOW_LABEL));
}

// Last: the window goes.
TEST_F(MenuWindow, CloseWindowClosesItAndALateSignInReturnDoesNothing) {
  ASSERT_TRUE(choose_menu_item(main_window(), "关闭窗口"));
  EXPECT_TRUE(pump_until([] { return !get_window(app_->handle(), MAIN_WINDOW_LABEL); }, LOAD_LIMIT));
  AppHandle app = app_->handle();
  // Joining before the next thread starts fixes the order of the two hand-offs. It is done without
  // pumping, so neither call may wait for the UI thread.
  std::thread([app] { reload_main_with_auth(app, "ok"); }).join();
  // The return is handed to the UI thread; a hand-off queued after it runs after it.
  bool behind = false;
  std::thread([app, &behind] { app.run_on_main_thread([&behind] { behind = true; }); }).join();
  ASSERT_TRUE(pump_until([&] { return behind; }, LOAD_LIMIT));
  EXPECT_FALSE(get_window(app_->handle(), MAIN_WINDOW_LABEL));
}

}  // namespace

TEST_F(MenuWindow, ThePageKeepsItsFullInnerSizeBelowTheBar) {
  // A bar that took its height from the webview would leave innerHeight below 820.
  EXPECT_EQ(page("return [innerWidth, innerHeight]"), "[1200,820]");
}

// After every other: Ctrl+Q closes every window, wherever it is pressed.
TEST_F(MenuWindow, CtrlQQuits) {
  // Two windows, with the keys pressed in "two" alone, so that the closing of "one" shows Ctrl+Q
  // reaching beyond the window it was pressed in.
  for (const char* label : {"one", "two"}) {
    Result<Window> built = WebviewWindowBuilder(app_->handle(), label, APP_ORIGIN + "/").inner_size(600, 400).build();
    ASSERT_FALSE(error_of(built)) << error_of(built)->message;
  }
  ASSERT_TRUE(pump_until([] { return loads()["one"] > 0 && loads()["two"] > 0; }, LOAD_LIMIT));
  ScreenPoint origin = page_origin(*get_window(app_->handle(), "two"));
  real_chord(origin.x + 50, origin.y + 50, {"Control_L", "q"});
  EXPECT_TRUE(pump_until([&] { return !get_window(app_->handle(), "one") && !get_window(app_->handle(), "two"); },
                         LOAD_LIMIT));
}
