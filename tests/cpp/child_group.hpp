#pragma once
// A child a test started, with everything it started in turn: ended on every
// way out of the test, its failures and early returns included.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

#include "probe/hang_limit.hpp"

// Owns a child of this process and, where the child leads a process group of
// its own, that group: what it runs in the background (a build's compilers,
// the engine's processes) goes with it. Every wait for the child goes through
// here, for the group is signalled only while its leader is not yet reaped:
// until then the group's id is ours alone, and once it is reaped the id may be
// taken by another test's group running beside this one.
class ChildGroup {
 public:
  ChildGroup() = default;
  // `pid` as fork or posix_spawn gave it; one not above 0 owns nothing.
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  ChildGroup(ChildGroup&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)), reaped_(other.reaped_), status_(other.status_) {}
  ChildGroup& operator=(ChildGroup&& other) noexcept {
    if (this != &other) {
      end_all();
      pid_ = std::exchange(other.pid_, -1);
      reaped_ = other.reaped_;
      status_ = other.status_;
    }
    return *this;
  }
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  ~ChildGroup() { end_all(); }

  pid_t pid() const { return pid_; }

  // The child's wait status once it ends within `limit` (a hang detector), and
  // it is reaped; nothing while it runs.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    vesmire::platform::wait_until([this] { return reap(); }, limit, std::chrono::milliseconds(50));
    return status_;
  }

  // Sends `signal` to the child alone, unless it was reaped: its number may
  // belong to another process by then.
  bool signal(int signal) { return ours() && ::kill(pid_, signal) == 0; }

  // Kills the child's group (the child alone where it leads none) and reaps
  // the child; its wait status, nothing where it owns none or the child did
  // not end even so.
  std::optional<int> end_all() {
    if (!ours()) return status_;
    if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
    // Killed processes end at once, but on a busy machine a large one takes a while to go.
    return wait(std::chrono::seconds(60));
  }

 private:
  bool running() const { return pid_ > 0 && !reaped_; }

  // Whether the child is still ours to signal, ended or not: one reaped
  // elsewhere is not, and is taken as reaped.
  bool ours() {
    siginfo_t info{};
    if (running() && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == -1 &&
        errno == ECHILD)
      reaped_ = true;
    return running();
  }

  // Whether the child is reaped now.
  bool reap() {
    if (!running()) return true;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) status_ = status;
    // Not ours to wait for (any more): signalling it could reach another's.
    reaped_ = done == pid_ || (done == -1 && errno == ECHILD);
    return reaped_;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> status_;
};
