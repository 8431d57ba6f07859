// The whole road of an API call: a page in a real WebKitGTK window fetches
// 'api/…', the shell forwards it over TLS to the fake service, the reply
// reaches the page and the cookie it set reaches the disk; after a restart of
// the shell the next call carries that cookie. Each run of the shell is a
// child process of this test (the same program, one phase selected by the
// environment). Runs under xvfb-run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../scratch_home.hpp"
#include "assets/app_context.hpp"
#include "fake_service.hpp"
#include "phase_child.hpp"
#include "url/app_origin.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "proxy/cookie_file.hpp"

const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

constexpr const char* PHASE = "PROXY_END_TO_END_PHASE";
constexpr const char* CA = "PROXY_END_TO_END_CA";
constexpr const char* PORT = "PROXY_END_TO_END_PORT";

int loads = 0;

// One run of the shell: set-up of the shared state as the program does it
// (reading VESMIRE_REMOTE and the data folder), with the test certificate
// trusted and the service host sent to loopback; then one window.
std::string run_page(const std::string& script) {
  std::string port = std::getenv(PORT);
  ClientSettings client;
  client.ca_file = std::getenv(CA);
  client.resolve.push_back(std::string(config::service_host) + ":" + port + ":127.0.0.1");

  AppBuilder builder;
  builder.on_window_event([](Window&, const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::LoadFinished) ++loads;
  });
  builder.register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  builder.setup([client](AppHandle app) { return setup_shared_state(app, client); });
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
  if (const Error* error = error_of(built)) return "no display: " + error->message;
  App& app = keep_until_exit(std::get<App>(std::move(built)));
  if (auto error = start_without_loop(app)) return "set-up failed: " + error->message;
  Result<Window> window = WebviewWindowBuilder(app.handle(), "main", APP_ORIGIN + "/csp.html").build();
  if (const Error* error = error_of(window)) return "no window: " + error->message;
  if (!pump_until([] { return loads > 0; }, LOAD_LIMIT)) return "the page did not load";
  ScriptResult result = run_page_function(std::get<Window>(window), script, SCRIPT_LIMIT);
  return result.ok ? result.value : "script failed: " + result.value;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// The two runs of the shell; they only run as children of the test below.
TEST(EndToEndPhase, PageSignsIn) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside EndToEnd.CookieSurvivesARestart";
  EXPECT_EQ(run_page("const r = await fetch('api/auth/login?body=welcome"
                     "&h=Set-Cookie%3Asid%3De2e%3B%20Path%3D%2F%3B%20Max-Age%3D3600%3B%20HttpOnly"
                     "&h=Set-Cookie%3Aseen%3D1%3B%20Path%3D%2F', { method: 'POST', body: '{}' });"
                     "return [r.status, await r.text(), document.cookie, r.headers.get('set-cookie')]"),
            "[200,\"welcome\",\"\",null]");
}

TEST(EndToEndPhase, PageCallsAgain) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside EndToEnd.CookieSurvivesARestart";
  EXPECT_EQ(run_page("const r = await fetch('api/me?echo=1');"
                     "const seen = (await r.json()).headers;"
                     "const at = seen.findIndex(h => h.toLowerCase() === 'cookie');"
                     "return [r.status, at < 0 ? null : seen[at + 1]]"),
            "[200,\"sid=e2e\"]");
}

TEST(EndToEnd, CookieSurvivesARestart) {
  fake::Service service;
  auto home = fresh_folder("proxy-end-to-end");
  auto run = [&](const char* phase) {
    return fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home, std::string("EndToEndPhase.") + phase));
  };

  ASSERT_EQ(run("PageSignsIn"), "exit 0");
  // The page's analytics script goes the same road, but may still be on its way.
  std::vector<std::string> urls;
  for (const auto& entry : service.log())
    if (entry["url"].get<std::string>().starts_with("/api/")) urls.push_back(entry["url"]);
  EXPECT_EQ(urls, (std::vector<std::string>{
                      "/api/auth/login?body=welcome&h=Set-Cookie%3Asid%3De2e%3B%20Path%3D%2F%3B%20Max-Age%3D3600"
                      "%3B%20HttpOnly&h=Set-Cookie%3Aseen%3D1%3B%20Path%3D%2F"}));
  auto file = home / "data" / config::identifier / ("cookies-" + std::string(config::service_host) + ".json");
  auto saved = read_cookie_file_text(read_file(file));
  ASSERT_TRUE(saved) << file;
  ASSERT_EQ(saved->size(), 1u);  // the session cookie went with the first run
  EXPECT_EQ(saved->at(0).raw.name, "sid");

  ASSERT_EQ(run("PageCallsAgain"), "exit 0");
  remove_home(home);
}
