// A child a test started ends with all it started however the test leaves,
// and its group is never signalled once the child is reaped: the group's id
// may then be another test's.
#include "child_group.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

using namespace std::chrono_literals;

namespace {

// A child that waits for a signal or, where `ends_at_once`, ends. It joins
// `group` (0: leads a group of its own); without one it stays in ours.
pid_t start(std::optional<pid_t> group, bool ends_at_once = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (group) ::setpgid(0, *group);
    while (!ends_at_once) ::pause();
    ::_exit(0);
  }
  // Both sides set the group, so that it holds whichever runs first.
  if (pid > 0 && group) ::setpgid(pid, *group == 0 ? pid : *group);
  return pid;
}

// Whether a child of this process has been reaped.
bool reaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// The signal that ended a child once it is sent SIGTERM: SIGKILL where it
// was killed before, for a killed process ends as killed; 0 where it exited.
int ended_by(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// As a test that fails early leaves: the guards go out of scope, their
// children still running, and another process of the group is killed too.
TEST(ChildGroup, LeftWhileTheChildRunsItEndsTheWholeGroupAndReapsTheChild) {
  pid_t leader = -1, lone = -1, member = -1;
  {
    ChildGroup group;
    {
      // Handed over as helpers return it: the guards it leaves own nothing.
      ChildGroup started(leader = start(0));
      ChildGroup handed(std::move(started));
      group = std::move(handed);
    }
    EXPECT_FALSE(reaped(leader)) << "ended as its guard was handed over";
    member = start(leader);
    // One that leads no group of its own is ended alone.
    ChildGroup alone(lone = start(std::nullopt));
  }
  EXPECT_TRUE(reaped(leader));
  EXPECT_TRUE(reaped(lone));
  EXPECT_EQ(ended_by(member), SIGKILL) << "the group's other process was left";
}

// Once the child is reaped, through the guard's wait or elsewhere, the guard
// signals nothing: here another process still holds the group's id, as
// another test's group could hold it then.
TEST(ChildGroup, OnceTheChildIsReapedItsGroupIsLeftAlone) {
  for (const bool through_the_guard : {true, false}) {
    SCOPED_TRACE(through_the_guard ? "reaped through the guard" : "reaped elsewhere");
    pid_t member = -1;
    {
      ChildGroup group(start(0, true));
      member = start(group.pid());
      if (through_the_guard) {
        const std::optional<int> status = group.wait(60s);
        ASSERT_TRUE(status) << "the child did not end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_EQ(group.end_all(), status) << "the status it was reaped with";
      } else {
        ASSERT_EQ(::waitpid(group.pid(), nullptr, 0), group.pid());
        EXPECT_EQ(group.end_all(), std::nullopt);
      }
    }
    EXPECT_EQ(ended_by(member), SIGTERM) << "the group was signalled";
  }
}

}  // namespace
