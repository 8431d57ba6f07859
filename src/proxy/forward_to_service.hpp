#pragma once
// One forwarded request of the page: made by the request handler, consumed
// whole by the forwarding task.
#include "platform/app_handle.hpp"

namespace vesmire {

struct ForwardTask {
  platform::AppHandle app;
  platform::SchemeRequest request;
  platform::Responder responder;
};

// Starts on the task run time and returns without waiting for the service;
// the answer reaches the responder from the run time once the client's thread
// has the reply.
void forward_to_service(ForwardTask task);

}  // namespace vesmire
