#pragma once
// The shell's asynchronous run time: a fixed pool of workers for short tasks
// (forwarding a request, which waits at most for the HTTP client's limits), and
// a thread of its own for each task that may wait for minutes (the sign-in poll,
// an update check held by a dialog), so that those never take a pool worker.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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
  // Shared with every worker: the runtime may be destroyed on one of its own
  // workers (the last handle to the application released inside a task), and
  // that worker still reads the queue after its task ends.
  struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<Pool>& pool);

  std::shared_ptr<Pool> pool_ = std::make_shared<Pool>();
  std::vector<std::thread> workers_;
};

}  // namespace vesmire::platform
