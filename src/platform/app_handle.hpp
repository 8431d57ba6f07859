#pragma once
// The application handle: a reference-counted way for handlers and tasks to
// reach the application context, the state store, the UI thread and the task
// run time. Plain C++: what a display does is behind the engine.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "assets/app_context.hpp"
#include "platform/engine.hpp"
#include "platform/scheme.hpp"
#include "platform/state_store.hpp"
#include "platform/task_runtime.hpp"

namespace vesmire::platform {

struct AppCore {
  AppCore(AppContext context, std::shared_ptr<Engine> engine, unsigned workers = 8)
      : context(std::move(context)), engine(std::move(engine)), runtime(workers) {}

  // Before the process exits, so that no thread of ours (a task worker, the
  // HTTP client's loop in the shared state) still runs while exit tears the
  // libraries down: the workers stop first, as their tasks read the state.
  void shut_down() {
    runtime.stop();
    state.clear();
  }

  AppContext context;
  std::shared_ptr<Engine> engine;  // never null
  StateStore state;
  TaskRuntime runtime;  // last: its workers stop before the rest goes
};

class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  const AppContext& context() const { return core_->context; }

  template <class T>
  bool manage(T value) const {
    return core_->state.manage(std::move(value));
  }
  template <class T>
  T* try_state() const {
    return core_->state.template try_get<T>();
  }

  bool run_on_main_thread(std::function<void()> work) const { return core_->engine->dispatch(std::move(work)); }
  void spawn(std::function<void()> task) const { core_->runtime.spawn(std::move(task)); }
  void spawn_long(std::function<void()> task) const { core_->runtime.spawn_long(std::move(task)); }

  AppCore& core() const { return *core_; }
  const std::shared_ptr<AppCore>& shared_core() const { return core_; }

 private:
  std::shared_ptr<AppCore> core_;
};

}  // namespace vesmire::platform

namespace vesmire::platform {

// What a custom-scheme handler learns besides the request.
struct SchemeContext {
  AppHandle app;
  std::string webview_label;
};

using SchemeHandler = void (*)(SchemeContext, SchemeRequest, Responder);

}  // namespace vesmire::platform
