#include "main/google_sign_in.hpp"

#include <future>
#include <memory>
#include <thread>

#include "main/sign_in_return.hpp"
#include "platform/application.hpp"

namespace vesmire {

namespace {

// The opener belongs to the UI thread; the task waits there for its answer.
bool open_in_browser(const platform::AppHandle& app, const std::string& url) {
  auto opened = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = opened->get_future();
  if (!app.run_on_main_thread([app, url, opened] { opened->set_value(platform::open_url(app, url)); })) return false;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return false;  // the loop dropped the work unrun
  }
}

}  // namespace

void google_sign_in(SignInTask task) {
  const Proxy* shared = task.app.try_state<Proxy>();
  if (!shared) return;
  // A copy shares the client and the jar, and keeps them alive for as long as
  // this task polls, even while the process is shutting down.
  Proxy proxy = *shared;
  const platform::AppHandle& app = task.app;
  SignInPorts ports{
      [&app](const std::string& url) { return open_in_browser(app, url); },
      [&app](const std::string& word) { reload_main_with_auth(app, word); },
      // The task has a thread of its own, so the pause holds no shared worker.
      [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
  };
  run_sign_in(proxy, task.query, SIGN_IN_POLLING, ports);
}

}  // namespace vesmire
