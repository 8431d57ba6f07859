// The window tests' limit ends a wait on something that never comes, and
// moves on while the program's processes are kept from a processor.
#include "hang_limit.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vesmire::platform::HangLimit;
using vesmire::platform::wait_until;

namespace {

using Clock = std::chrono::steady_clock;

TEST(HangLimit, AWaitOnNothingEndsAtItsLimit) {
  const auto start = Clock::now();
  EXPECT_FALSE(wait_until([] { return false; }, HangLimit::SHORTEST_STRETCHED));
  EXPECT_GE(Clock::now() - start, HangLimit::SHORTEST_STRETCHED);
}

TEST(HangLimit, AShortLimitIsNotStretched) {
  EXPECT_FALSE(HangLimit(HangLimit::SHORTEST_STRETCHED - 1ms).stretches());
  const auto start = Clock::now();
  EXPECT_FALSE(wait_until([] { return false; }, 300ms));
  EXPECT_GE(Clock::now() - start, 300ms);
}

// This process and children that never stop share one processor, as on a
// machine whose every core is busy: the limit does not pass when it would
// on an idle one.
TEST(HangLimit, AWaitWhoseProcessesAreKeptFromAProcessorGoesOnPastItsLimit) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int one = 0;
  while (!CPU_ISSET(one, &allowed)) ++one;
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(one, &only);
  ASSERT_EQ(sched_setaffinity(0, sizeof only, &only), 0);
  std::vector<pid_t> busy;
  for (int i = 0; i < 3; ++i)
    if (const pid_t pid = ::fork(); pid == 0) {
      for (;;) __asm__ volatile("");
    } else if (pid > 0) {
      busy.push_back(pid);
    }
  HangLimit limit(HangLimit::SHORTEST_STRETCHED);
  const auto start = Clock::now();
  while (Clock::now() - start < HangLimit::SHORTEST_STRETCHED + 500ms) {
    limit.passed();
    std::this_thread::sleep_for(20ms);
  }
  const bool passed = limit.passed();
  for (pid_t pid : busy) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(busy.size(), 3u);
  EXPECT_FALSE(passed);
}

}  // namespace
