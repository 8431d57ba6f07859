// The update check in the real program's dialogs: set-up's automatic check
// with nothing new says nothing; the menu item finds a new version, both
// questions are answered with clicks, and the process becomes the new
// program. The phase runs as a child of the test, as the restart replaces
// its process. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../scratch_home.hpp"
#include "main/app_menu.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/setup_shell.hpp"
#include "platform/application.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "update_fixture.hpp"
#include "updates/update_check.hpp"
#include "url/app_origin.hpp"

const vesmire::FileTable& shell_fixture_files();

namespace {

using namespace update_fixture;
using namespace std::chrono_literals;
using namespace vesmire;
using namespace vesmire::platform;

constexpr const char* PHASE_SETTINGS = "UPDATE_WINDOW_SETTINGS";

bool dialog_shows(const std::string& text) {
  return pump_until([&] { auto d = shown_message_dialog(); return d && d->text == text; }, LOAD_LIMIT);
}

// For a person to look at.
void picture(const std::string& name) {
  auto png = fs::path(VESMIRE_SCREENSHOT_DIR) / (name + ".png");
  EXPECT_TRUE(save_dialog_picture(png.string())) << png;
}

TEST(UpdateWindowPhase, AnswerBothQuestions) {
  const char* text = std::getenv(PHASE_SETTINGS);
  if (!text) GTEST_SKIP() << "runs only as a child of UpdateWindow";
  auto given = nlohmann::json::parse(text);
  updates::UpdaterSettings settings;
  settings.endpoint = given["current"];
  settings.pubkey = given["pubkey"];
  settings.current_version = "0.1.13";
  settings.trust.ca_file = given["ca"];
  settings.trust.resolve = given["resolve"].get<std::vector<std::string>>();
  settings.program = given["program"];

  AppBuilder builder;
  builder.plugin(Plugin::Opener).plugin(Plugin::Dialogs).plugin(Plugin::Updater)
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
      .setup(setup_shell);
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
  ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
  App& app = keep_until_exit(std::get<App>(std::move(built)));
  ASSERT_TRUE(app.handle().manage(settings));

  // Set-up's automatic check: nothing newer, nothing shown.
  ASSERT_FALSE(start_without_loop(app));
  ASSERT_TRUE(pump_until([] { return UPDATE_CHECK_RUNNING.load() == 0; }, LOAD_LIMIT));
  EXPECT_FALSE(shown_message_dialog());

  app.handle().try_state<updates::UpdaterSettings>()->endpoint = given["latest"];
  Window main = *get_window(app.handle(), MAIN_WINDOW_LABEL);
  ASSERT_TRUE(choose_menu_item(main, "检查更新…"));
  ASSERT_TRUE(dialog_shows("发现新版本 0.2.0（当前 0.1.13）。\n将在后台下载，下载完再由你确认安装。"));
  auto found = *shown_message_dialog();
  EXPECT_EQ(found.title, "Vesmire更新");
  EXPECT_EQ(found.buttons, (std::vector<std::string>{"稍后", "下载更新"}));
  // The menu item again while the question is open: no second check.
  ASSERT_TRUE(choose_menu_item(main, "检查更新…"));
  picture("update-found");
  ASSERT_TRUE(click_dialog_button("下载更新"));

  ASSERT_TRUE(dialog_shows("新版已下载并通过验签。\n请确认排盘已保存，再安装并重启。"));
  auto install = *shown_message_dialog();
  EXPECT_EQ(install.title, "Vesmire更新");
  EXPECT_EQ(install.buttons, (std::vector<std::string>{"稍后", "安装并重启"}));
  picture("update-install");
  if (::testing::Test::HasFailure()) return;
  std::fflush(nullptr);
  ASSERT_TRUE(click_dialog_button("安装并重启"));
  // The restart replaces this process; coming back here is the failure.
  pump_until([] { return false; }, LOAD_LIMIT);
  ADD_FAILURE() << "the program did not restart";
}

TEST(UpdateWindow, TheMenuItemAsksTwiceAndTheNewProgramStarts) {
  fake::Service service;
  const fs::path home = use_scratch_home("update-window");
  KeyPair keys(home / "keys");
  fs::create_directories(home / "installed");
  const fs::path program = home / "installed" / "vesmire";
  fs::copy_file(STAND_IN_OLD, program);
  const Bytes new_program = read_bytes(STAND_IN_NEW);
  write_bytes(home / "package", new_program);
  serve(service, "vesmire-0.2.0", new_program);
  const std::string signature = keys.sign(home / "package", "timestamp:1797000000\tversion:0.2.0");
  serve_text(service, "current.json", manifest("0.1.13", service.origin("/download/vesmire-0.2.0"), signature));
  serve_text(service, "latest.json", manifest("0.2.0", service.origin("/download/vesmire-0.2.0"), signature));

  nlohmann::json given = {{"current", service.origin("/download/current.json")},
                          {"latest", service.origin("/download/latest.json")},
                          {"pubkey", keys.pubkey_setting()},
                          {"ca", service.client().ca_file},
                          {"resolve", service.client().resolve},
                          {"program", program.string()}};
  setenv(PHASE_SETTINGS, given.dump().c_str(), 1);
  std::string output;
  try {
    output = run({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=UpdateWindowPhase.*"});
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  unsetenv(PHASE_SETTINGS);
  // The phase's own report, then the new program's word as the last line.
  EXPECT_TRUE(output.ends_with("\nnew stand-in\n")) << output;
  EXPECT_EQ(read_bytes(program), new_program);

  // One check from set-up and one from the menu; the second choice did nothing.
  int manifests = 0, packages = 0;
  for (const auto& entry : service.log()) {
    std::string url = entry["url"];
    manifests += url.ends_with(".json");
    packages += url == "/download/vesmire-0.2.0";
  }
  EXPECT_EQ(manifests, 2);
  EXPECT_EQ(packages, 1);
  remove_home(home);
}

}  // namespace
