// The benchmarks' yardstick: one GTK window with a WebKitGTK webview, the
// size of the program's, that serves the program's built-in files on the app
// origin by the same rules (a secure, CORS-enabled scheme; the same bytes,
// status and headers for each file) and nothing else: no menu, no set-up, no
// script of the shell, no forwarding (the service's addresses fail at once).
// It loads the portal, or the address given as its first argument; with a
// script as its second, it runs the script once the page has loaded and then
// prints "ready".
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <variant>

#include "assets/app_context.hpp"
#include "proxy/app_scheme.hpp"
#include "proxy/plain_reply.hpp"
#include "url/app_origin.hpp"

const vesmire::FileTable& web_file_table();

namespace {

void finish(WebKitURISchemeRequest* request, vesmire::platform::SchemeResponse reply) {
  auto* body = new std::vector<std::uint8_t>(std::move(reply.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, reply.status, nullptr);
  if (auto type = reply.header("Content-Type"))
    webkit_uri_scheme_response_set_content_type(response, std::string(*type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const vesmire::AppContext*>(data);
  std::optional<std::string> path = vesmire::request_path(webkit_uri_scheme_request_get_uri(request));
  if (!path || vesmire::choose_road(*path) != vesmire::Road::File) {
    finish(request, vesmire::plain_reply(404, vesmire::NOT_FOUND_TEXT));
    return;
  }
  finish(request, vesmire::serve_builtin_file(*path, [&](std::string_view key) { return context.resolve_asset(key); }));
}

const char* script = nullptr;

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto built = vesmire::build_app_context(web_file_table());
  if (!std::holds_alternative<vesmire::AppContext>(built)) return 1;
  static const vesmire::AppContext context = std::get<vesmire::AppContext>(built);
  std::string scheme(vesmire::APP_SCHEME);
  WebKitWebContext* web = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), serve, const_cast<vesmire::AppContext*>(&context), nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  GtkWidget* view = webkit_web_view_new_with_context(web);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (argc > 2) {
    script = argv[2];
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  }
  gtk_widget_show_all(window);
  std::string address = argc > 1 ? argv[1] : vesmire::APP_ORIGIN + "/";
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
  gtk_main();
  return 0;
}
