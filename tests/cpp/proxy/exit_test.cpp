// The program's own exit path with forwarded requests in flight (one hung,
// one streaming a body without end): no thread of the shell may still run
// when exit tears the libraries down. The shell runs as a child process of
// this test, the same program with one phase selected by the environment.
// Runs under xvfb-run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "assets/app_context.hpp"
#include "fake_service.hpp"
#include "phase_child.hpp"
#include "url/app_origin.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"

const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;

namespace {

constexpr const char* PHASE = "PROXY_EXIT_PHASE";
constexpr const char* CA = "PROXY_EXIT_CA";
constexpr const char* PORT = "PROXY_EXIT_PORT";
constexpr int THREAD_LEFT = 3;

// Registered last, so it runs first among the exit handlers: a thread of the
// shell still alive here would race the teardown of curl and OpenSSL.
void check_no_shell_thread() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return;
  while (dirent* entry = readdir(tasks)) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "vesmire-http" || name == "vesmire-task") std::_Exit(THREAD_LEFT);
  }
  closedir(tasks);
}

ClientSettings client_from_environment() {
  std::string port = std::getenv(PORT);
  ClientSettings client;
  client.ca_file = std::getenv(CA);
  client.resolve.push_back(std::string(config::service_host) + ":" + port + ":127.0.0.1");
  return client;
}

// True once the service has seen both requests of the page.
bool both_requests_seen(const HttpClient& client, int port, bool& hung, bool& endless) {
  auto url = std::get<Url>(
      parse_url("https://" + std::string(config::service_host) + ":" + std::to_string(port) + "/__log"));
  auto sent = client.send({"GET", url, {}, {}});
  if (auto* received = std::get_if<Received>(&sent)) {
    for (const auto& entry : nlohmann::json::parse(received->body.begin(), received->body.end())) {
      std::string seen = entry["url"];
      hung = hung || seen.starts_with("/api/hang");
      endless = endless || seen.starts_with("/api/endless");
    }
  }
  return hung && endless;
}

}  // namespace

TEST(ExitPhase, QuitWithRequestsInFlight) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside Exit.RequestsInFlightEndNoThreadLate";
  ClientSettings client = client_from_environment();
  AppBuilder builder;
  builder.on_window_event([](Window& window, const WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::LoadFinished) return;
    window.eval("fetch('api/hang?delay=600000'); fetch('api/endless?endless=1');");
  });
  builder.register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  builder.setup([client](AppHandle app) -> Status {
    if (Status failed = setup_shared_state(app, client)) return failed;
    Result<Window> window = WebviewWindowBuilder(app, "main", APP_ORIGIN + "/csp.html").build();
    if (const Error* error = error_of(window)) return *error;
    // The log is asked from the UI thread with a client of its own; the loop
    // ends once both requests are in flight, and the program exits its own way.
    struct Watch {
      HttpClient client = std::get<HttpClient>(HttpClient::build(client_from_environment(), std::make_shared<SharedJar>()));
      bool hung = false, endless = false;
    };
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          auto* watch = static_cast<Watch*>(data);
          if (!both_requests_seen(watch->client, std::atoi(std::getenv(PORT)), watch->hung, watch->endless))
            return G_SOURCE_CONTINUE;
          delete watch;  // its own client's thread ends here
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        new Watch);
    return std::nullopt;
  });
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
  ASSERT_FALSE(error_of(built)) << error_of(built)->message;
  std::atexit(check_no_shell_thread);
  std::get<App>(built).run([](AppHandle, RunEvent) {});
}

TEST(Exit, RequestsInFlightEndNoThreadLate) {
  fake::Service service;
  auto home = std::filesystem::temp_directory_path() / ("proxy-exit-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const int status = fake::run_phase_child({PHASE, CA, PORT}, service, home, "ExitPhase.QuitWithRequestsInFlight");
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status)) << "the shell ended by " << fake::ending_of(status);
  EXPECT_NE(WEXITSTATUS(status), THREAD_LEFT) << "a thread of the shell outlived its exit path";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::filesystem::remove_all(home);
}
