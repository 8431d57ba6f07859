#pragma once
// The application context is built on a thread of its own with a large stack.
#include <cstddef>
#include <functional>
#include <optional>

#include "assets/app_context.hpp"
#include "base/result.hpp"

namespace vesmire {

inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr const char* CONTEXT_THREAD_NAME = "app-context-gen";

// Runs `body` on a new thread with exactly `stack_size` bytes of stack and
// waits for it to end. The error, worded by the system, when the thread
// could not be started. An exception thrown by `body` ends only the thread.
Status run_on_thread_with_stack(std::size_t stack_size, const char* name, std::function<void()> body);

// The body of the context thread.
Result<AppContext> context_thread_main(const FileTable& files);

}  // namespace vesmire
