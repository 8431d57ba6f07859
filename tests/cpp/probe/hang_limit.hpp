#pragma once
// A time limit that only ends a hang. On a busy machine a window test's
// processes spend most of a wait waiting for a processor, and a page that
// takes seconds alone takes minutes; that time does not count. A program
// that waits on something that never comes uses next to no processor, waits
// for none, and meets the limit as on an idle machine.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "../proc_files.hpp"

namespace vesmire::platform {

class HangLimit {
 public:
  using Clock = std::chrono::steady_clock;
  using Waits = std::map<pid_t, std::chrono::nanoseconds>;

  // Shorter limits are the polls inside a longer wait, and end as they are set.
  static constexpr std::chrono::seconds SHORTEST_STRETCHED{10};
  // Most waits end within this; only longer ones take the measure of their
  // processes' waits, from then on.
  static constexpr std::chrono::seconds FIRST_LOOK{1};

  explicit HangLimit(std::chrono::milliseconds limit)
      : start_(Clock::now()), deadline_(start_ + limit), stretches_(limit >= SHORTEST_STRETCHED) {}

  // Whether the limit has passed. The time the longest-kept thread of this
  // process or of any process below it (the program and its engine's
  // processes) waited for a processor since the first look moves it on.
  bool passed() {
    const auto now = Clock::now();
    if (stretches_ && !before_ && now - start_ >= FIRST_LOOK) before_ = waits_now();
    if (now < deadline_) return false;
    if (!before_) return true;
    std::chrono::nanoseconds longest{0};
    for (const auto& [thread, waited] : waits_now()) {
      const auto since = before_->find(thread);
      longest = std::max(longest, waited - (since == before_->end() ? std::chrono::nanoseconds{0} : since->second));
    }
    if (longest <= credited_) return true;
    deadline_ += std::chrono::duration_cast<Clock::duration>(longest - credited_);
    credited_ = longest;
    return now >= deadline_;
  }

  // Whether the limit can move on: such a wait looks at it now and then.
  bool stretches() const { return stretches_; }

 private:
  static Waits waits_now() {
    Waits all;
    for (pid_t process : proc_files::tree_of(::getpid())) all.merge(proc_files::waits_of(process));
    return all;
  }

  Clock::time_point start_, deadline_;
  bool stretches_;
  std::optional<Waits> before_;
  std::chrono::nanoseconds credited_{0};
};

// Waits apart from any loop, looking every `every`, until `done` holds; false
// once `limit` passed as a HangLimit counts it.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  HangLimit hang(limit);
  while (!done())
    if (hang.passed())
      return false;
    else
      std::this_thread::sleep_for(every);
  return true;
}

}  // namespace vesmire::platform
