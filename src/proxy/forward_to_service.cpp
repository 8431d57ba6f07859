#include "proxy/forward_to_service.hpp"

#include "proxy/forward_request.hpp"
#include "proxy/proxy.hpp"

namespace vesmire {

void forward_to_service(ForwardTask task) {
  // Set-up stores the shared state before any window exists, so every
  // forwarded request finds it.
  const Proxy* proxy = task.app.try_state<Proxy>();
  if (!proxy) return;  // the dropped responder ends the request as a failed load
  task.responder.respond(forward_request(*proxy, task.request));
}

}  // namespace vesmire
