// The browser sign-in in a real window with the built-in pages: the account
// dialog's Google link is caught by the main window's navigation policy, the
// system browser (a recorder here) gets the provider's address, the person
// finishes there (the test tells the fake service so), the task's claims pick
// the sign-in up, and the window reloads with "auth=ok" and shows the account.
// A restart of the shell is still signed in. Each run of the shell is a child
// process of this test. Runs under xvfb-run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../scratch_home.hpp"
#include "fake_service.hpp"
#include "shell_window.hpp"
#include "phase_child.hpp"
#include "probe/probe.hpp"
#include "proxy/cookie_file.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

constexpr const char* PHASE = "SIGN_IN_WINDOW_PHASE";
constexpr const char* CA = "SIGN_IN_WINDOW_CA";
constexpr const char* PORT = "SIGN_IN_WINDOW_PORT";

std::vector<std::string> opened;

ClientSettings client_settings() {
  ClientSettings client;
  client.user_agent = shell_user_agent();
  client.ca_file = std::getenv(CA);
  client.resolve.push_back(std::string(config::service_host) + ":" + std::getenv(PORT) + ":127.0.0.1");
  return client;
}

// What the person does in the browser: the provider lets them in.
bool finish_in_browser(const std::string& location) {
  auto client = std::get<HttpClient>(HttpClient::build(client_settings(), std::make_shared<SharedJar>()));
  std::string body = nlohmann::json{{"state", location.substr(location.rfind('=') + 1)},
                                    {"email", "lan@example.com"}}.dump();
  auto url = std::get<Url>(parse_url("https://" + std::string(config::service_host) + ":" + std::getenv(PORT) +
                                     "/__google/finish"));
  auto sent = client.send({"POST", url, {{"Content-Type", "application/json"}}, {body.begin(), body.end()}});
  auto* reply = std::get_if<Received>(&sent);
  return reply && reply->head.status == 200;
}

// One run of the shell as the program sets it up, with the test certificate
// trusted, the service host sent to loopback and the system browser replaced
// by a recorder; its main window shows `path`.
std::optional<Window> open_shell(const std::string& path, std::string& failure) {
  AppBuilder builder;
  builder.plugin(Plugin::Opener).url_launcher([](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  return shell_window::open(std::move(builder), client_settings(), path, failure);
}

using shell_window::page;

const char* WHO = "const r = await fetch('api/me'); return (await r.json()).account?.email ?? null";

// Page script: waits (up to 50 s, inside the script limit) until `test` gives something.
std::string waiting(const std::string& test) {
  return "const wait = async (f) => { const end = performance.now() + 240000;"
         " while (performance.now() < end) { const v = f(); if (v) return v;"
         " await new Promise((ok) => setTimeout(ok, 50)); } return null; };"
         "return await wait(() => " + test + ");";
}

// The account dialog as it shows: title, message and the button's text.
const char* DIALOG = "(() => { const d = document.querySelector('#accountDialog[open]');"
                     " return d && [d.querySelector('#accountTitle').textContent,"
                     " d.querySelector('.sheet__message').textContent,"
                     " document.querySelector('.account-entry').textContent]; })()";

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// The two runs of the shell; they only run as children of the test below.
TEST(SignInWindowPhase, SignsInThroughTheBrowser) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside SignInWindow.SignsInAndStaysSignedIn";
  std::string failure;
  auto window = open_shell("/ganzhili.html?x=1", failure);
  ASSERT_TRUE(window) << failure;
  EXPECT_EQ(page(*window, WHO), "null");

  int before = shell_window::loads;
  // The Google way shows once the service has said that it is offered.
  // The entry is the page modules' own: the load event may come before they have run.
  EXPECT_EQ(page(*window, waiting("((e) => e && (e.click(), true))(document.querySelector('.account-entry'))")), "true");
  EXPECT_EQ(page(*window, waiting("document.querySelector('#accountDialog .acct__google')?.getAttribute('href')")),
            "\"api/auth/google/start?back=%2Fganzhili.html%3Fx%3D1\"");
  EXPECT_EQ(page(*window, "document.querySelector('#accountDialog .acct__google').click(); return 1"), "1");
  ASSERT_TRUE(pump_until([] { return !opened.empty(); }, SCRIPT_LIMIT)) << "the browser was not asked";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("https://accounts.google.com/o/oauth2/v2/auth?")) << opened[0];
  // The navigation was refused: the page is still there, unreloaded.
  EXPECT_EQ(page(*window, "return location.href"), "\"" + APP_ORIGIN + "/ganzhili.html?x=1\"");
  EXPECT_EQ(shell_window::loads, before);

  ASSERT_TRUE(finish_in_browser(opened[0]));
  // The first claim goes out three seconds after the browser opened.
  ASSERT_TRUE(pump_until([&] { return shell_window::loads > before; }, LOAD_LIMIT)) << "the window was not reloaded";
  EXPECT_EQ(page(*window, waiting(DIALOG)), "[\"账号\",\"已登录。\",\"账号\"]");
  // The return is taken off the address once read.
  EXPECT_EQ(page(*window, "return location.href"), "\"" + APP_ORIGIN + "/ganzhili.html\"");
  EXPECT_EQ(page(*window, "return document.querySelector('.acct__who').textContent"), "\"lan@example.com\"");
}

TEST(SignInWindowPhase, StillSignedInAfterARestart) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside SignInWindow.SignsInAndStaysSignedIn";
  std::string failure;
  auto window = open_shell("/ganzhili.html", failure);
  ASSERT_TRUE(window) << failure;
  EXPECT_EQ(page(*window, WHO), "\"lan@example.com\"");
  EXPECT_EQ(page(*window, waiting("document.querySelector('.account-entry')?.textContent === '账号'")), "true");
}

TEST(SignInWindow, SignsInAndStaysSignedIn) {
  fake::Service service;
  auto home = fresh_folder("sign-in-window");
  auto run = [&](const char* phase) {
    return fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home, std::string("SignInWindowPhase.") + phase));
  };

  ASSERT_EQ(run("SignsInThroughTheBrowser"), "exit 0");
  std::vector<nlohmann::json> auth;
  for (const auto& entry : service.log())
    if (entry["url"].get<std::string>().starts_with("/api/auth/")) auth.push_back(entry);
  ASSERT_GE(auth.size(), 2u);
  EXPECT_EQ(auth[0]["url"], "/api/auth/google/start?back=%2Fganzhili.html%3Fx%3D1");
  for (std::size_t i = 1; i < auth.size(); ++i) EXPECT_EQ(auth[i]["url"], "/api/auth/google/claim");
  auto file = home / "data" / config::identifier / ("cookies-" + std::string(config::service_host) + ".json");
  auto saved = read_cookie_file_text(read_file(file));
  ASSERT_TRUE(saved) << file;
  std::vector<std::string> names;
  for (const auto& cookie : *saved) names.push_back(cookie.raw.name);
  EXPECT_EQ(names, std::vector<std::string>{"sid"});

  ASSERT_EQ(run("StillSignedInAfterARestart"), "exit 0");
  remove_home(home);
}
