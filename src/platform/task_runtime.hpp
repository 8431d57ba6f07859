#pragma once
// The shell's asynchronous run time: a fixed pool of workers for short tasks
// (forwarding a request, which waits at most for the HTTP client's limits), and
// a thread of its own for each task that may wait for minutes (the sign-in poll,
// an update check held by a dialog), so that those never take a pool worker.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesmire::platform {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Detached; an exception a task throws ends only that task.
  void spawn(std::function<void()> task);
  void spawn_long(std::function<void()> task);

  // Drops the tasks not yet started and waits for the running ones; later
  // tasks are dropped. Called before the process exits.
  void stop();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace vesmire::platform
