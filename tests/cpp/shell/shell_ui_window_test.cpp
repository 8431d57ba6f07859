// What a user meets at the window's seams, in the real window set up as the
// program does: the page's dialogs and the notices as the shell's own, in the
// page's script; the webview's languages; files the page offers to save; the
// window at its smallest. Pictures of each dialog go to the build folder for a
// person to look at. Runs under xvfb-run; real input reaches the page.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "../nav/real_input.hpp"
#include "../own_mounts.hpp"
#include "../proc_files.hpp"
#include "../scratch_home.hpp"
#include "web_processes.hpp"
#include "assets/app_config.hpp"
#include "base/script_flag.hpp"
#include "proxy/app_scheme.hpp"
#include "main/main_window.hpp"
#include "main/shell_dialogs.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/setup_shell.hpp"
#include "platform/application.hpp"
#include "platform/dialog.hpp"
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

// Hidden entries of a folder, and whether any file below one holds bytes.
std::vector<std::string> hidden_in(const fs::path& dir) {
  std::vector<std::string> hidden;
  for (const auto& name : names_in(dir))
    if (name.starts_with(".")) hidden.push_back(name);
  return hidden;
}

bool hidden_bytes_in(const fs::path& dir) {
  std::error_code ignored;
  for (const auto& name : hidden_in(dir)) {
    const fs::path path = dir / name;
    if (fs::is_regular_file(path, ignored) && fs::file_size(path, ignored) > 0) return true;
    if (fs::is_directory(path, ignored))
      for (const auto& inner : fs::recursive_directory_iterator(path, ignored))
        if (inner.is_regular_file(ignored) && inner.file_size(ignored) > 0) return true;
  }
  return false;
}

// An http server on loopback that offers one large file, sends its first
// part and then holds the connection open without sending more until it is
// destroyed: a download that stays under way.
class StalledServer {
 public:
  StalledServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { serve(); });
  }
  ~StalledServer() {
    ::close(stop_[1]);
    thread_.join();
    ::close(stop_[0]);
    ::close(listener_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve() {
    std::vector<int> open;
    for (;;) {
      pollfd watched[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 || watched[1].revents) break;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      open.push_back(client);
      char request[4096];
      (void)::recv(client, request, sizeof request, 0);
      std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000000\r\n"
          "Content-Disposition: attachment; filename=\"slow.bin\"\r\n\r\n" + std::string(1 << 18, 'x');
      (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    for (int client : open) ::close(client);
  }

  int listener_ = -1, port_ = 0, stop_[2] = {-1, -1};
  std::thread thread_;
};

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
    remove_home(home_);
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

  // A browser of our own for https that records each address in the file it
  // returns and fails on one with "fail" in it; nothing takes http.
  static fs::path use_test_browser() {
    const fs::path apps = home_ / "data" / "applications";
    fs::create_directories(apps);
    const fs::path browser = home_ / "browser.sh", opened = home_ / "opened.txt";
    std::ofstream(browser) << "#!/bin/sh\necho \"$1\" >> '" << opened.string()
                           << "'\ncase \"$1\" in *fail*) exit 3;; esac\nexit 0\n";
    fs::permissions(browser, fs::perms::owner_all);
    std::ofstream(apps / "test-browser.desktop") << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << browser.string()
                                                 << " %u\nMimeType=x-scheme-handler/https;\n";
    {
      std::ofstream list(home_ / "config" / "mimeapps.list");
      list << "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n[Removed Associations]\nx-scheme-handler/http=";
      for (const auto& id : handler_ids("http")) list << id << ";";
      list << "\nx-scheme-handler/https=";
      for (const auto& id : handler_ids("https"))
        if (id != "test-browser.desktop") list << id << ";";
      list << "\n";
    }
    // The system reads its handlers again once it has seen the files change.
    EXPECT_TRUE(pump_until([] { return default_handler_id("https") == "test-browser.desktop" && default_handler_id("http").empty(); }, LOAD_LIMIT))
        << default_handler_id("https") << " " << default_handler_id("http");
    return opened;
  }

  // The page opens a link meant for a window of its own.
  static void click_outside(const std::string& href) {
    main().eval("{ const a = document.createElement('a'); a.href = " + nlohmann::json(href).dump() +
               "; a.target = '_blank'; document.body.append(a); a.click(); a.remove(); }");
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
    // Over the window, which goes on working meanwhile.
    EXPECT_EQ(notice.parent, "Vesmire");
    EXPECT_FALSE(notice.modal);
    std::string sentence = notice.text.substr(first.size());
    EXPECT_TRUE(sentence.starts_with(traditional ? "\n連不上伺服器。\n" : "\n连不上服务器。\n")) << notice.text;
    picture(std::string("update-check-failed-") + script_name(traditional), save_dialog_picture);
    ASSERT_TRUE(click_dialog_button(traditional ? "確定" : "确定"));
    ASSERT_TRUE(pump_until([] { return UPDATE_CHECK_RUNNING.load() == 0; }, LOAD_LIMIT));
  }
}

TEST_F(ShellUi, APageThatChainsDialogsIsOfferedToStopThem) {
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    load("/csp.html");
    page_says(traditional);
    const std::string ok = traditional ? "確定" : "确定";
    main().eval("window.chainDone = false; setTimeout(() => { for (let i = 1; i <= 8; i++) alert('第' + i + '次');"
                " window.confirmed = confirm('再来一次？'); window.chainDone = true; })");
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(dialog_shows("第" + std::to_string(i) + "次"));
      auto shown = *shown_message_dialog();
      EXPECT_EQ(shown.buttons, std::vector<std::string>{ok});
      if (i <= DIALOGS_BEFORE_STOP_OFFER) {
        EXPECT_FALSE(shown.check) << i;
      } else {
        EXPECT_EQ(shown.check, traditional ? "不再讓此頁彈出對話框" : "不再让此页弹出对话框");
        picture(std::string("page-dialogs-stop-offer-") + script_name(traditional), save_dialog_picture);
        ASSERT_TRUE(tick_dialog_check());
      }
      ASSERT_TRUE(click_dialog_button(ok));
    }
    // The rest of the chain ends at once: no dialog, and the confirm says no.
    ASSERT_TRUE(pump_until([] { return run_page_function(main(), "return window.chainDone", SCRIPT_LIMIT).value == "true"; }, LOAD_LIMIT));
    EXPECT_EQ(page("return window.confirmed"), "false");
    EXPECT_FALSE(shown_message_dialog());
  }
  // The next page's dialogs show again, without the offer.
  load("/csp.html");
  main().eval("setTimeout(() => alert('新的一页'))");
  ASSERT_TRUE(dialog_shows("新的一页"));
  EXPECT_FALSE(shown_message_dialog()->check);
  ASSERT_TRUE(click_dialog_button("确定"));
}

TEST_F(ShellUi, WhileAQuestionOfTheProgramWaitsTheMenuOpensAndItStandsOverTheWindow) {
  page_says(false);
  // The bar is made anew for the script: the click goes to the one that stays.
  ASSERT_TRUE(pump_until([] { auto bar = shown_menu(main()); return !bar.empty() && bar[0].label == "文件"; }, LOAD_LIMIT));
  std::atomic<int> answered{-1};
  app_->handle().spawn([&answered] {
    answered = platform::show_message_blocking(app_->handle(), {"Vesmire更新", "要检查更新吗？", "检查", "稍后"});
  });
  ASSERT_TRUE(dialog_shows("要检查更新吗？"));
  auto asked = *shown_message_dialog();
  EXPECT_EQ(asked.parent, "Vesmire");
  EXPECT_FALSE(asked.modal);
  picture("program-question-over-window", save_dialog_picture);
  // A person's click on the menu bar opens it.
  ScreenPoint file = submenu_title_point(main(), 0);
  real_click(file.x, file.y, false, false);
  EXPECT_TRUE(pump_until([] { return shown_menu(main()).at(0).open; }, LOAD_LIMIT)) << "the menu did not open";
  pop_up_submenu(main(), -1);
  ASSERT_TRUE(click_dialog_button("稍后"));
  ASSERT_TRUE(pump_until([&] { return answered.load() == 0; }, LOAD_LIMIT));
}

TEST_F(ShellUi, ABrowserThatCannotStartIsToldWithTheAddressToCopy) {
  const fs::path opened = use_test_browser();
  ASSERT_FALSE(HasFailure());
  load("/csp.html");
  const std::string service = "https://" + std::string(config::service_host);
  auto click = click_outside;
  const std::pair<std::string, std::string> cases[] = {
      // The download page's button: its handler exits at once with a failure.
      {"/download/fail-vesmire-mac.dmg", service + "/download/fail-vesmire-mac.dmg"},
      // No handler at all.
      {"http://example.org/", "http://example.org/"},
  };
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    page_says(traditional);
    for (const auto& [href, address] : cases) {
      SCOPED_TRACE(href);
      // An address the browser takes comes first: a notice for it would show before the one awaited.
      click("/download/vesmire-mac.dmg");
      click(href);
      ASSERT_TRUE(pump_until([] { return shown_message_dialog().has_value(); }, LOAD_LIMIT)) << "no notice";
      auto notice = *shown_message_dialog();
      EXPECT_EQ(notice.title, "Vesmire");
      EXPECT_EQ(notice.text, traditional ? "沒能打開系統瀏覽器。請複製下面的網址，到瀏覽器裡打開："
                                         : "没能打开系统浏览器。请复制下面的网址，到浏览器里打开：");
      EXPECT_EQ(notice.detail, address);
      EXPECT_TRUE(notice.detail_selectable);
      EXPECT_EQ(notice.buttons, std::vector<std::string>{traditional ? "確定" : "确定"});
      EXPECT_EQ(notice.parent, "Vesmire");
      if (href.starts_with("/download/"))
        picture(std::string("browser-failed-") + script_name(traditional), save_dialog_picture);
      ASSERT_TRUE(click_dialog_button(traditional ? "確定" : "确定"));
    }
  }
  // Each address went to a browser of its own, which writes it down as it
  // starts: the last may still be starting, and two may write in either order.
  const std::string taken = service + "/download/vesmire-mac.dmg", failed = service + "/download/fail-vesmire-mac.dmg";
  const auto lines = [&] {
    std::vector<std::string> written;
    std::istringstream text(read_file(opened));
    for (std::string line; std::getline(text, line);) written.push_back(line);
    std::sort(written.begin(), written.end());
    return written;
  };
  std::vector<std::string> written;
  pump_until([&] { return (written = lines()).size() >= 6; }, LOAD_LIMIT);
  std::vector<std::string> expected = {taken, failed, taken, taken, failed, taken};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(written, expected);
}

TEST_F(ShellUi, ThePagesPromptIsTheShellsDialogInThePageScript) {
  load("/csp.html");
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    page_says(traditional);
    const std::string ok = traditional ? "確定" : "确定";
    for (bool accept : {true, false}) {
      main().eval("window.named = prompt('给这张盘起个名字：', '甲子日')");
      ASSERT_TRUE(dialog_shows("给这张盘起个名字："));
      auto asked = *shown_message_dialog();
      EXPECT_EQ(asked.title, "Vesmire");
      EXPECT_EQ(asked.buttons, (std::vector<std::string>{"取消", ok}));
      EXPECT_EQ(asked.entry, "甲子日");
      EXPECT_TRUE(asked.modal);
      EXPECT_EQ(asked.parent, "Vesmire");
      if (accept) picture(std::string("page-prompt-") + script_name(traditional), save_dialog_picture);
      ASSERT_TRUE(type_dialog_entry("乙丑日的盘"));
      ASSERT_TRUE(click_dialog_button(accept ? ok : "取消"));
      EXPECT_EQ(page("return String(window.named)"), accept ? "\"乙丑日的盘\"" : "\"null\"");
    }
  }
}

TEST_F(ShellUi, APageThatChainsPromptsIsOfferedToStopThemAndThenHearsNullAtOnce) {
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    load("/csp.html");
    page_says(traditional);
    const std::string ok = traditional ? "確定" : "确定";
    main().eval("window.answers = null; setTimeout(() => { const got = [];"
                " for (let i = 1; i <= 8; i++) got.push(prompt('第' + i + '次', '')); window.answers = got; })");
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(dialog_shows("第" + std::to_string(i) + "次"));
      auto shown = *shown_message_dialog();
      if (i <= DIALOGS_BEFORE_STOP_OFFER) {
        EXPECT_FALSE(shown.check) << i;
        ASSERT_TRUE(click_dialog_button("取消"));
      } else {
        EXPECT_EQ(shown.check, traditional ? "不再讓此頁彈出對話框" : "不再让此页弹出对话框");
        ASSERT_TRUE(tick_dialog_check());
        ASSERT_TRUE(click_dialog_button(ok));
      }
    }
    ASSERT_TRUE(pump_until([] { return run_page_function(main(), "return window.answers !== null", SCRIPT_LIMIT).value == "true"; }, LOAD_LIMIT));
    EXPECT_EQ(page("return window.answers.map(String).join()"), "\"null,null,null,,null,null,null,null\"");
    // However often the page asks now, it hears null at once and nothing shows.
    EXPECT_EQ(page("const got = []; for (let i = 0; i < 50; i++) got.push(prompt('还要吗？', '要'));"
                   " return got.every(answer => answer === null)"),
              "true");
    EXPECT_FALSE(shown_message_dialog());
  }
}

TEST_F(ShellUi, ThePagesPrintDialogIsCountedWithItsDialogsAndStoppedWithThem) {
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    load("/csp.html");
    page_says(traditional);
    // The page asks to print again and again; while its print dialog waits, it is not asked again.
    main().eval("window.prints = 0; const again = () => { print(); prints++; setTimeout(again, 10); }; again();");
    for (int i = 1; i <= 4; ++i) {
      ASSERT_TRUE(pump_until([] { return shown_print_dialog().has_value(); }, LOAD_LIMIT)) << "no print dialog " << i;
      auto shown = *shown_print_dialog();
      EXPECT_EQ(shown.title, "Vesmire");
      EXPECT_EQ(shown.buttons, (std::vector<std::string>{"取消", traditional ? "列印" : "打印"}));
      EXPECT_TRUE(shown.modal);
      EXPECT_EQ(shown.parent, "Vesmire");
      if (i <= DIALOGS_BEFORE_STOP_OFFER) {
        EXPECT_FALSE(shown.check) << i;
      } else {
        EXPECT_EQ(shown.check, traditional ? "不再讓此頁彈出對話框" : "不再让此页弹出对话框");
        picture(std::string("page-print-stop-offer-") + script_name(traditional), save_dialog_picture);
        ASSERT_TRUE(tick_dialog_check());
      }
      ASSERT_TRUE(click_dialog_button("取消"));
    }
    // Stopped: printing does nothing, however often the page asks.
    EXPECT_EQ(page("for (let i = 0; i < 20; i++) print(); return true"), "true");
    EXPECT_FALSE(shown_print_dialog());
  }
}

TEST_F(ShellUi, WhatIsChosenInThePrintDialogIsPrinted) {
  load("/csp.html");
  page_says(true);
  main().eval("setTimeout(() => print())");
  ASSERT_TRUE(pump_until([] { return shown_print_dialog().has_value(); }, LOAD_LIMIT)) << "no print dialog";
  const fs::path pdf = home_ / "printed.pdf";
  ASSERT_TRUE(choose_print_to_file(pdf.string()));
  ASSERT_TRUE(click_dialog_button("列印"));
  EXPECT_FALSE(shown_print_dialog());
  // Written whole: the file ends with its trailer.
  ASSERT_TRUE(pump_until([&] { return read_file(pdf).find("%%EOF") != std::string::npos; }, LOAD_LIMIT)) << "nothing printed";
  EXPECT_TRUE(read_file(pdf).starts_with("%PDF-"));
}

TEST_F(ShellUi, NoticesOfFailedLinksComeOneAtATimeCountWithThePagesDialogsAndFitTheScreen) {
  const fs::path opened = use_test_browser();
  ASSERT_FALSE(HasFailure());
  const std::string taken = "https://" + std::string(config::service_host) + "/download/vesmire-mac.dmg";
  int takes = 0;
  // The browser took one more address: every link the page opened before it was dealt with.
  auto one_more_taken = [&] {
    click_outside(taken);
    ++takes;
    return pump_until([&] {
      const std::string text = read_file(opened);
      int count = 0;
      for (std::size_t at = 0; (at = text.find(taken + "\n", at)) != std::string::npos; at += taken.size()) ++count;
      return count >= takes;
    }, LOAD_LIMIT);
  };
  auto notice_shows = [] { return pump_until([] { return shown_message_dialog().has_value(); }, LOAD_LIMIT); };
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(script_name(traditional));
    load("/csp.html");
    page_says(traditional);
    const std::string ok = traditional ? "確定" : "确定";
    const std::string stop = traditional ? "不再讓此頁彈出對話框" : "不再让此页弹出对话框";

    // An address of 9,000 characters: whole and selectable, in a notice
    // that keeps to the screen with its button.
    const std::string long_address = "http://example.org/" + std::string(9000 - 19, 'x');
    click_outside(long_address);
    ASSERT_TRUE(notice_shows());
    auto notice = *shown_message_dialog();
    EXPECT_EQ(notice.detail, long_address);
    EXPECT_TRUE(notice.detail_selectable);
    EXPECT_TRUE(dialog_fits_screen(ok)) << "the notice or its button lies off the screen";
    picture(std::string("browser-failed-long-") + script_name(traditional), save_dialog_picture);
    ASSERT_TRUE(click_dialog_button(ok));

    // Thirty at once, none taken: one notice, of the first.
    main().eval("for (let i = 1; i <= 30; i++) { const a = document.createElement('a');"
                " a.href = 'http://example.org/' + i; a.target = '_blank'; document.body.append(a); a.click(); a.remove(); }");
    ASSERT_TRUE(one_more_taken());
    ASSERT_TRUE(notice_shows());
    EXPECT_EQ(shown_message_dialog()->detail, "http://example.org/1");
    ASSERT_TRUE(click_dialog_button(ok));
    EXPECT_FALSE(shown_message_dialog()) << "the notices were stacked";

    // Counted with the page's dialogs: the fourth offers to stop them, and
    // once stopped no notice shows.
    click_outside("http://example.org/third");
    ASSERT_TRUE(notice_shows());
    EXPECT_FALSE(shown_message_dialog()->check);
    ASSERT_TRUE(click_dialog_button(ok));
    click_outside("http://example.org/fourth");
    ASSERT_TRUE(notice_shows());
    EXPECT_EQ(shown_message_dialog()->check, stop);
    ASSERT_TRUE(tick_dialog_check());
    ASSERT_TRUE(click_dialog_button(ok));
    click_outside("http://example.org/fifth");
    ASSERT_TRUE(one_more_taken());
    EXPECT_FALSE(shown_message_dialog());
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

TEST_F(ShellUi, ANameTheChooserTakesCanBeSavedAndALeftoverOfOursIsSwept) {
  // Left by a program that ended while writing, held by one that is writing
  // now, and the user's own: only the first goes.
  const fs::path stale = downloads_ / ".vesmire-part-Ab12Cd", held = downloads_ / ".vesmire-part-Zz99Yy";
  fs::create_directories(stale);
  fs::create_directories(held);
  std::ofstream(stale / "file") << "half a file";
  std::ofstream(held / "file") << "being written";
  std::ofstream(downloads_ / ".vesmire-part-mine.txt") << "the user's";
  int holder = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  load("/csp.html");
  page("window.told = []; document.addEventListener('shell:download', e => told.push(e.detail))");
  std::string longest;  // 255 bytes, the most a name may hold
  for (int i = 0; i < 85; ++i) longest += "名";
  const std::string names[] = {longest.substr(0, 243), longest};
  for (const auto& name : names) {
    SCOPED_TRACE(name.size());
    page("const a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['排盘'])); a.download = 'x.txt';"
         "document.body.append(a); a.click(); a.remove(); return told.length");
    ASSERT_TRUE(pump_until([] { auto c = shown_file_chooser(); return c && !c->folder.empty(); }, LOAD_LIMIT)) << "no file chooser";
    ASSERT_TRUE(type_chooser_name(name));
    int before = std::stoi(page("return told.length"));
    ASSERT_TRUE(click_chooser_button("保存"));
    ASSERT_TRUE(pump_until([&] { return std::stoi(run_page_function(main(), "return told.length", SCRIPT_LIMIT).value) > before; }, LOAD_LIMIT));
    EXPECT_EQ(nlohmann::json::parse(page("return told.at(-1)")),
              (nlohmann::json{{"state", "saved"}, {"path", (downloads_ / name).string()}}));
    EXPECT_EQ(read_file(downloads_ / name), "排盘");
  }
  EXPECT_EQ(hidden_in(downloads_), (std::vector<std::string>{".vesmire-part-Zz99Yy", ".vesmire-part-mine.txt"}));
  EXPECT_EQ(read_file(held / "file"), "being written");
  ::close(holder);
}

TEST_F(ShellUi, QuittingWhileAFileIsWrittenLeavesNothingOfItBehind) {
  page_says(false);
  StalledServer server;
  start_download(main(), server.url("/slow.bin"));
  ASSERT_TRUE(pump_until([] { auto c = shown_file_chooser(); return c && !c->folder.empty(); }, LOAD_LIMIT)) << "no file chooser";
  ASSERT_TRUE(click_chooser_button("保存"));
  // Under way: part of it is on the disk.
  ASSERT_TRUE(pump_until([&] { return hidden_bytes_in(downloads_); }, LOAD_LIMIT)) << "nothing written";
  EXPECT_TRUE(loop_ends_after([] { ASSERT_TRUE(choose_menu_item(main(), "退出")); }, LOAD_LIMIT)) << "the program did not end";
  EXPECT_EQ(hidden_in(downloads_), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(downloads_ / "slow.bin"));
}

// The engine's process of the page dies (a crash, the system's memory
// killer): the window says so in the page's script and shows the page again.
// When it dies again at once, the window is left with the message: loading
// a page that ends its engine as it loads would go on for ever.
TEST_F(ShellUi, APageWhoseEngineDiesIsShownAgainAndToldButNotTwiceInAMinute) {
  load("/csp.html");
  page_says(false);
  page("window.markedBefore = true");
  int before = loads()["main"];
  ASSERT_GT(signal_web_processes(SIGKILL), 0) << "no engine process found";
  ASSERT_TRUE(dialog_shows("页面意外停止了，已重新载入。刚才还没保存的内容可能已经丢失。")) << "nothing said";
  EXPECT_EQ(shown_message_dialog()->parent, "Vesmire");
  picture("dialog-page-reloaded", save_dialog_picture);
  ASSERT_TRUE(pump_until([&] { return loads()["main"] > before; }, LOAD_LIMIT)) << "the page was not shown again";
  EXPECT_EQ(page("return [location.pathname, window.markedBefore ?? null]"), R"(["/csp.html",null])");
  ASSERT_TRUE(click_dialog_button("确定"));

  page_says(true);
  before = loads()["main"];
  ASSERT_GT(signal_web_processes(SIGKILL), 0) << "no engine process found";
  ASSERT_TRUE(dialog_shows("頁面又意外停止了，這次沒有重新載入。請關閉 Vesmire，再重新打開。")) << "nothing said";
  // No engine runs the page: a script fails at once instead of waiting for a page that loads.
  EXPECT_FALSE(run_page_function(main(), "return 1", SCRIPT_LIMIT).ok);
  EXPECT_EQ(loads()["main"], before);
  ASSERT_TRUE(click_dialog_button("確定"));
  // Closing the window still ends the program.
  EXPECT_TRUE(loop_ends_after([] { close_as_window_manager(main()); }, LOAD_LIMIT)) << "the program did not end";
}

// Closing the window as its window manager's close button does, while a
// dialog waits over it, ends the program.
enum class Waiting { Alert, Confirm, LeaveQuestion, FileChooser, ProgramQuestion, Prompt, PrintDialog };

std::string waiting_name(const testing::TestParamInfo<Waiting>& info) {
  static const char* const names[] = {"Alert",           "Confirm", "LeaveQuestion", "FileChooser",
                                      "ProgramQuestion", "Prompt",  "PrintDialog"};
  return names[int(info.param)];
}

void PrintTo(Waiting waiting, std::ostream* out) { *out << waiting_name({waiting, 0}); }

class ClosingTheWindow : public ShellUi, public testing::WithParamInterface<Waiting> {};

TEST_P(ClosingTheWindow, EndsTheProgramWithTheDialogThatWaits) {
  load("/csp.html");
  std::atomic<int> answered{-1};
  switch (GetParam()) {
    case Waiting::Alert: main().eval("setTimeout(() => { for (;;) alert('又一次'); })"); break;
    case Waiting::Confirm: main().eval("setTimeout(() => confirm('留下吗？'))"); break;
    case Waiting::LeaveQuestion: {
      page("addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });"
           "addEventListener('click', () => { window.clicked = true; })");
      ScreenPoint origin = page_origin(main());
      real_click(origin.x + 200, origin.y + 300, false, false);
      ASSERT_TRUE(pump_until([] { return run_page_function(main(), "return window.clicked === true", SCRIPT_LIMIT).value == "true"; }, LOAD_LIMIT));
      main().load_url(APP_ORIGIN + "/blank-lang.html");
      break;
    }
    case Waiting::FileChooser:
      page("const a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['x'])); a.download = 'x.txt';"
           "document.body.append(a); a.click(); a.remove();");
      break;
    case Waiting::ProgramQuestion:
      app_->handle().spawn([&answered] {
        answered = platform::show_message_blocking(app_->handle(), {"Vesmire更新", "要安装吗？", "安装", "稍后"});
      });
      break;
    case Waiting::Prompt: main().eval("setTimeout(() => { for (;;) prompt('名字？', '甲子'); })"); break;
    case Waiting::PrintDialog: main().eval("setTimeout(() => print())"); break;
  }
  ASSERT_TRUE(pump_until([] { return shown_message_dialog() || shown_file_chooser() || shown_print_dialog(); }, LOAD_LIMIT))
      << "no dialog";
  EXPECT_TRUE(loop_ends_after([] { close_as_window_manager(main()); }, LOAD_LIMIT)) << "the program did not end";
  EXPECT_FALSE(get_window(app_->handle(), MAIN_WINDOW_LABEL));
  EXPECT_FALSE(shown_message_dialog());
  EXPECT_FALSE(shown_file_chooser());
  EXPECT_FALSE(shown_print_dialog());
  if (GetParam() == Waiting::ProgramQuestion) {
    // A question left open would hold its task, and the program's end, for ever.
    if (shown_message_dialog()) click_dialog_button("稍后");
    EXPECT_TRUE(pump_until([&] { return answered.load() == 0; }, LOAD_LIMIT));
  }
}

INSTANTIATE_TEST_SUITE_P(Each, ClosingTheWindow,
                         testing::Values(Waiting::Alert, Waiting::Confirm, Waiting::LeaveQuestion, Waiting::FileChooser,
                                         Waiting::ProgramQuestion, Waiting::Prompt, Waiting::PrintDialog),
                         waiting_name);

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
