// The whole check against the fake service, on the display-free backend: its
// dialogs are recorded and answered, the restart is recorded, and the
// "installed" program is a stand-in in a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "../shell/fake_app.hpp"
#include "base/script_flag.hpp"
#include "platform/replace_process.hpp"
#include "update_fixture.hpp"
#include "updates/update_check.hpp"
#include "../scratch_home.hpp"

namespace {

using namespace update_fixture;
using vesmire::UPDATE_CHECK_RUNNING;
using vesmire::platform::MessageDialog;

// Drives the update check from manifest to restart and compares the dialogs, the installed file
// and the recorded restarts with what each situation calls for. A test publishes a package and a
// signed manifest on the fake service, sets how the fake engine answers questions, and then runs
// the check, mostly on its own thread through check(). The service and the keys are shared by the
// suite, while the app, the folder and the program bytes are set up afresh. Two process-wide
// values, the script flag and the running flag, carry over between checks, so tests that change
// them have to put them back.
const std::string FOUND_SIMPLIFIED = "发现新版本 0.2.0（当前 0.1.13）。\n将在后台下载，下载完再由你确认安装。";
const std::string DOWNLOADED_SIMPLIFIED = "新版已下载并通过验签。\n请确认排盘已保存，再安装并重启。";
// These three first lines end in a newline because the description of the error follows on the
// next line; expect_notice checks the two parts separately.
const std::string T2 = "暂时无法检查更新，请稍后再试。\n";
const std::string T8 = "更新未下载完成，仍可继续使用当前版本。\n";
const std::string T11 = "更新未安装，仍可继续使用当前版本。\n";

struct UpdateCheck : ::testing::Test {
  static void SetUpTestSuite() {
    service = new fake::Service();
    root = new fs::path(fresh_folder("update-check-test"));
    ours = new KeyPair(*root / "ours");
    theirs = new KeyPair(*root / "theirs");
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root);
    delete ours;
    delete theirs;
    delete root;
    delete service;
  }

  // Also called directly by tests that loop over cases, so it must be repeatable: it deletes the
  // folder and rebuilds it, which undoes whatever the previous case did to the program or the
  // package file.
  void SetUp() override {
    dir = *root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir / "installed");
    program = dir / "installed" / "vesmire";
    fs::copy_file(STAND_IN_OLD, program);
    old_program = read_bytes(program);
    new_program = read_bytes(STAND_IN_NEW);
    // This file is what gets signed, while publish() serves the bytes in `new_program`. They are
    // equal at first; a test that overwrites the file gets a signature that does not fit the
    // download.
    write_bytes(dir / "package", new_program);
    app.handle.manage(settings(*service, *ours, program));
    (void)service->log();
  }
  // The script flag is global to the process; without this reset a test that ends in Traditional
  // would change the texts the next one sees.
  void TearDown() override { vesmire::TRADITIONAL = 0; }

  // Gives access to the settings held by the app, so a change made here before check() applies to
  // that check.
  vesmire::updates::UpdaterSettings& updater_settings() {
    return *app.handle.try_state<vesmire::updates::UpdaterSettings>();
  }

  // Serves the new stand-in as version 0.2.0 under `name`, signed with `comment`.
  void publish(const std::string& name, const std::string& comment = "timestamp:1797000000\tversion:0.2.0",
               const KeyPair* signer = nullptr, const std::string& query = "") {
    serve(*service, name, new_program);
    // A null `signer` means our own key. `query` goes only into the address in the manifest, not
    // into the served name, and lets a test ask the service for a cut or delayed reply.
    std::string signature = (signer ? signer : ours)->sign(dir / "package", comment);
    serve_text(*service, "latest.json", manifest("0.2.0", service->origin("/download/" + name + query), signature));
  }

  // Runs the check to its end on the calling thread, so its dialogs and restarts can be read as
  // soon as this returns. It does not go through start_update_check, which is where the running
  // flag gets set.
  void check(bool manual) { vesmire::check_for_updates({app.handle, manual}); }

  std::vector<MessageDialog> dialogs() {
    // Copies under the engine's lock, since a check begun by start_update_check records its
    // dialogs from another thread.
    std::lock_guard lock(app.engine->mutex);
    return app.engine->dialogs;
  }
  std::vector<std::string> restarts() {
    std::lock_guard lock(app.engine->mutex);
    return app.engine->restarts;
  }
  // How many times the service sent out the package `name`.
  int downloads_of(const std::string& name) {
    int n = 0;
    // Counts by prefix, so a query string after the name does not matter, but a longer name with
    // the same beginning would be counted too. Because log() empties the log, the result covers
    // only requests since the last read.
    for (const auto& entry : service->log())
      if (entry["method"] == "GET" && entry["url"].get<std::string>().starts_with("/download/" + name)) ++n;
    return n;
  }
  void expect_old_program_untouched() {
    EXPECT_EQ(read_bytes(program), old_program);
    // The folder must hold exactly one entry, the program itself; anything more is left over from
    // an installation attempt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "installed"), {}), 1) << "a temporary file was left";
    EXPECT_TRUE(restarts().empty());
    EXPECT_EQ(UPDATE_CHECK_RUNNING.load(), 0);
  }

  // The pointers live as long as the suite; the members after them belong to one test.
  static fake::Service* service;
  static fs::path* root;
  static KeyPair *ours, *theirs;
  FakeApp app;
  fs::path dir, program;
  Bytes old_program, new_program;
};
fake::Service* UpdateCheck::service;
fs::path* UpdateCheck::root;
KeyPair* UpdateCheck::ours;
KeyPair* UpdateCheck::theirs;

// The defaults are the Simplified texts, so checks of Traditional questions pass their own decline
// label. The title is the same in both scripts.
void expect_question(const MessageDialog& d, const std::string& text, const std::string& accept,
                     const std::string& decline = "稍后", const std::string& title = "Vesmire更新") {
  EXPECT_EQ(d.title, title);
  EXPECT_EQ(d.text, text);
  EXPECT_EQ(d.accept_label, accept);
  EXPECT_EQ(d.decline_label, decline);
}

void expect_notice(const MessageDialog& d, const std::string& first_line, const std::string& error_part) {
  EXPECT_EQ(d.title, "Vesmire更新");
  // A notice has neither label, which is what tells it apart from a question.
  EXPECT_FALSE(d.accept_label || d.decline_label);
  ASSERT_TRUE(d.text.starts_with(first_line)) << d.text;
  EXPECT_GT(d.text.size(), first_line.size()) << "the error description is missing";
  // The search starts after the first line, so words in that line cannot be mistaken for the error
  // description.
  EXPECT_NE(d.text.find(error_part, first_line.size()), std::string::npos) << d.text;
}

// The successful path shows two questions and no closing notice, since the restart takes over from
// there.
TEST_F(UpdateCheck, AGoodUpdateIsInstalledAndTheNewProgramStarts) {
  publish("vesmire-0.2.0");
  app.engine->answer = [](const MessageDialog&) { return true; };
  check(false);

  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 2u);
  expect_question(shown[0], FOUND_SIMPLIFIED, "下载更新");
  expect_question(shown[1], DOWNLOADED_SIMPLIFIED, "安装并重启");
  EXPECT_EQ(restarts(), std::vector<std::string>{program.string()});
  EXPECT_EQ(read_bytes(program), new_program);
  // The installed file has to be executable, or the restart could not run it; the bytes alone
  // would not show that.
  EXPECT_EQ(fs::status(program).permissions(), fs::perms(0755));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "installed"), {}), 1);
  EXPECT_EQ(run({program.string()}), "new stand-in\n");
  EXPECT_EQ(UPDATE_CHECK_RUNNING.load(), 0);
}

TEST_F(UpdateCheck, AFailedDownloadIsReportedAndNothingIsInstalled) {
  struct Case {
    const char* name;
    // The lambdas capture nothing: they reach the test's own state through the reference, and the
    // service and keys as static members of the fixture.
    std::function<void(UpdateCheck&)> arrange;
    const char* error;
  };
  const Case cases[] = {
      {"signature over other bytes",
       [](UpdateCheck& t) {
         write_bytes(t.dir / "package", t.old_program);
         t.publish("other-bytes");
       },
       "签名不符"},
      {"another key", [](UpdateCheck& t) { t.publish("other-key", "version:0.2.0", theirs); }, "不是本程序的更新密钥"},
      {"trusted comment changed",
       [](UpdateCheck& t) {
         serve(*service, "replayed", t.new_program);
         std::string sig = ours->sign(t.dir / "package", "version:0.1.9");
         // The 13 is the length of "version:0.1.9". The signature was made with the old comment,
         // so editing the text afterwards breaks the part of it that covers the comment.
         sig.replace(sig.find("version:0.1.9"), 13, "version:0.2.0");
         serve_text(*service, "latest.json", manifest("0.2.0", service->origin("/download/replayed"), sig));
       },
       "可信注释被改动过"},
      {"signed for an older version", [](UpdateCheck& t) { t.publish("old-version", "version:0.1.9"); }, "不符"},
      {"truncated", [](UpdateCheck& t) { t.publish("truncated", "version:0.2.0", nullptr, "?cut=1"); }, "连接中途断开了。"},
      {"oversized",
       [](UpdateCheck& t) {
         // One byte less than the package, so the limit is exceeded by the smallest possible
         // amount.
         t.updater_settings().max_package_bytes = t.new_program.size() - 1;
         t.publish("oversized");
       },
       "上限"},
      {"server hangs",
       [](UpdateCheck& t) {
         // The service holds the reply for 20 seconds, so a limit of one second is certain to run
         // out first.
         t.updater_settings().download_timeout = std::chrono::milliseconds(1000);
         t.publish("hangs", "version:0.2.0", nullptr, "?delay=20000");
       },
       "超时"},
      {"signed, but a program for another machine",
       [](UpdateCheck& t) {
         // The stand-in with its header's machine turned to aarch64 (183).
         Bytes arm = t.new_program;
         // Bytes 18 and 19 of an ELF header hold the machine number, low byte first in a
         // little-endian file. The altered program is then signed correctly, so the signature
         // passes and only the machine check can refuse it.
         arm[18] = 183, arm[19] = 0;
         write_bytes(t.dir / "package", arm);
         serve(*service, "arm", arm);
         serve_text(*service, "latest.json",
                    manifest("0.2.0", service->origin("/download/arm"), ours->sign(t.dir / "package", "version:0.2.0")));
       },
       "更新包是 aarch64 的程序"},
      {"package over http",
       [](UpdateCheck& t) {
         // Serves the package normally; the manifest is then replaced by one that differs in
         // giving a plain http address on the same host and port.
         t.publish("plain");
         std::string sig = ours->sign(t.dir / "package", "version:0.2.0");
         std::string url = "http://" + std::string(vesmire::config::service_host) + ":" +
                           std::to_string(service->port()) + "/download/plain";
         serve_text(*service, "latest.json", manifest("0.2.0", url, sig));
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app starts with an empty dialog list and default settings, so limits shortened by one
    // case do not reach the next. SetUp() must follow, because it hands the settings to the new
    // app.
    app = FakeApp{};
    SetUp();
    c.arrange(*this);
    app.engine->answer = [](const MessageDialog&) { return true; };
    check(false);
    auto shown = dialogs();
    if (c.error) {
      // The download was agreed to and then failed, so the second dialog is the failure notice and
      // the question about installing is never asked.
      ASSERT_EQ(shown.size(), 2u);
      expect_question(shown[0], FOUND_SIMPLIFIED, "下载更新");
      expect_notice(shown[1], T8, c.error);
    } else {
      // A package address that is not https is a bad manifest: the check failed, and said nothing.
      EXPECT_TRUE(shown.empty());
    }
    expect_old_program_untouched();
  }
}

// Each broken reply is tried twice: an automatic check must stay silent, and a manual one must
// show exactly one notice with the reason.
TEST_F(UpdateCheck, AFailedCheckSpeaksOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::string endpoint;  // on the service
    const char* error;
    bool hangs = false;  // only then is the time limit shortened: a reply on a busy machine may take longer
  };
  const Case cases[] = {
      {"server hangs", "/slow?delay=20000", "超时", true},
      {"not found", "/download/missing.json", "404"},
      {"not JSON", "/notes?body=%3Chtml%3E", "JSON"},
      {"oversized", "/big?size=2000000", "上限"},
      {"redirect to http", "/moved?status=302&h=Location:http://127.0.0.1:1/latest.json", "服务器要转到不安全的地址，已拒绝。"},
  };
  for (const auto& c : cases) {
    for (bool manual : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (manual ? ", manual" : ", automatic"));
      // The app is replaced so that the altered settings can be registered from scratch. The
      // folder is not rebuilt, since a failed check must leave it as it was, which the end of the
      // loop confirms.
      app = FakeApp{};
      auto s = settings(*service, *ours, program);
      s.endpoint = service->origin(c.endpoint);
      if (c.hangs) s.check_timeout = std::chrono::milliseconds(1000);
      app.handle.manage(s);
      check(manual);
      auto shown = dialogs();
      if (!manual) {
        EXPECT_TRUE(shown.empty());
      } else {
        ASSERT_EQ(shown.size(), 1u);
        expect_notice(shown[0], T2, c.error);
      }
      expect_old_program_untouched();
    }
  }
}

// Settings that cannot be used, a malformed key or an http endpoint, must end the check with a
// notice and without a request for the manifest.
TEST_F(UpdateCheck, UnusableSettingsFailTheCheck) {
  for (auto spoil : std::vector<std::function<void(vesmire::updates::UpdaterSettings&)>>{
           [](auto& s) { s.pubkey = "not a key"; },
           [](auto& s) { s.endpoint = "http://" + std::string(vesmire::config::service_host) + "/latest.json"; },
       }) {
    app = FakeApp{};
    auto s = settings(*service, *ours, program);
    spoil(s);
    app.handle.manage(s);
    check(true);
    auto shown = dialogs();
    ASSERT_EQ(shown.size(), 1u);
    expect_notice(shown[0], T2, "");
    EXPECT_EQ(downloads_of("latest.json"), 0);
  }
}

TEST_F(UpdateCheck, NoNewerVersionIsToldOnlyWhenAsked) {
  // The running version is 0.1.13, so these are an equal version, an older one, and a pre-release
  // that ranks below the release it precedes.
  for (std::string announced : {"0.1.13", "0.1.12", "0.1.13-rc.1"}) {
    for (bool manual : {false, true}) {
      SCOPED_TRACE(announced + (manual ? ", manual" : ", automatic"));
      app = FakeApp{};
      app.handle.manage(settings(*service, *ours, program));
      publish("same");
      // Replaces the manifest from publish() with one for the announced version. The package is
      // available and correctly signed for that version, so only the version comparison can hold
      // the update back.
      serve_text(*service, "latest.json",
                 manifest(announced, service->origin("/download/same"), ours->sign(dir / "package", "version:" + announced)));
      check(manual);
      auto shown = dialogs();
      if (manual) {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Vesmire更新");
        EXPECT_EQ(shown[0].text, "已经是最新版本。");
        EXPECT_FALSE(shown[0].accept_label || shown[0].decline_label);
      } else {
        EXPECT_TRUE(shown.empty());
      }
      expect_old_program_untouched();
    }
  }
}

TEST_F(UpdateCheck, DecliningEitherQuestionKeepsTheProgramAndTheNextCheckAsksAgain) {
  publish("declined");
  app.engine->answer = [](const MessageDialog&) { return false; };
  check(false);
  // Declining the first question ends the check: one dialog, and no request for the package.
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_EQ(downloads_of("declined"), 0);
  expect_old_program_untouched();

  // Yes to the download, no to the installation: the package is dropped...
  app.engine->answer = [](const MessageDialog& d) { return d.accept_label == "下载更新"; };
  check(true);
  auto shown = dialogs();
  // Dialogs add up across checks: one from the first check and two from this one, so index 2 is
  // the question about installing.
  ASSERT_EQ(shown.size(), 3u);
  expect_question(shown[2], DOWNLOADED_SIMPLIFIED, "安装并重启");
  EXPECT_EQ(downloads_of("declined"), 1);
  expect_old_program_untouched();

  // ...and the next check downloads it again.
  app.engine->answer = [](const MessageDialog&) { return true; };
  check(true);
  // Still 1, not 2, because the count above emptied the log; this is the new download made by the
  // third check.
  EXPECT_EQ(downloads_of("declined"), 1);
  EXPECT_EQ(read_bytes(program), new_program);
  EXPECT_EQ(restarts().size(), 1u);
}

TEST_F(UpdateCheck, AFailedInstallationLeavesTheProgramAsItWas) {
  // A folder where the program should be: the rename over it fails.
  fs::remove(program);
  fs::create_directory(program);
  // The file makes the folder non-empty and serves as a witness that the failed installation did
  // not touch its content.
  fs::path inside = program / "kept";
  write_bytes(inside, old_program);
  publish("cannot-install");
  app.engine->answer = [](const MessageDialog&) { return true; };
  check(false);
  auto shown = dialogs();
  // Both questions were accepted and the package passed verification, so the failure appears only
  // as a third dialog, after the question about installing.
  ASSERT_EQ(shown.size(), 3u);
  expect_notice(shown[2], T11, "无法替换程序文件");
  EXPECT_EQ(read_bytes(inside), old_program);
  // The one entry is the folder standing in the program's place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "installed"), {}), 1) << "a temporary file was left";
  EXPECT_TRUE(restarts().empty());
  EXPECT_EQ(UPDATE_CHECK_RUNNING.load(), 0);
}

// Covers the state in which the new file is in place but the process is still the old one. The
// running flag then has to stay set, unlike after the other failures, so that no further check
// starts before the next start.
TEST_F(UpdateCheck, AFailedRestartSaysTheNextStartRunsTheNewVersion) {
  publish("no-restart");
  app.engine->answer = [](const MessageDialog&) { return true; };
  app.engine->restart_failure = vesmire::Error{"无法启动 " + program.string() + "：没有执行权限"};
  for (bool traditional : {false, true}) {
    SCOPED_TRACE(traditional ? "traditional" : "simplified");
    vesmire::TRADITIONAL = traditional;
    // The first round installed the new program, so the old one is put back to give the second
    // round something to replace.
    write_bytes(program, old_program);
    UPDATE_CHECK_RUNNING = 1;  // as the check's start sets it
    check(false);
    auto shown = dialogs();
    ASSERT_EQ(shown.size(), 3u);
    expect_notice(shown[2],
                  traditional ? "新版已安裝，但沒能重新啟動；下次啟動時就會執行新版本。\n"
                              : "新版已安装，但没能重启；下次启动时就会运行新版本。\n",
                  "：没有执行权限");
    EXPECT_EQ(read_bytes(program), new_program) << "the new program stays in place for the next start";
    // The installed version waits for the next start: the menu item does not
    // download and install it again.
    EXPECT_EQ(UPDATE_CHECK_RUNNING.load(), 1);
    // With the flag still at 1 this call must return without starting a check; the dialog count
    // stays at three.
    vesmire::start_update_check(app.handle, true);
    EXPECT_EQ(dialogs().size(), 3u);
    // Undoes by hand what the check leaves set on purpose, so that the next round and later tests
    // can run checks again.
    UPDATE_CHECK_RUNNING = 0;
    app.engine->dialogs.clear();
  }
  // One attempt for each script; the engine records a restart even when it is told to fail it.
  EXPECT_EQ(restarts().size(), 2u);
}

// The script is read for each dialog when it is shown, not once per check. The answer callback
// changes the flag while a question is open, and the next dialog of the same check must already
// follow the new value.
TEST_F(UpdateCheck, EveryTextFollowsTheScriptAtTheMomentItIsShown) {
  publish("traditional");
  vesmire::TRADITIONAL = 1;
  app.engine->answer = [](const MessageDialog& d) {
    // Switched back while the first question is open: only later dialogs change.
    if (d.accept_label == "下載更新") vesmire::TRADITIONAL = 0;
    return true;
  };
  // A limit of one byte makes the download fail, so the second dialog is a failure notice.
  updater_settings().max_package_bytes = 1;
  check(true);
  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 2u);
  expect_question(shown[0], "發現新版本 0.2.0（目前 0.1.13）。\n將在背景下載，下載完再由你確認安裝。", "下載更新", "稍後");
  expect_notice(shown[1], T8, "上限");

  vesmire::TRADITIONAL = 1;
  app.engine->answer = [](const MessageDialog&) { return true; };
  // Raises the limit to 1,048,576 bytes so that the download succeeds this time and the check gets
  // as far as installing.
  updater_settings().max_package_bytes = std::size_t(1) << 20;
  // The folder "nowhere" is never created, so the installer cannot write its file beside the
  // program.
  updater_settings().program = (dir / "nowhere" / "vesmire").string();
  check(true);
  shown = dialogs();
  // Two dialogs from the first check and three from this one. Index 2 is the question about
  // downloading, 3 the one about installing, and 4 the notice.
  ASSERT_EQ(shown.size(), 5u);
  expect_question(shown[3], "新版已下載並通過驗簽。\n請確認排盤已儲存，再安裝並重新啟動。", "安裝並重新啟動", "稍後");
  expect_notice(shown[4], "更新未安裝，仍可繼續使用目前版本。\n", "無法在程式所在的資料夾寫入：");

  vesmire::TRADITIONAL = 1;
  // Announces the running version, so the check ends at the comparison although "x" is no usable
  // signature.
  serve_text(*service, "latest.json", manifest("0.1.13", service->origin("/download/x"), "x"));
  check(true);
  EXPECT_EQ(dialogs().back().text, "已經是最新版本。");
  serve_text(*service, "latest.json", "{");
  check(true);
  expect_notice(dialogs().back(), "暫時無法檢查更新，請稍後再試。\n", "JSON");
}

// Two overloads bring both kinds of outcome to one string. The placeholder for success is the same
// in both scripts, so a case that unexpectedly succeeds also fails the later test that the two
// texts differ.
template <class T>
std::string reason(const vesmire::Result<T>& result) {
  const vesmire::Error* error = vesmire::error_of(result);
  return error ? error->message : "(no failure)";
}
std::string reason(const vesmire::Status& status) { return status ? status->message : "(no failure)"; }

// Characters that Traditional writes otherwise, and mainland words that it
// says otherwise: none of them may reach a page shown in Traditional.
constexpr std::string_view SIMPLIFIED_ONLY[] = {
    "签", "验", "证", "钥", "书", "体", "务", "网", "络", "时", "节", "这", "说", "没", "续", "应", "无",
    "设", "为", "机", "号", "码", "数", "据", "错", "误", "个", "与", "写", "态", "传", "单", "对", "载",
    "连", "线", "头", "识", "别", "执", "权", "启", "动", "组", "运", "内", "复", "过", "语", "义", "释",
    "编", "里", "程序", "文件", "更新包", "地址", "支持"};

// Each row holds a function that provokes one failure and returns its text. The loop calls it once
// per script, so the functions must be repeatable and must do their work when called, not when the
// table is built.
TEST_F(UpdateCheck, EveryReasonForAFailureIsToldInThePagesScript) {
  using vesmire::updates::Updater;
  using vesmire::updates::UpdaterSettings;
  const std::string platform(vesmire::updates::PLATFORM_KEY);
  // Works on a copy of the settings, so spoiling one field does not affect other rows. `spoil` is
  // captured by value because the returned function outlives this call.
  const auto made_with = [this](std::function<void(UpdaterSettings&)> spoil) {
    return [this, spoil] {
      UpdaterSettings s = updater_settings();
      spoil(s);
      return reason(Updater::make(s));
    };
  };
  const auto checked_with = [this](nlohmann::json manifest_json, std::function<void(UpdaterSettings&)> spoil = {}) {
    return [this, manifest_json, spoil] {
      // A JSON string is served as raw text, which allows broken manifests such as "{"; other
      // values are serialised first. The manifest is published inside the function because all the
      // rows share the one name "latest.json".
      serve_text(*service, "latest.json", manifest_json.is_string() ? manifest_json.get<std::string>() : manifest_json.dump());
      UpdaterSettings s = updater_settings();
      if (spoil) spoil(s);
      // std::get throws if the settings themselves are refused, so `spoil` may change only things
      // that Updater::make accepts.
      return reason(std::get<Updater>(Updater::make(s)).check());
    };
  };
  const auto key = std::get<vesmire::updates::PublicKey>(vesmire::updates::read_public_key(ours->pubkey_setting()));
  const auto verified = [key](Bytes bytes, std::string signature_file) {
    return [key, bytes, signature_file] {
      return reason(vesmire::updates::verify_package(bytes, base64(signature_file), key, "0.2.0"));
    };
  };
  const auto on_x86_64 = [](Bytes package) {
    // The local machine is fixed as x86_64 instead of being detected, so the expected texts do not
    // depend on where the tests run.
    return [package] { return reason(vesmire::updates::check_program_machine(package, {"x86_64", 62, 2, 1})); };
  };
  const auto started = [](int error_number) {
    // Turns an error number straight into its message without trying to start anything, which
    // covers causes that are hard to bring about, such as lack of memory.
    return [error_number] { return vesmire::platform::exec_error("/opt/vesmire", error_number).message; };
  };

  const std::string signature = ours->sign(dir / "package", "version:0.2.0");
  Bytes changed = new_program;
  changed.back() ^= 1;
  const std::string zeros(72, '\0');
  // A runnable script but not an ELF file. It is properly signed below, so the download passes
  // verification and is refused for its missing ELF header.
  const Bytes script = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};
  write_bytes(dir / "script", script);
  serve(*service, "script", script);
  // Built by hand with the version, the running version, the address and the signature, so
  // download() can be called without a check before it.
  const vesmire::updates::Update script_update{"0.2.0", "0.1.13", service->origin("/download/script"),
                                               base64(ours->sign(dir / "script", "version:0.2.0"))};
  const fs::path missing = dir / "missing";

  struct Case {
    const char* name;
    std::function<std::string()> fail;
    std::string simplified;
    bool whole = true;  // else a part of it: the rest is not ours to fix
  };
  const Case cases[] = {
      {"endpoint over http", made_with([](auto& s) { s.endpoint = "http://example.com/latest.json"; }),
       "更新地址不是 https 地址"},
      {"running version not semantic", made_with([](auto& s) { s.current_version = "0.1"; }),
       "当前版本号不是语义化版本：0.1"},
      {"key not base64", made_with([](auto& s) { s.pubkey = "not a key"; }), "更新公钥不可用：公钥不是有效的 base64"},
      {"key file without its comment", made_with([](auto& s) { s.pubkey = base64("no comment\nRWQ=\n"); }),
       "更新公钥不可用：公钥文件格式不对"},
      {"key line broken", made_with([](auto& s) { s.pubkey = base64("untrusted comment: k\nRWQ=\n"); }),
       "更新公钥不可用：公钥格式不对"},
      {"HTTP error status", checked_with("{}", [this](auto& s) { s.endpoint = service->origin("/download/none.json"); }),
       "服务器回复 HTTP 404"},
      {"manifest over its limit", checked_with("{}", [](auto& s) { s.max_manifest_bytes = 1; }),
       "文件超过 1 字节 的上限"},
      {"service hangs",
       checked_with("{}",
                    [this](auto& s) {
                      s.endpoint = service->origin("/slow?delay=20000");
                      s.check_timeout = std::chrono::milliseconds(1000);
                    }),
       "网络超时（1 秒）"},
      {"manifest not JSON", checked_with("{"), "更新清单不是有效的 JSON 对象"},
      {"manifest without a version", checked_with({{"platforms", nlohmann::json::object()}}), "更新清单缺少版本号"},
      {"version not semantic", checked_with({{"version", "2"}}), "更新清单的版本号不是语义化版本：2"},
      {"no platforms", checked_with({{"version", "0.2.0"}}), "更新清单缺少 platforms"},
      {"no package for this machine", checked_with({{"version", "0.2.0"}, {"platforms", nlohmann::json::object()}}),
       "更新清单里没有 " + platform + " 的更新包"},
      {"package over http",
       checked_with({{"version", "0.2.0"}, {"platforms", {{platform, {{"url", "http://example.com/p"}, {"signature", ""}}}}}}),
       "更新包的地址不是 https 地址"},
      {"package without a signature",
       checked_with({{"version", "0.2.0"}, {"platforms", {{platform, {{"url", "https://example.com/p"}}}}}}),
       "更新清单缺少更新包的签名"},
      {"bad signature", verified(changed, signature), "更新包的签名不符"},
      {"foreign key", verified(new_program, theirs->sign(dir / "package", "version:0.2.0")), "不是本程序的更新密钥",
       false},
      {"trusted comment changed",
       verified(new_program, [&] {
         std::string sig = ours->sign(dir / "package", "version:0.1.9");
         return sig.replace(sig.find("version:0.1.9"), 13, "version:0.2.0");
       }()),
       "签名的可信注释被改动过"},
      {"no version signed", verified(new_program, ours->sign(dir / "package", "file:package")), "签名没有写明版本"},
      {"another version signed", verified(new_program, ours->sign(dir / "package", "version:0.1.9")),
       "签名写明的版本与公布的版本 0.2.0 不符"},
      {"unknown algorithm", verified(new_program, with_algorithm(signature, "Xx")), "签名算法不受支持"},
      {"signature file cut short", verified(new_program, "untrusted comment: x\n"), "签名文件格式不对"},
      {"signature line broken", verified(new_program, "untrusted comment: x\nQQ==\ntrusted comment: v\nQQ==\n"),
       "签名格式不对"},
      {"signature not base64",
       [&] { return reason(vesmire::updates::verify_package(new_program, "@@@@", key, "0.2.0")); },
       "签名不是有效的 base64"},
      {"non-ELF package, signed and downloaded",
       [&] { return reason(std::get<Updater>(Updater::make(updater_settings())).download(script_update)); },
       "更新包不是 Linux 程序（没有 ELF 文件头）"},
      {"another machine", on_x86_64(elf_header(2, 1, 3, 183)), "更新包是 aarch64 的程序，本机是 x86_64"},
      {"unknown big-endian machine", on_x86_64(elf_header(2, 2, 2, 9999)),
       "更新包是机器编号 9999（64 位，大端）的程序，本机是 x86_64"},
      {"unknown ELF class", on_x86_64(elf_header(3, 1, 2, 62)), "更新包的 ELF 文件头无法识别"},
      {"object file", on_x86_64(elf_header(2, 1, 1, 62)), "更新包不是可执行程序"},
      {"restart into a missing program", [&] { return vesmire::platform::replace_process(missing.string()).message; },
       "无法启动 " + missing.string() + "：找不到程序文件"},
      {"restart refused", started(EACCES), "无法启动 /opt/vesmire：没有执行权限"},
      {"restart into no program", started(ENOEXEC), "无法启动 /opt/vesmire：不是本机能运行的程序"},
      {"restart into a program being written", started(ETXTBSY), "无法启动 /opt/vesmire：程序文件正被改写"},
      {"restart without memory", started(ENOMEM), "无法启动 /opt/vesmire：内存不足"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vesmire::TRADITIONAL = 0;
    const std::string simplified = c.fail();
    if (c.whole)
      EXPECT_EQ(simplified, c.simplified);
    else
      EXPECT_NE(simplified.find(c.simplified), std::string::npos) << simplified;
    vesmire::TRADITIONAL = 1;
    const std::string traditional = c.fail();
    // Equal texts would mean that the message ignores the script, or that nothing failed at all.
    EXPECT_NE(traditional, simplified);
    // The whole message is searched, including for rows that compare only a part of the Simplified
    // text.
    for (std::string_view mark : SIMPLIFIED_ONLY)
      EXPECT_EQ(traditional.find(mark), std::string::npos) << mark << " in " << traditional;
  }
}

// Calls install() directly with bytes that never went through download(), to show that it does not
// rely on an earlier verification.
TEST_F(UpdateCheck, InstallingVerifiesThePackageAgain) {
  auto made = vesmire::updates::Updater::make(updater_settings());
  ASSERT_FALSE(vesmire::error_of(made));
  const auto& updater = std::get<vesmire::updates::Updater>(made);
  vesmire::updates::Update update{"0.2.0", "0.1.13", service->origin("/download/unused"),
                                  base64(ours->sign(dir / "package", "version:0.2.0"))};
  Bytes changed = new_program;
  changed.back() ^= 1;
  auto installed = updater.install(update, changed);
  ASSERT_TRUE(vesmire::error_of(installed));
  EXPECT_NE(vesmire::error_of(installed)->message.find("签名不符"), std::string::npos);
  // The refusal has to come before anything is written to the installed folder.
  expect_old_program_untouched();
  // The same update with the right bytes goes through, so the refusal above was due to the changed
  // byte alone.
  ASSERT_FALSE(vesmire::error_of(updater.install(update, new_program)));
  EXPECT_EQ(read_bytes(program), new_program);
}

// Waits for the running check to end; the task runs on a thread of its own.
bool wait_idle() {
  // The generous limit turns a check that never ends into a failed assertion instead of a test run
  // that hangs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (UPDATE_CHECK_RUNNING.load() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Holds the first check inside its question and starts a second one meanwhile. The second start
// must be dropped, not queued, and once the first has ended a new start must work again.
TEST_F(UpdateCheck, OnlyOneCheckRunsAtATime) {
  publish("one-at-a-time");
  std::mutex mutex;
  std::condition_variable changed;
  bool asking = false, release = false;
  // Runs on the check's thread and blocks it until `release` is set. It refers to local variables
  // of this test, so the check has to end before they go out of scope.
  app.engine->answer = [&](const MessageDialog&) {
    std::unique_lock lock(mutex);
    asking = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    return false;
  };
  vesmire::start_update_check(app.handle, false);
  {
    std::unique_lock lock(mutex);
    // Waits until the question is really open; starting the second check earlier would not prove
    // that it was turned away while the first was waiting. The predicate also covers a
    // notification sent before the wait began.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return asking; }));
  }
  // The menu item while the start-up check waits on its question.
  vesmire::start_update_check(app.handle, true);
  EXPECT_EQ(UPDATE_CHECK_RUNNING.load(), 1);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(wait_idle());
  // One dialog in total shows that the second start neither ran beside the first check nor was
  // kept for later.
  EXPECT_EQ(dialogs().size(), 1u);

  // Declined: the menu item checks and asks again.
  vesmire::start_update_check(app.handle, true);
  // `release` is still true, so this time the callback declines at once instead of blocking.
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(dialogs().size(), 2u);
  expect_old_program_untouched();
}

}  // namespace
