// The task runtime under AddressSanitizer: the application may end on one of
// its own workers, when a task holds the last handle to it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "fake_app.hpp"
#include "platform/app_handle.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {
// Kept in the state store: tells when the application has been destroyed.
struct Gone {
  std::shared_ptr<std::promise<void>> signal;
  Gone(std::shared_ptr<std::promise<void>> s) : signal(std::move(s)) {}
  Gone(Gone&& other) noexcept = default;
  ~Gone() {
    if (signal) signal->set_value();
  }
};
}  // namespace

TEST(TaskRuntime, TheLastHandleReleasedInsideATaskEndsTheApplicationSafely) {
  for (int round = 0; round < 50; ++round) {
    auto signal = std::make_shared<std::promise<void>>();
    auto gone = signal->get_future();
    std::promise<void> go;
    std::shared_future<void> released_outside = go.get_future().share();
    {
      AppHandle app = fake_app_handle(std::make_shared<FakeEngine>(), AppContext{}, 4);
      app.manage(Gone(signal));
      // Both ways: released while the task runs, and with the task itself.
      if (round % 2)
        app.spawn([held = std::make_shared<AppHandle>(app), released_outside]() mutable {
          released_outside.wait();
          held.reset();
        });
      else
        app.spawn([held = app, released_outside] { released_outside.wait(); });
    }
    go.set_value();
    ASSERT_EQ(gone.wait_for(60s), std::future_status::ready) << round;
  }
  // The detached workers take their last step on the pool now; the checker
  // still watches until the process ends.
  std::this_thread::sleep_for(100ms);
}
