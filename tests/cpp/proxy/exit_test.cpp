// The program's own exit path with forwarded requests in flight (one hung,
// one streaming a body without end), and with a browser sign-in still
// waiting: no thread of the shell may still run when exit tears the libraries
// down. The shell runs as a child process of this test, the same program
// with one phase selected by the environment.
// Runs under xvfb-run.
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "../proc_files.hpp"
#include "../scratch_home.hpp"
#include "assets/app_context.hpp"
#include "fake_service.hpp"
#include "phase_child.hpp"
#include "url/app_origin.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/start_up.hpp"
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
    // A thread that ended while read is not left.
    const auto name = proc_files::text_of(std::string("/proc/self/task/") + entry->d_name + "/comm");
    if (name == "vesmire-http\n" || name == "vesmire-task\n") std::_Exit(THREAD_LEFT);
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

bool any_starts_with(const std::vector<std::string>& urls, std::string_view start) {
  return std::any_of(urls.begin(), urls.end(), [&](const std::string& url) { return url.starts_with(start); });
}

// Every address the service has seen in this run.
using Seen = bool (*)(const std::vector<std::string>& urls);

// The program's run with its main window: `script` runs in the first page
// loaded, the loop ends once the service has seen what `seen` waits for, and
// the program exits its own way. The browser is a stand-in that opens nothing.
void quit_once_seen(const char* script, Seen seen) {
  struct Watch {
    HttpClient client = std::get<HttpClient>(HttpClient::build(client_from_environment(), std::make_shared<SharedJar>()));
    Seen seen;
    std::vector<std::string> urls;  // what the log gave so far: a read clears it

    bool done() {
      if (auto log = fake::read_log(client, "https://" + std::string(config::service_host) + ":" + std::getenv(PORT)))
        for (const auto& entry : *log) urls.push_back(entry["url"]);
      return seen(urls);
    }
  };
  AppBuilder builder;
  builder.plugin(Plugin::Opener)
      .url_launcher([](const std::string&) { return true; })
      .on_window_event([script, ran = false](Window& window, const WindowEvent& event) mutable {
        if (event.kind != WindowEvent::Kind::LoadFinished || std::exchange(ran, true)) return;
        window.eval(script);
      })
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme)
      .setup([seen](AppHandle app) -> Status {
        if (Status failed = setup_shared_state(app, client_from_environment())) return failed;
        if (Status failed = open_main_window(app)) return failed;
        // The log is asked from the UI thread with a client of its own.
        g_timeout_add(
            100,
            [](gpointer data) -> gboolean {
              auto* watch = static_cast<Watch*>(data);
              if (!watch->done()) return G_SOURCE_CONTINUE;
              delete watch;  // its own client's thread ends here
              gtk_main_quit();
              return G_SOURCE_REMOVE;
            },
            new Watch{.seen = seen, .urls = {}});
        return std::nullopt;
      });
  Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
  ASSERT_FALSE(error_of(built)) << error_of(built)->message;
  std::atexit(check_no_shell_thread);
  std::get<App>(built).run(on_run_event);
}

// Runs the phase as the program and tells how it ended.
void expect_clean_exit(const char* phase) {
  fake::Service service;
  auto home = fresh_folder("proxy-exit");
  const fake::ChildEnd end = fake::run_phase_child({PHASE, CA, PORT}, service, home, std::string("ExitPhase.") + phase);
  ASSERT_EQ(end.failure, "");
  const int status = end.status;
  ASSERT_TRUE(WIFEXITED(status)) << "the shell ended by " << fake::ending_of(end);
  EXPECT_NE(WEXITSTATUS(status), THREAD_LEFT) << "a thread of the shell outlived its exit path";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  remove_home(home);
}

}  // namespace

TEST(ExitPhase, QuitWithRequestsInFlight) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside Exit.RequestsInFlightEndNoThreadLate";
  quit_once_seen("fetch('api/hang?delay=600000'); fetch('api/endless?endless=1');", [](const auto& urls) {
    return any_starts_with(urls, "/api/hang") && any_starts_with(urls, "/api/endless");
  });
}

// The sign-in's poll holds the client for minutes; the person may quit while
// it waits for them in the browser.
TEST(ExitPhase, QuitWhileASignInWaits) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside Exit.ASignInWaitingEndsNoThreadLate";
  quit_once_seen("location.href = 'api/auth/google/start?back=%2F';",
                 [](const auto& urls) { return any_starts_with(urls, "/api/auth/google/claim"); });
}

TEST(Exit, RequestsInFlightEndNoThreadLate) { expect_clean_exit("QuitWithRequestsInFlight"); }

TEST(Exit, ASignInWaitingEndsNoThreadLate) { expect_clean_exit("QuitWhileASignInWaits"); }
