#pragma once
// The engine processes that run this process's pages, signalled as a test
// needs: killed as the system's memory killer does, or paused and let go on
// as a busy machine holds them.
#include <signal.h>
#include <unistd.h>

#include <string>

#include "../proc_files.hpp"

// Sends `signal` to each engine process this process started; how many there were.
inline int signal_web_processes(int signal) {
  int sent = 0;
  for (pid_t pid : proc_files::processes()) {
    const auto stat = proc_files::stat_of(pid);
    // The kernel keeps 15 characters of a process's name.
    if (stat && stat->parent == getpid() && std::string("WebKitWebProcess").starts_with(stat->name()) &&
        ::kill(pid, signal) == 0)
      ++sent;
  }
  return sent;
}

// The engine processes stopped, as a busy machine holds them, until let go
// on; they go on however the test ends.
class EngineStop {
 public:
  EngineStop() = default;
  EngineStop(const EngineStop&) = delete;
  EngineStop& operator=(const EngineStop&) = delete;
  ~EngineStop() { go_on(); }

  // Stops them; whether there was a process to stop.
  bool stop() {
    stopped_ = signal_web_processes(SIGSTOP) > 0;
    return stopped_;
  }

  bool stopped() const { return stopped_; }

  void go_on() {
    if (stopped_) signal_web_processes(SIGCONT);
    stopped_ = false;
  }

 private:
  bool stopped_ = false;
};
