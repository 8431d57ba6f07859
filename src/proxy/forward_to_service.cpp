#include "proxy/forward_to_service.hpp"

#include "proxy/plain_reply.hpp"

namespace vesmire {

void forward_to_service(ForwardTask task) {
  // No service connection exists yet: every forwarded request is answered as
  // an unreachable service until the cookie jar and HTTP client are in place.
  task.responder.respond(plain_reply(503, "连不上服务器"));
}

}  // namespace vesmire
