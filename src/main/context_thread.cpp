/*
 * Runs a callable on a new pthread with a chosen stack size and blocks until it ends. The start
 * data and the callable stay in the caller's frame, so the join must come before the return.
 */
#include "main/context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>

namespace vesmire {

namespace {
struct ThreadStart {
  const char* name;
  std::function<void()>* body;
};

void* thread_entry(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  // Linux allows 15 characters here, which "app-context-gen" fills exactly; a longer name is
  // refused and the thread runs on without it.
  pthread_setname_np(pthread_self(), start->name);
  // An exception that left the entry function would end the whole process.
  try {
    (*start->body)();
  } catch (...) {
    // The caller sees that no result was produced.
  }
  return nullptr;
}
}  // namespace

Status run_on_thread_with_stack(std::size_t stack_size, const char* name, std::function<void()> body) {
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr)) return Error{std::strerror(error)};
  int error = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  ThreadStart start{name, &body};
  if (!error) error = pthread_create(&thread, &attr, thread_entry, &start);
  pthread_attr_destroy(&attr);
  if (error) return Error{std::strerror(error)};
  pthread_join(thread, nullptr);
  return std::nullopt;
}

Result<AppContext> context_thread_main(const FileTable& files) { return build_app_context(files); }

}  // namespace vesmire
