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
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([pool = pool_] { work(pool); });
}

TaskRuntime::~TaskRuntime() { stop(); }

void TaskRuntime::stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(pool_->mutex);
    pool_->stopping = true;
    workers.swap(workers_);
  }
  pool_->wake.notify_all();
  for (auto& worker : workers) {
    // A worker cannot join itself: it ends on its own, holding the pool.
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();
    else
      worker.join();
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(pool_->mutex);
    if (pool_->stopping) return;  // the task is dropped, and with it what it owns
    pool_->queue.push_back(std::move(task));
  }
  pool_->wake.notify_one();
}

void TaskRuntime::spawn_long(std::function<void()> task) {
  std::thread([task = std::move(task)]() mutable { run_guarded(task); }).detach();
}

void TaskRuntime::work(const std::shared_ptr<Pool>& pool) {
  pthread_setname_np(pthread_self(), "vesmire-task");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(pool->mutex);
      pool->wake.wait(lock, [&] { return pool->stopping || !pool->queue.empty(); });
      if (pool->stopping) {
        auto dropped = std::move(pool->queue);
        lock.unlock();
        return;  // the dropped tasks release what they own outside the lock
      }
      task = std::move(pool->queue.front());
      pool->queue.pop_front();
    }
    run_guarded(task);
  }
}

}  // namespace vesmire::platform
