#include "platform/task_runtime.hpp"

#include <pthread.h>

namespace vesmire::platform {

namespace {
void run_guarded(std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    // Whatever the task held (a responder among it) is released below and
    // answers for itself.
  }
}
}  // namespace

TaskRuntime::TaskRuntime(unsigned workers) {
  if (workers == 0) workers = 1;
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskRuntime::~TaskRuntime() { stop(); }

void TaskRuntime::stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) {
    // The last handle to the application may be released inside a task.
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();
    else
      worker.join();
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // the task is dropped, and with it what it owns
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskRuntime::spawn_long(std::function<void()> task) {
  std::thread([task = std::move(task)]() mutable { run_guarded(task); }).detach();
}

void TaskRuntime::work() {
  pthread_setname_np(pthread_self(), "vesmire-task");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        auto dropped = std::move(queue_);
        lock.unlock();
        return;  // the dropped tasks release what they own outside the lock
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_guarded(task);
  }
}

}  // namespace vesmire::platform
