// Prints how forwarding holds up against a hostile or broken service, on the
// fake service over TLS on loopback, through the run time as the program
// forwards a page's request (no display needed):
// - the median time of a healthy forwarded request alone, and while 20 hung
//   requests are in flight;
// - the process's peak resident memory before and after the service streams
//   a body without end, against the reply-body limit.
// Run: build/bench/forward_faults_bench
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "../tests/cpp/proxy/fake_service.hpp"
#include "../tests/cpp/shell/fake_app.hpp"
#include "assets/app_context.hpp"
#include "url/app_origin.hpp"
#include "proxy/forward_to_service.hpp"

const vesmire::FileTable& web_file_table();

using namespace vesmire;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ROUNDS = 200;
constexpr int HUNG = 20;

// Peak resident memory of this process so far, in MiB.
double peak_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  return 0;
}

struct Waiter {
  std::mutex mutex;
  std::condition_variable changed;
  int answered = 0;
  std::uint16_t last = 0;
};

// A page's request handed to the run time as the scheme handler does.
void forward(const platform::AppHandle& app, const std::string& path, std::shared_ptr<Waiter> waiter) {
  platform::Responder responder([waiter](std::optional<platform::SchemeResponse> reply) {
    std::lock_guard lock(waiter->mutex);
    ++waiter->answered;
    waiter->last = reply ? reply->status : 0;
    waiter->changed.notify_all();
  });
  auto task = std::make_shared<ForwardTask>(
      ForwardTask{app, {"GET", std::string(APP_ORIGIN) + path, {}, {}}, std::move(responder)});
  app.spawn([task] { forward_to_service(std::move(*task)); });
}

std::uint16_t forward_and_wait(const platform::AppHandle& app, const std::string& path) {
  auto waiter = std::make_shared<Waiter>();
  forward(app, path, waiter);
  std::unique_lock lock(waiter->mutex);
  waiter->changed.wait(lock, [&] { return waiter->answered > 0; });
  return waiter->last;
}

double median_ms(const platform::AppHandle& app) {
  std::vector<double> times;
  for (int i = -20; i < ROUNDS; ++i) {
    auto start = Clock::now();
    forward_and_wait(app, "/api/bench");
    if (i >= 0) times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  fake::Service service;
  auto home = std::filesystem::temp_directory_path() / ("forward-faults-bench-" + std::to_string(getpid()));
  platform::AppHandle app =
      fake_app_handle(std::make_shared<FakeEngine>(), std::get<AppContext>(build_app_context(web_file_table())));
  app.manage(service.proxy(home));

  double alone = median_ms(app);
  auto hung = std::make_shared<Waiter>();
  for (int i = 0; i < HUNG; ++i) forward(app, "/api/hang?delay=600000", hung);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all of them on the wire
  auto start = Clock::now();
  double beside_hung = median_ms(app);
  double spent = std::chrono::duration<double>(Clock::now() - start).count();
  int hung_answered;
  {
    std::lock_guard lock(hung->mutex);
    hung_answered = hung->answered;
  }
  std::printf("healthy request alone (median of %d):                 %7.2f ms\n", ROUNDS, alone);
  std::printf("healthy request beside %d hung ones (median of %d):   %7.2f ms\n", HUNG, ROUNDS, beside_hung);
  std::printf("  hung requests answered meanwhile (in %.1f s):         %d of %d\n", spent, hung_answered, HUNG);

  double before = peak_mib();
  std::uint16_t status = forward_and_wait(app, "/api/endless?endless=1");
  double after = peak_mib();
  std::printf("peak memory before the endless body:                  %7.1f MiB\n", before);
  std::printf("peak memory after it (answered %u):                   %7.1f MiB (+%.1f MiB; limit %zu MiB)\n",
              unsigned(status), after, after - before, MAX_REPLY_BODY >> 20);

  app.core().shut_down();
  std::filesystem::remove_all(home);
}
