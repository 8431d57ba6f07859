// A save pressed in a tool page of the program's window waits for its write
// turn, and then the page goes away at once (a reload, a link, the program
// closed) or a second save is pressed: each save is kept, once, and told by
// its own message. Another window of the same engine holds the turn for as
// long as a test needs; where the program closes (its window closed, 退出
// in its menu, or a signal that ends it), its one window waits
// because the page's copy of the storage shows fewer writes than the turns
// counted. Runs under xvfb-run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "../group_processes.hpp"
#include "probe/hang_limit.hpp"
#include "../own_mounts.hpp"
#include "../scratch_home.hpp"
#include "main/app_menu.hpp"
#include "main/shell_dialogs.hpp"
#include "probe/chooser_probe.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/menu_probe.hpp"
#include "proxy/shell_window.hpp"
#include "write_counts.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using shell_window::loads;
using shell_window::page;
namespace fs = std::filesystem;

namespace {

// A tool that keeps records: its page, what shows it ready, the store and
// the field that names a record, page script that opens its form on
// something to save, the form's name field and save button, and where the
// page says that a save was made.
struct Tool {
  const char* label;
  const char* path;
  const char* ready;
  const char* key;
  const char* field;
  const char* open;
  const char* name;
  const char* save;
  const char* told;
  const char* says;
};

const Tool TOOLS[] = {
    {"SixLines", "/liuyao.html", "#manualLines .manual-row", "liuyao.records.v1", "question",
     "[7, 8, 9, 6, 6, 7].forEach((v, i) => document.getElementById(`choice${i}-${v}`).click());"
     "document.getElementById('saveOpen').click();",
     "#saveQuestion", "#save", "#chartMessage", "卦例已保存。"},
    {"FourPillars", "/bazi.html", "#grid .zi", "bazi.charts.v1", "name",
     "document.getElementById('newSavedChart').click();", "#savedName", "#saveChart", "#savedMessage",
     "命盘已保存。"},
};

// The tool's page in the program's window, set up as the program sets it up.
std::optional<Window> open_tool(const Tool& t) {
  std::string failure;
  AppBuilder builder;
  builder.plugin(Plugin::Dialogs);
  std::optional<Window> window = shell_window::open(std::move(builder), ClientSettings{}, t.path, failure);
  EXPECT_TRUE(window) << failure;
  return window;
}

std::string js(const std::string& text) { return nlohmann::json(text).dump(); }

// Page script: how many records of the tool's store the page's copy holds named `name`.
std::string count_of(const Tool& t, const std::string& name) {
  return "JSON.parse(localStorage.getItem(" + js(t.key) + ") ?? '[]').filter((r) => r?.[" + js(t.field) +
         "] === " + js(name) + ").length";
}

std::string named(const Tool& t, const std::string& name) { return "return " + count_of(t, name); }

// Page script: types `name` into the tool's open form and presses its save button, as a user does.
std::string pressing_save(const Tool& t, const std::string& name) {
  return "document.querySelector(" + js(t.name) + ").value = " + js(name) + ";"
         "document.querySelector(" + js(t.save) + ").click(); return 1";
}

// Page script: a turn of this page that ends after every turn it asked for before.
const char* const TURN_AFTER = "const { inTurn } = await import('/shared/write-turns.js');"
                               "await inTurn(window, localStorage, () => null); return 1";

// The tool's page, ready, with its form open; its turns have reached the
// turns' database (a turn whose open had not answered would run at once).
void make_ready(const Window& window, const Tool& t) {
  ASSERT_TRUE(pump_until([&] { return page(window, "return Boolean(document.querySelector(" + js(t.ready) + "))") == "true"; },
                         LOAD_LIMIT))
      << t.path << " did not get ready";
  ASSERT_EQ(page(window, "const { inTurn, WRITES_KEY } = await import('/shared/write-turns.js');"
                         "const count = () => Number(localStorage.getItem(WRITES_KEY) ?? 0);"
                         "for (;;) {"
                         "  const before = count();"
                         "  await inTurn(window, localStorage, () => null);"
                         "  if (count() > before) break;"
                         "  await new Promise((ok) => { setTimeout(ok, 25); });"
                         "}" +
                             std::string(t.open) + "return 1"),
            "1");
}

// A window of the same engine that holds the pages' write turn until its
// `testLetGo()`: a read-write transaction over the turns' count, kept open
// by one look after another.
Window holding_the_turn(const Window& beside) {
  Result<Window> built = WebviewWindowBuilder(beside.app(), "holder", APP_ORIGIN + "/shuoming.html")
                             .inner_size(600, 400)
                             .use_https_scheme(true)
                             .build();
  EXPECT_FALSE(error_of(built));
  Window holder = std::get<Window>(std::move(built));
  // Until the page loads, the window shows an empty document of no origin.
  EXPECT_TRUE(pump_until([&] {
    return run_page_function(holder, "return location.pathname + ' ' + document.readyState", SCRIPT_LIMIT).value ==
           "\"/shuoming.html complete\"";
  }, LOAD_LIMIT)) << "the holder did not load";
  EXPECT_EQ(page(holder, "await new Promise((held, failed) => {"
                         "  const req = indexedDB.open('vesmire-writes', 1);"
                         "  req.onupgradeneeded = () => req.result.createObjectStore('count');"
                         "  req.onerror = () => failed(String(req.error));"
                         "  req.onsuccess = () => {"
                         "    const counts = req.result.transaction('count', 'readwrite').objectStore('count');"
                         "    let holding = true;"
                         "    window.testLetGo = () => { holding = false; };"
                         "    const look = () => { counts.get('writes').onsuccess = () => { held(); if (holding) look(); }; };"
                         "    look();"
                         "  };"
                         "}); return 1"),
            "1");
  return holder;
}

// The window goes as `go` (page script) takes it, and the next page loads.
// A page that asks before it is left (the six lines do, while the cast
// shown is not saved) is left as a user answers; `asked` tells whether it did.
void leave_by(const Window& window, const std::string& go, bool* asked = nullptr) {
  const int before = loads;
  window.eval(go);
  ASSERT_TRUE(pump_until([&] {
    if (auto shown = shown_message_dialog(); shown && shown->text == "要离开这一页吗？还没保存的内容会丢失。") {
      if (asked) *asked = true;
      click_dialog_button("离开此页");
    }
    return loads > before;
  }, LOAD_LIMIT)) << "the page was not left";
}

class SavesLeft : public testing::TestWithParam<const Tool*> {
 protected:
  void SetUp() override {
    home_ = use_scratch_home(std::string("saves-left-") + GetParam()->label);
    window_ = open_tool(*GetParam());
    ASSERT_TRUE(window_);
    make_ready(*window_, *GetParam());
    if (HasFatalFailure()) return;
    holder_ = holding_the_turn(*window_);
  }
  void TearDown() override { remove_home(home_); }

  const Window& main() const { return *window_; }
  const Window& holder() const { return *holder_; }

  fs::path home_;
  std::optional<Window> window_;
  std::optional<Window> holder_;
};

// Mended fault: a save whose turn had not come when its page was reloaded
// waited for the page to show again, which a reloaded page never does.
TEST_P(SavesLeft, ASavePressedJustBeforeAReloadIsKeptOnce) {
  const Tool& t = *GetParam();
  ASSERT_EQ(page(main(), pressing_save(t, "临走")), "1");
  ASSERT_EQ(page(main(), named(t, "临走")), "0") << "the save did not wait for its turn";
  bool asked = false;
  leave_by(main(), "location.reload()", &asked);
  EXPECT_FALSE(asked) << "the page asked as if the save pressed were lost";
  EXPECT_EQ(page(main(), named(t, "临走")), "1") << "the page reloaded";
  ASSERT_EQ(page(holder(), "window.testLetGo(); return 1"), "1");
  ASSERT_EQ(page(main(), TURN_AFTER), "1");
  EXPECT_EQ(page(main(), named(t, "临走")), "1") << "once the turn was let go";
}

// Mended fault: the same, for a page left by a link and come back to: the
// save was made only as the page showed again, after the next page.
TEST_P(SavesLeft, ASavePressedJustBeforeALinkIsKeptOnceAndBackWritesItNoMore) {
  const Tool& t = *GetParam();
  ASSERT_EQ(page(main(), "addEventListener('pageshow', (e) => { window.fromCache = e.persisted; }); return 1"), "1");
  ASSERT_EQ(page(main(), pressing_save(t, "临走")), "1");
  ASSERT_EQ(page(main(), named(t, "临走")), "0") << "the save did not wait for its turn";
  bool asked = false;
  leave_by(main(), "const a = document.createElement('a'); a.href = '/shuoming.html'; document.body.append(a); a.click()",
           &asked);
  EXPECT_FALSE(asked) << "the page asked as if the save pressed were lost";
  ASSERT_EQ(page(main(), "return location.pathname"), "\"/shuoming.html\"");
  EXPECT_EQ(page(main(), named(t, "临走")), "1") << "the next page";

  leave_by(main(), "history.back()");
  EXPECT_EQ(page(main(), "return window.fromCache"), "true") << "the engine did not keep the page";
  ASSERT_EQ(page(holder(), "window.testLetGo(); return 1"), "1");
  ASSERT_EQ(page(main(), TURN_AFTER), "1");
  EXPECT_EQ(page(main(), named(t, "临走")), "1") << "back on the page left";
}

// Mended fault: a second save pressed while the first waited was dropped,
// and the first one's message read as confirming it.
TEST_P(SavesLeft, ASecondSavePressedWhileTheFirstWaitsIsKeptAndEachIsTold) {
  const Tool& t = *GetParam();
  // Each time the page says a save was made, what the store holds then.
  ASSERT_EQ(page(main(), "window.testTold = [];"
                         "const at = document.querySelector(" + js(t.told) + ");"
                         "new MutationObserver(() => {"
                         "  if (at.hidden || at.textContent !== " + js(t.says) + ") return;"
                         "  const list = JSON.parse(localStorage.getItem(" + js(t.key) + ") ?? '[]');"
                         "  window.testTold.push(list.map((r) => r[" + js(t.field) + "]).sort());"
                         "}).observe(at, { subtree: true, childList: true, characterData: true, attributes: true });"
                         "return 1"),
            "1");
  ASSERT_EQ(page(main(), pressing_save(t, "甲")), "1");
  ASSERT_EQ(page(main(), pressing_save(t, "乙")), "1");
  ASSERT_EQ(page(main(), "return [" + count_of(t, "甲") + ", " + count_of(t, "乙") + "]"), "[0,0]")
      << "the saves did not wait for their turn";
  ASSERT_EQ(page(holder(), "window.testLetGo(); return 1"), "1");
  ASSERT_EQ(page(main(), TURN_AFTER), "1");
  EXPECT_EQ(page(main(), "return window.testTold"), R"([["甲"],["乙","甲"]])");
  EXPECT_EQ(page(main(), "return [" + count_of(t, "甲") + ", " + count_of(t, "乙") + "]"), "[1,1]");
}

INSTANTIATE_TEST_SUITE_P(EachTool, SavesLeft, testing::Values(&TOOLS[0], &TOOLS[1]),
                         [](const testing::TestParamInfo<const Tool*>& info) { return std::string(info.param->label); });

// The program closed: each run is a child copy of this test on one home of
// the test's own, so that the second is a new start of the engine.
constexpr const char* PHASE = "SAVES_LEFT_PHASE";
constexpr const char* TOOL = "SAVES_LEFT_TOOL";
// "menu" when the program is ended through its menu's 退出, "SIGTERM",
// "SIGHUP" or "SIGINT" when it is sent that signal, "SIGTERM to all" or
// "SIGHUP to all" when its engine's processes get it too, as from a session
// that ends or a terminal that closes, else as a window manager closes its
// window.
constexpr const char* ENDED_BY = "SAVES_LEFT_ENDED_BY";
// Set: the kind of dialog (Waiting) open over the window, after the save was
// pressed, as the program ends.
constexpr const char* DIALOG = "SAVES_LEFT_DIALOG";

enum class Waiting { Alert, Confirm, Prompt, PrintDialog, FileChooser, ShellNotice };
const char* const WAITING_NAMES[] = {"Alert", "Confirm", "Prompt", "PrintDialog", "FileChooser", "ShellNotice"};

// Opens the dialog over the window, as its page or the shell does.
void open_dialog(const Window& window, const std::string& kind) {
  if (kind == "Alert") window.eval("setTimeout(() => alert('还在吗？'))");
  if (kind == "Confirm") window.eval("setTimeout(() => confirm('留下吗？'))");
  if (kind == "Prompt") window.eval("setTimeout(() => prompt('名字？', '甲子'))");
  if (kind == "PrintDialog") window.eval("setTimeout(() => print())");
  if (kind == "FileChooser")
    window.eval("const a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['x']));"
                "a.download = 'x.txt'; document.body.append(a); a.click(); a.remove();");
  if (kind == "ShellNotice") show_message(window.app(), page_ended_notice(true));
  ASSERT_TRUE(pump_until([] { return shown_message_dialog() || shown_file_chooser() || shown_print_dialog(); }, LOAD_LIMIT))
      << "no " << kind << " shown";
}

const Tool& phase_tool() {
  const std::string label = std::getenv(TOOL);
  for (const Tool& t : TOOLS)
    if (label == t.label) return t;
  return TOOLS[0];
}

TEST(SavesLeftPhase, SaveThenClose) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside the SavesLeftAsTheWindowCloses tests";
  const Tool& t = phase_tool();
  const std::string by = std::getenv(ENDED_BY);
  const bool to_all = by.ends_with(" to all");
  const char* dialog = std::getenv(DIALOG);
  if (to_all || dialog) {
    // A group of its own, which the engine's processes join, as the
    // program's start-up holds the signals before the engine starts them.
    ASSERT_EQ(setpgid(0, 0), 0);
    hold_ending_signals();
  }
  std::optional<Window> window = open_tool(t);
  ASSERT_TRUE(window);
  make_ready(*window, t);
  // The turns counted writes that this page's copy does not show: a turn
  // waits for it to catch up (seconds) before it writes.
  ASSERT_EQ(page(*window, database_counts("1000000") + "return 1"), "1");
  ASSERT_EQ(page(*window, pressing_save(t, "临走")), "1");
  ASSERT_EQ(page(*window, named(t, "临走")), "0") << "the save did not wait for its turn";
  if (dialog) {
    open_dialog(*window, dialog);
    if (HasFatalFailure()) return;
  }
  const bool by_menu = by == "menu";
  if (by_menu) {
    // The program's menu, as its set-up gives it.
    ASSERT_FALSE(install_app_menu(window->app()));
    ASSERT_TRUE(pump_until([&] { return !shown_menu(*window).empty(); }, LOAD_LIMIT)) << "the window has no menu";
  }
  EXPECT_TRUE(loop_ends_after(
      [&] {
        if (by_menu)
          EXPECT_TRUE(choose_menu_item(*window, "退出"));
        else if (by.starts_with("SIG"))
          // As a session that ends or a terminal that closes sends it; the
          // signal's default action would end this process at once.
          kill(to_all ? 0 : getpid(),
               by.starts_with("SIGTERM") ? SIGTERM : by.starts_with("SIGHUP") ? SIGHUP : SIGINT);
        else
          close_as_window_manager(*window);
      },
      LOAD_LIMIT))
      << "the program did not end";
}

TEST(SavesLeftPhase, StartAgain) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside the SavesLeftAsTheWindowCloses tests";
  const Tool& t = phase_tool();
  std::optional<Window> window = open_tool(t);
  ASSERT_TRUE(window);
  EXPECT_EQ(page(*window, named(t, "临走")), "1");
  ASSERT_EQ(page(*window, TURN_AFTER), "1");
  EXPECT_EQ(page(*window, named(t, "临走")), "1") << "after a turn";
}

// Both phases, the program ended `by` the window manager, its menu or a
// signal, on a home of the test's own; the first ends with code 0. With a
// `dialog` open as it ends, the first runs in a group of its own, which
// nothing outlives.
void save_then_end_then_start(const Tool& t, const std::string& by, const char* dialog = nullptr) {
  const fs::path home = fresh_folder(std::string("saves-left-closed-") + t.label + "-" + by + (dialog ? "-" : "") +
                                     (dialog ? dialog : ""));
  const std::string self = fs::read_symlink("/proc/self/exe");
  std::vector<std::string> env = {std::string(PHASE) + "=1", std::string(TOOL) + "=" + t.label,
                                  std::string(ENDED_BY) + "=" + by,
                                  "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CACHE_HOME=" + (home / "cache").string(), "MESA_SHADER_CACHE_DISABLE=true"};
  if (dialog) env.push_back(std::string(DIALOG) + "=" + dialog);
  for (const char* phase : {"SavesLeftPhase.SaveThenClose", "SavesLeftPhase.StartAgain"}) {
    pid_t pid = -1;
    const int status = own_mounts::run_waiting({self, std::string("--gtest_filter=") + phase}, env, &pid);
    ASSERT_NE(status, -1) << phase << " did not start";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << phase << " ended with wait status " << status;
    if (!dialog || phase != std::string("SavesLeftPhase.SaveThenClose")) continue;
    // The engine's processes end a moment after the program.
    std::vector<std::string> left;
    wait_until([&] { return (left = group_processes::running_in_group(pid)).empty(); }, LOAD_LIMIT, 50ms);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    if (!left.empty()) kill(-pid, SIGKILL);
  }
  remove_home(home);
}

class SavesLeftAsTheWindowCloses : public testing::TestWithParam<const Tool*> {};

// The save is made as the page goes with the program, and is there once it starts again.
TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeTheProgramClosesIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "window-manager");
}

TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeQuitInTheMenuIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "menu");
}

TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeSigtermIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "SIGTERM");
}

TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeSighupIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "SIGHUP");
}

// The engine's processes get the signal too, as from a session that ends or a terminal that closes.
TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeSigtermToAllItsProcessesIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "SIGTERM to all");
}

TEST_P(SavesLeftAsTheWindowCloses, ASavePressedJustBeforeSighupToAllItsProcessesIsThereOnceItStartsAgain) {
  save_then_end_then_start(*GetParam(), "SIGHUP to all");
}

INSTANTIATE_TEST_SUITE_P(EachTool, SavesLeftAsTheWindowCloses, testing::Values(&TOOLS[0], &TOOLS[1]),
                         [](const testing::TestParamInfo<const Tool*>& info) { return std::string(info.param->label); });

// Each signal that ends a session, with each kind of dialog open over the
// window: the dialog closes as if cancelled, the page is left and its save
// made, and nothing of the program is left running.
class SavesLeftAsASignalEndsADialog
    : public testing::TestWithParam<std::tuple<const char*, Waiting>> {};

TEST_P(SavesLeftAsASignalEndsADialog, ASavePressedBeforeTheDialogOpenedIsThereOnceItStartsAgain) {
  const auto [by, waiting] = GetParam();
  save_then_end_then_start(TOOLS[1], by, WAITING_NAMES[int(waiting)]);
}

INSTANTIATE_TEST_SUITE_P(
    EachSignalAndDialog, SavesLeftAsASignalEndsADialog,
    testing::Combine(testing::Values("SIGTERM", "SIGHUP to all", "SIGINT"),
                     testing::Values(Waiting::Alert, Waiting::Confirm, Waiting::Prompt, Waiting::PrintDialog,
                                     Waiting::FileChooser, Waiting::ShellNotice)),
    [](const testing::TestParamInfo<std::tuple<const char*, Waiting>>& info) {
      std::string by = std::get<0>(info.param);
      by = by.substr(0, by.find(' ')) + (by.ends_with(" to all") ? "ToAll" : "");
      return by + "_" + WAITING_NAMES[int(std::get<1>(info.param))];
    });

}  // namespace
