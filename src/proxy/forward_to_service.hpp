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

// Runs on the task run time and answers the responder itself.
void forward_to_service(ForwardTask task);

}  // namespace vesmire
