#include "proxy/forward_to_service.hpp"

#include "proxy/forward_request.hpp"
#include "proxy/proxy.hpp"

namespace vesmire {

void forward_to_service(ForwardTask task) {
  // Set-up stores the shared state before any window exists, so every
  // forwarded request finds it.
  const Proxy* proxy = task.app.try_state<Proxy>();
  if (!proxy) return;  // the dropped responder ends the request as a failed load
  // The client's thread hands the reply back to the run time, where the
  // cookie save and the answer run.
  platform::AppHandle app = task.app;
  auto responder = std::make_shared<platform::Responder>(std::move(task.responder));
  forward_request(
      *proxy, std::move(task.request), [app](std::function<void()> work) { app.spawn(std::move(work)); },
      [responder](platform::SchemeResponse reply) { responder->respond(std::move(reply)); });
}

}  // namespace vesmire
