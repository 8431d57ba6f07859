// The main window's navigation, focus relay, outside links and sign-in return
// in a real WebKitGTK window, with the system handler replaced by a recorder.
// Runs under xvfb-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "assets/app_config.hpp"
#include "../scratch_home.hpp"
#include "url/app_origin.hpp"
#include "main/main_window.hpp"
#include "main/navigation_policy.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/sign_in_return.hpp"
#include "platform/application.hpp"
#include "probe/menu_probe.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"

#include "real_input.hpp"

// Opens the main window once for the suite, moves its page by load_url, by scripts and by clicks,
// and checks where the page stands and which addresses reached the system handler. That handler is
// a recorder filling opened(), which is emptied before each test, while main_loads() keeps
// counting, so a wait compares with a count taken beforehand. A navigation that loads is awaited
// by its finished load; one that is cancelled never finishes, so decided() waits for the webview's
// decision instead.
const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

std::vector<std::string>& opened() {
  static std::vector<std::string> urls;
  return urls;
}

int& main_loads() {
  static int count = 0;
  return count;
}

void on_window_event(Window& window, const WindowEvent& event) {
  // The count comes from the main window alone, but each event goes on to the relay, which the
  // focus test depends on.
  if (event.kind == WindowEvent::Kind::LoadFinished && window.label() == "main") ++main_loads();
  relay_window_focus(window, event);
}

class NavWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = use_scratch_home("nav-window");

    AppBuilder builder;
    builder.plugin(Plugin::Opener)
        .url_launcher([](const std::string& url) {
          opened().push_back(url);
          return false;  // a handler that fails changes nothing
        })
        .on_window_event(on_window_event)
        .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
    Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
    ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
    app_ = &keep_until_exit(std::get<App>(std::move(built)));
    ASSERT_FALSE(start_without_loop(*app_));
    ASSERT_FALSE(open_main_window(app_->handle()));
    ASSERT_TRUE(pump_until([] { return main_loads() > 0; }, LOAD_LIMIT));
  }

  static void TearDownTestSuite() {
    remove_home(data_home_);
  }

  void SetUp() override {
    if (!app_) FAIL() << "the application could not be built: a missing window is a failure";
    opened().clear();
  }

  static Window main_window() { return *get_window(app_->handle(), MAIN_WINDOW_LABEL); }

  static std::string page(const std::string& body) {
    ScriptResult result = run_page_function(main_window(), body, SCRIPT_LIMIT);
    EXPECT_TRUE(result.ok) << result.value;
    return result.value;
  }

  static void go(const std::string& url) {
    // Counted before load_url, so that a load finishing at once is not missed. A failed ASSERT
    // returns from go alone, and the calling test goes on.
    int before = main_loads();
    main_window().load_url(url);
    ASSERT_TRUE(pump_until([&] { return main_loads() > before; }, LOAD_LIMIT)) << url;
  }

  // Runs `act` and waits until the webview has had the navigation it sets off decided.
  template <typename Act>
  static void decided(Act act) {
    int before = navigation_requests(main_window());
    act();
    ASSERT_TRUE(pump_until([&] { return navigation_requests(main_window()) > before; }, LOAD_LIMIT));
  }

  static inline App* app_ = nullptr;
  static inline std::filesystem::path data_home_;
};

TEST_F(NavWindow, ActivatingTheWindowAgainTellsThePage) {
  go(APP_ORIGIN + "/csp.html");
  // Focus events made by a script have isTrusted false and the engine's own have it true, so
  // counting the untrusted ones leaves just those the relay sent.
  page("window.heard = []; addEventListener('focus', e => heard.push(e.isTrusted));");
  auto synthetic = [] { return page("return heard.filter(trusted => !trusted).length"); };

  // A script the relay would run is queued ahead of the page's next one.
  send_focus(main_window(), false);
  EXPECT_EQ(synthetic(), "0");

  for (int round = 1; round <= 2; ++round) {
    send_focus(main_window(), true);
    EXPECT_TRUE(pump_until([&] { return synthetic() == std::to_string(round); }, SCRIPT_LIMIT)) << round;
    send_focus(main_window(), false);
  }
  // The wait in the loop stops as soon as the count fits; this last look would find an extra event
  // sent for an activation or a loss of focus.
  EXPECT_EQ(synthetic(), "2");
}

TEST_F(NavWindow, OutsideAddressesGoToTheSystemAndThePageStays) {
  std::string here = APP_ORIGIN + "/csp.html?stay=1";
  go(here);
  const char* attempts[] = {
      "https://example.com/a?b='c';d#e",  // to the system
      "mailto:someone@example.com",       // to the system
      "http://example.com/",              // refused
      "tel:+8613800000000",               // refused
      "/api/auth/google/start?mode=link&back=%2Fbazi.html",  // the sign-in task's
  };
  for (const char* target : attempts) {
    // The address goes between double quotes because the first one contains single quotes.
    decided([&] { page(std::string("location.href = \"") + target + "\""); });
    EXPECT_EQ(main_window().url(), here) << target;
  }
  // The webview hands the address over as its parser wrote it.
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.com/a?b=%27c%27;d#e", "mailto:someone@example.com"}));
}

TEST_F(NavWindow, TheServiceHostWithAPortIsServedByTheShellNotTheNetwork) {
  go(APP_ORIGIN + "/csp.html");
  int before = main_loads();
  page("location.href = 'https://" + std::string(config::service_host) + ":8443/index.html?p=1#f'");
  ASSERT_TRUE(pump_until([&] { return main_loads() > before; }, LOAD_LIMIT));
  // Host and port give way to the app origin, while path, query and fragment stay:
  // :8443/index.html?p=1#f ends as /index.html?p=1#f.
  EXPECT_EQ(main_window().url(), APP_ORIGIN + "/index.html?p=1#f");
  EXPECT_TRUE(opened().empty());
}

TEST_F(NavWindow, NewWindowLinksOpenOutsideAndNoSecondWindowAppears) {
  std::string here = APP_ORIGIN + "/csp.html";
  go(here);
  // The links are hung on window because a const inside the page function is gone when it returns,
  // and later calls name them.
  page(
      "const link = (href, target) => { const a = document.createElement('a'); a.href = href;"
      "  if (target) a.target = target; a.textContent = href; document.body.append(a); return a; };"
      "window.blank = link('https://zh.wikipedia.org/wiki/%E5%91%A8%E6%98%93', '_blank');"
      "window.blankHttp = link('http://example.com/plain', '_blank');"
      "window.blankFtp = link('ftp://example.com/', '_blank');"
      "window.same = link('http://example.com/ctrl');"
      "window.sameShift = link('mailto:a@example.com');");
  // The ftp link opens nothing, yet its decision is awaited too, so its absence from the list
  // below is a result and not a matter of timing.
  for (const char* link : {"blank", "blankHttp", "blankFtp"}) decided([&] { page(std::string(link) + ".click()"); });
  // Only a real click carries its keys; Ctrl on an ordinary link, then Shift.
  auto click = [](const char* link, bool ctrl, bool shift) {
    // Takes the link's middle in page coordinates, rounded so that sscanf reads two integers;
    // adding the page's origin makes it a screen point.
    std::string at = page(std::string("const r = ") + link + ".getBoundingClientRect();"
                          "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(at.c_str(), "[%d,%d]", &x, &y), 2) << at;
    ScreenPoint origin = page_origin(main_window());
    decided([&] { real_click(origin.x + x, origin.y + y, ctrl, shift); });
  };
  click("same", true, false);
  click("sameShift", false, true);
  // The http addresses are here though the same kind is refused as an ordinary navigation: asking
  // for a new window, by _blank or a Ctrl click, sends them out.
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://zh.wikipedia.org/wiki/%E5%91%A8%E6%98%93",
                                                "http://example.com/plain", "http://example.com/ctrl",
                                                "mailto:a@example.com"}));
  EXPECT_EQ(main_window().url(), here);
}

TEST_F(NavWindow, SignInReturnReloadsWithTheWordAndKeepsTheFragment) {
  go(APP_ORIGIN + "/csp.html?x=1#top");
  int before = main_loads();
  // Called from a task, off the UI thread.
  platform::AppHandle app = app_->handle();
  // The thread is joined before anything pumps, so the call must hand the reload over and return
  // without waiting for it.
  std::thread([app] { reload_main_with_auth(app, "ok"); }).join();
  ASSERT_TRUE(pump_until([&] { return main_loads() > before; }, LOAD_LIMIT));
  // The old query x=1 is replaced by auth=ok, not joined to it.
  EXPECT_EQ(main_window().url(), APP_ORIGIN + "/csp.html?auth=ok#top");
  EXPECT_EQ(page("return location.search"), "\"?auth=ok\"");
}

}  // namespace
