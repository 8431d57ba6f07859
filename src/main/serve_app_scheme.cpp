#include "main/serve_app_scheme.hpp"

#include <memory>

#include "main/page_script.hpp"
#include "proxy/app_scheme.hpp"
#include "proxy/forward_to_service.hpp"
#include "proxy/plain_reply.hpp"

namespace vesmire {

void serve_app_scheme(platform::SchemeContext context, platform::SchemeRequest request, platform::Responder responder) {
  platform::AppHandle app = context.app;
  std::optional<std::string> read = request_path(request.uri);
  if (!read) {
    // The webview serialises what it asks for; an address it could not have
    // sent names no page.
    responder.respond(plain_reply(404, NOT_FOUND_TEXT));
    return;
  }
  if (request.body_too_large) {
    responder.respond(too_large_reply());
    return;
  }
  const std::string& path = *read;
  switch (choose_road(path)) {
    case Road::Language:
      if (record_language_report(request.body)) {
        // Refused only while the loop shuts down; the menu then keeps its labels.
        app.run_on_main_thread([script_app = app] { follow_page_script(script_app); });
      }
      responder.respond(plain_reply(204, std::string_view()));
      return;
    case Road::Forward: {
      // The task owns the request and its responder; a task that fails drops
      // the responder, which still ends the request.
      auto task = std::make_shared<ForwardTask>(ForwardTask{app, std::move(request), std::move(responder)});
      app.spawn([task] { forward_to_service(std::move(*task)); });
      return;
    }
    case Road::File:
      responder.respond(
          serve_builtin_file(path, [&app](std::string_view key) { return app.context().resolve_asset(key); }));
      return;
  }
}

}  // namespace vesmire
