// What a user meets at the window's seams, in the real window set up as the
// program does: the page's dialogs and the notices as the shell's own, in the
// page's script; the webview's languages; files the page offers to save; the
// window at its smallest. Pictures of each dialog go to the build folder for a
// person to look at. Runs under xvfb-run; real input reaches the page.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../nav/real_input.hpp"
#include "../own_mounts.hpp"
#include "../scratch_home.hpp"
#include "assets/app_config.hpp"
#include "base/script_flag.hpp"
#include "proxy/app_scheme.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/setup_shell.hpp"
#include "platform/application.hpp"
#include "probe/chooser_probe.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "updates/update_check.hpp"
#include "updates/updater.hpp"
#include "url/app_origin.hpp"

const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::map<std::string, int>& loads() {
  static std::map<std::string, int> counts;
  return counts;
}

void count_loads(Window& window, const WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::LoadFinished) ++loads()[window.label()];
}

// Language reports that reached the shell.
std::atomic<int> reports{0};

void serve_counting_reports(SchemeContext context, SchemeRequest request, Responder responder) {
  if (request_path(request.uri) == LANGUAGE_PATH) ++reports;
  serve_app_scheme(std::move(context), std::move(request), std::move(responder));
}

const char* script_name(bool traditional) { return traditional ? "traditional" : "simplified"; }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ShellUi : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    record_criticals();
    home_ = use_scratch_home("shell-ui-window");
    // The user's Downloads folder, named as a Chinese desktop names it.
    downloads_ = home_ / "下载";
    fs::create_directories(downloads_);
    fs::create_directories(home_ / "config");
    std::ofstream(home_ / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads_.string() << "\"\n";
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    reload_user_folders();

    AppBuilder builder;
    builder.plugin(Plugin::Opener)
        .plugin(Plugin::Dialogs)
        .plugin(Plugin::Updater)
        .on_window_event(count_loads)
        .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_counting_reports)
        .setup(setup_shell);
    Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
    ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
    app_ = &keep_until_exit(std::get<App>(std::move(built)));
    // Every check, set-up's among them, goes to a port where nothing listens.
    updates::UpdaterSettings settings = updates::settings_from(app_->handle().context());
    settings.endpoint = "https://" + std::string(config::service_host) + ":9/latest.json";
    settings.trust.resolve = {std::string(config::service_host) + ":9:127.0.0.1"};
    ASSERT_TRUE(app_->handle().manage(settings));
    ASSERT_FALSE(start_without_loop(*app_));
    ASSERT_TRUE(pump_until([&] { return reports.load() > 0 && UPDATE_CHECK_RUNNING.load() == 0; }, LOAD_LIMIT));
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
  }

  void SetUp() override {
    if (!app_) FAIL() << "the application could not be built: a missing window is a failure";
  }

  static Window main() { return *get_window(app_->handle(), MAIN_WINDOW_LABEL); }

  static std::string page(const std::string& body) {
    ScriptResult result = run_page_function(main(), body, SCRIPT_LIMIT);
    EXPECT_TRUE(result.ok) << result.value;
    return result.value;
  }

  // The page switches its script as its language switcher does.
  static void page_says(bool traditional) {
    main().eval(std::string("document.dispatchEvent(new CustomEvent('shared:language', { detail: { language: '") +
                (traditional ? "zh-Hant" : "zh-Hans") + "' } }))");
    ASSERT_TRUE(pump_until([&] { return TRADITIONAL.load() == traditional; }, LOAD_LIMIT));
  }

  // Loads a page that reports its script, and waits for that report.
  static void load(const std::string& path) {
    int before = loads()["main"], reported = reports.load();
    main().load_url(APP_ORIGIN + path);
    ASSERT_TRUE(pump_until([&] { return loads()["main"] > before && reports.load() > reported; }, LOAD_LIMIT));
  }

  // The script by which the page offers `blob` (script that makes one) to be
  // saved as `name`.
  static std::string offer_script(const std::string& blob, const std::string& name) {
    return "const a = document.createElement('a'); a.href = URL.createObjectURL(" + blob + "); a.download = " +
           nlohmann::json(name).dump() + "; document.body.append(a); a.click(); a.remove();";
  }

  // The page, in that script, offers a file; true once the chooser shows.
  static bool chooser_for(bool traditional, const std::string& offer) {
    page_says(traditional);
    page(offer);
    return pump_until([] { auto c = shown_file_chooser(); return c && !c->folder.empty(); }, LOAD_LIMIT);
  }

  // Loads a page that keeps in `told` each download event it hears.
  static void load_listening_for_downloads() {
    load("/csp.html");
    page("window.told = []; document.addEventListener('shell:download', e => told.push(e.detail))");
  }

  static bool dialog_shows(const std::string& text) {
    return pump_until([&] { auto d = shown_message_dialog(); return d && d->text == text; }, LOAD_LIMIT);
  }

  // For a person to look at.
  static void picture(const std::string& name, bool (*save)(const std::string&)) {
    auto png = fs::path(VESMIRE_SCREENSHOT_DIR) / (name + ".png");
    EXPECT_TRUE(save(png.string())) << png;
  }

  static inline App* app_ = nullptr;
  static inline fs::path home_, downloads_;
};

TEST_F(ShellUi, ThePagesAlertAndConfirmAreTheShellsDialogsInThePageScript) {
  load("/csp.html");
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    page_says(traditional);
    const std::string ok = traditional ? "確定" : "确定";

    main().eval("window.alerted = false; alert('排盘已保存。'); window.alerted = true;");
    ASSERT_TRUE(dialog_shows("排盘已保存。"));
    auto alert = *shown_message_dialog();
    EXPECT_EQ(alert.title, "Vesmire");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{ok});
    picture(std::string("page-alert-") + script_name(traditional), save_dialog_picture);
    ASSERT_TRUE(click_dialog_button(ok));
    EXPECT_EQ(page("return window.alerted"), "true");

    for (bool accept : {false, true}) {
      main().eval("window.answer = confirm('留言还没寄出，确定关闭吗？')");
      ASSERT_TRUE(dialog_shows("留言还没寄出，确定关闭吗？"));
      auto confirm = *shown_message_dialog();
      EXPECT_EQ(confirm.title, "Vesmire");
      EXPECT_EQ(confirm.buttons, (std::vector<std::string>{"取消", ok}));
      if (!accept) picture(std::string("page-confirm-") + script_name(traditional), save_dialog_picture);
      ASSERT_TRUE(click_dialog_button(accept ? ok : "取消"));
      EXPECT_EQ(page("return window.answer"), accept ? "true" : "false");
    }
  }
}

TEST_F(ShellUi, LeavingAPageThatHoldsUnsavedWorkAsksInThePageScript) {
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    load("/csp.html");
    page_says(traditional);
    page("addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });"
         "addEventListener('click', () => { window.clicked = true; }); window.marker = 1");
    // Only a page a person has used may ask before it is left.
    ScreenPoint origin = page_origin(main());
    real_click(origin.x + 200, origin.y + 300, false, false);
    ASSERT_TRUE(pump_until([] { return run_page_function(main(), "return window.clicked === true", SCRIPT_LIMIT).value == "true"; }, LOAD_LIMIT));

    const std::string question = traditional ? "要離開這一頁嗎？還沒儲存的內容會遺失。" : "要离开这一页吗？还没保存的内容会丢失。";
    const std::string stay = traditional ? "留在此頁" : "留在此页", leave = traditional ? "離開此頁" : "离开此页";
    main().load_url(APP_ORIGIN + "/blank-lang.html");
    ASSERT_TRUE(dialog_shows(question));
    auto asked = *shown_message_dialog();
    EXPECT_EQ(asked.title, "Vesmire");
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{stay, leave}));
    picture(std::string("page-leave-") + script_name(traditional), save_dialog_picture);
    ASSERT_TRUE(click_dialog_button(stay));
    EXPECT_EQ(page("return [location.pathname, window.marker]"), "[\"/csp.html\",1]");

    int before = loads()["main"];
    main().load_url(APP_ORIGIN + "/blank-lang.html");
    ASSERT_TRUE(dialog_shows(question));
    ASSERT_TRUE(click_dialog_button(leave));
    ASSERT_TRUE(pump_until([&] { return loads()["main"] > before; }, LOAD_LIMIT));
    EXPECT_EQ(main().url(), APP_ORIGIN + "/blank-lang.html");
  }
}

TEST_F(ShellUi, AFailedCheckSaysWhatHappenedInOurWordsWithOurButton) {
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    page_says(traditional);
    start_update_check(app_->handle(), true);
    const std::string first = traditional ? "暫時無法檢查更新，請稍後再試。" : "暂时无法检查更新，请稍后再试。";
    ASSERT_TRUE(pump_until([&] { auto d = shown_message_dialog(); return d && d->text.starts_with(first); }, LOAD_LIMIT));
    auto notice = *shown_message_dialog();
    EXPECT_EQ(notice.title, "Vesmire更新");
    EXPECT_EQ(notice.buttons, std::vector<std::string>{traditional ? "確定" : "确定"});
    std::string sentence = notice.text.substr(first.size());
    EXPECT_TRUE(sentence.starts_with(traditional ? "\n連不上伺服器。\n" : "\n连不上服务器。\n")) << notice.text;
    picture(std::string("update-check-failed-") + script_name(traditional), save_dialog_picture);
    ASSERT_TRUE(click_dialog_button(traditional ? "確定" : "确定"));
    ASSERT_TRUE(pump_until([] { return UPDATE_CHECK_RUNNING.load() == 0; }, LOAD_LIMIT));
  }
}

TEST_F(ShellUi, TheWebviewsLanguageFollowsThePageScript) {
  load("/csp.html");
  for (bool traditional : {true, false}) {
    SCOPED_TRACE(script_name(traditional));
    page_says(traditional);
    const std::string tag = traditional ? "zh-TW" : "zh-CN";
    const std::string expected = "[\"" + tag + "\",[\"" + tag + "\"],\"" + tag + "\"]";
    const std::string asked =
        "return [navigator.language, navigator.languages, Intl.DateTimeFormat().resolvedOptions().locale]";
    // The page in place hears it, and so does the next one.
    EXPECT_TRUE(pump_until([&] { return run_page_function(main(), asked, SCRIPT_LIMIT).value == expected; }, LOAD_LIMIT))
        << run_page_function(main(), asked, SCRIPT_LIMIT).value;
    main().eval("location.reload()");
    int before = loads()["main"];
    ASSERT_TRUE(pump_until([&] { return loads()["main"] > before; }, LOAD_LIMIT));
    page_says(traditional);
    EXPECT_EQ(page(asked), expected);
  }
}

TEST_F(ShellUi, AFilePageOffersIsSavedWhereTheUserChoosesAndThePageIsTold) {
  const std::string text = "恢复码 ABCD-EFGH\n";
  const std::string offer = offer_script(
      "new Blob([" + nlohmann::json(text).dump() + "], { type: 'text/plain;charset=utf-8' })", "Vesmire恢复码.txt");
  load_listening_for_downloads();

  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    ASSERT_TRUE(chooser_for(traditional, offer)) << "no file chooser";
    auto chooser = *shown_file_chooser();
    EXPECT_EQ(chooser.title, traditional ? "存成檔案" : "存成文件");
    EXPECT_EQ(chooser.buttons, (std::vector<std::string>{"取消", traditional ? "儲存" : "保存"}));
    EXPECT_EQ(chooser.folder, downloads_.string());
    EXPECT_EQ(chooser.name, "Vesmire恢复码.txt");
    picture(std::string("save-chooser-") + script_name(traditional), save_chooser_picture);
    if (traditional) {
      ASSERT_TRUE(type_chooser_name("第二份.txt"));
    }
    ASSERT_TRUE(click_chooser_button(traditional ? "儲存" : "保存"));
    const std::size_t count = traditional ? 2 : 1;
    ASSERT_TRUE(pump_until([&] { return run_page_function(main(), "return told.length", SCRIPT_LIMIT).value == std::to_string(count); }, LOAD_LIMIT));
  }
  EXPECT_EQ(nlohmann::json::parse(page("return told")),
            nlohmann::json::array({{{"state", "saved"}, {"path", (downloads_ / "Vesmire恢复码.txt").string()}},
                                   {{"state", "saved"}, {"path", (downloads_ / "第二份.txt").string()}}}));
  EXPECT_EQ(read_file(downloads_ / "Vesmire恢复码.txt"), text);
  EXPECT_EQ(read_file(downloads_ / "第二份.txt"), text);

  // Cancelled: nothing written, nothing left behind, and the page hears it.
  page(offer);
  ASSERT_TRUE(pump_until([] { return shown_file_chooser().has_value(); }, LOAD_LIMIT)) << "no file chooser";
  ASSERT_TRUE(click_chooser_button("取消"));
  ASSERT_TRUE(pump_until([] { return run_page_function(main(), "return told.length", SCRIPT_LIMIT).value == "3"; }, LOAD_LIMIT));
  EXPECT_EQ(page("return told[2]"), R"({"state":"cancelled"})");
  EXPECT_EQ(names_in(downloads_), (std::vector<std::string>{"Vesmire恢复码.txt", "第二份.txt"}));
}

// WebKit tells a write to a full disk as a cancelled load; the page hears
// that the disk is full, in its script, and nothing is left in the folder.
TEST_F(ShellUi, AFileTooBigForTheDiskIsToldAsAFullDiskInThePageScript) {
  if (!own_mounts::in_child()) {
    if (!own_mounts::available()) GTEST_SKIP() << "no user and mount namespaces on this machine";
    EXPECT_EQ(own_mounts::run_this_test(), "exit 0");
    return;
  }
  const fs::path full = downloads_ / "小盘";
  fs::create_directories(full);
  ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
  const std::string offer = offer_script("new Blob(['x'.repeat(4000000)])", "big.bin");
  load_listening_for_downloads();
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    ASSERT_TRUE(chooser_for(traditional, offer)) << "no file chooser";
    ASSERT_TRUE(type_chooser_name((full / "big.bin").string()));
    ASSERT_TRUE(click_chooser_button(traditional ? "儲存" : "保存"));
    const std::string count = traditional ? "2" : "1";
    ASSERT_TRUE(pump_until([&] { return run_page_function(main(), "return told.length", SCRIPT_LIMIT).value == count; },
                           LOAD_LIMIT));
    EXPECT_EQ(nlohmann::json::parse(page("return told.at(-1)")),
              nlohmann::json({{"state", "failed"}, {"error", traditional ? "磁碟空間不足。" : "磁盘空间不足。"}}));
    EXPECT_EQ(names_in(full), std::vector<std::string>{});
  }
}

TEST_F(ShellUi, TheWindowAtItsSmallestAndBelowPrintsNoCriticalMessage) {
  auto before = recorded_criticals();
  resize(main(), 100, 100);
  ASSERT_TRUE(pump_until([] { return webview_size(main()).width == 380; }, LOAD_LIMIT));
  EXPECT_EQ(webview_size(main()).height, 560);
  // Narrower than the menu bar, as a window manager that ignores the smallest
  // size (or none at all) may make it.
  for (int width : {150, 60}) {
    resize_past_hints(main(), width, 600);
    ASSERT_TRUE(pump_until([&] { return webview_size(main()).width == width; }, LOAD_LIMIT));
    // Drawn at that size: the page paints a frame.
    page("await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))");
  }
  EXPECT_EQ(recorded_criticals(), before);
  resize(main(), 1200, 900);
}

}  // namespace
