// Carries custom-scheme requests from WebKit to a handler and its answers back.
#include <cstring>

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

namespace {

struct SchemeBinding {
  std::shared_ptr<AppCore> core;
  SchemeHandler handler;
};

// One request on its way to the handler while its body is read.
struct PendingRequest {
  SchemeBinding* binding;
  WebKitURISchemeRequest* request;
  GInputStream* body = nullptr;
  SchemeRequest data;
};

void finish(WebKitURISchemeRequest* request, std::optional<SchemeResponse> reply) {
  if (!reply) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was dropped unanswered");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gint64 size = static_cast<gint64>(reply->body.size());
  GBytes* bytes = bytes_taking(std::move(reply->body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, reply->status, nullptr);
  // The page's fetch sees only the header; the loader wants the content type.
  if (auto type = reply->header("Content-Type"))
    webkit_uri_scheme_response_set_content_type(response, std::string(*type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : reply->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

Responder make_responder(WebKitURISchemeRequest* request, std::shared_ptr<AppCore> core) {
  g_object_ref(request);
  return Responder([request, core](std::optional<SchemeResponse> reply) {
    // WebKit objects are touched on the UI thread only; when the loop has
    // ended the request ends with the process.
    core->engine->dispatch([request, reply = std::move(reply)]() mutable {
      finish(request, std::move(reply));
      g_object_unref(request);
    });
  });
}

std::string label_of(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto* label = view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), "vesmire-label")) : nullptr;
  return label ? label : "";
}

void hand_over(PendingRequest* pending) {
  SchemeBinding* binding = pending->binding;
  Responder responder = make_responder(pending->request, binding->core);
  SchemeContext context{AppHandle(binding->core), label_of(pending->request)};
  SchemeRequest data = std::move(pending->data);
  if (pending->body) g_object_unref(pending->body);
  g_object_unref(pending->request);
  delete pending;
  binding->handler(std::move(context), std::move(data), std::move(responder));
}

void fail(PendingRequest* pending, GError* error) {
  webkit_uri_scheme_request_finish_error(pending->request, error);
  g_error_free(error);
  if (pending->body) g_object_unref(pending->body);
  g_object_unref(pending->request);
  delete pending;
}

void read_body(PendingRequest* pending);

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingRequest*>(data);
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) return fail(pending, error);
  gsize size = 0;
  auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {
    g_bytes_unref(chunk);
    return hand_over(pending);
  }
  if (size > MAX_REQUEST_BODY - pending->data.body.size()) {
    // The handler answers it, so that the page learns why and not only that it failed.
    g_bytes_unref(chunk);
    pending->data.body.clear();
    pending->data.body.shrink_to_fit();
    pending->data.body_too_large = true;
    return hand_over(pending);
  }
  pending->data.body.insert(pending->data.body.end(), bytes, bytes + size);
  g_bytes_unref(chunk);
  read_body(pending);
}

// The body is read without blocking the UI thread.
void read_body(PendingRequest* pending) {
  g_input_stream_read_bytes_async(pending->body, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, on_body_read, pending);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* pending = new PendingRequest{static_cast<SchemeBinding*>(data), request, nullptr, {}};
  g_object_ref(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  pending->data.method = method ? method : "GET";
  pending->data.uri = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &pending->data.headers);
  }
  pending->body = webkit_uri_scheme_request_get_http_body(request);
  if (pending->body)
    read_body(pending);
  else
    hand_over(pending);
}

}  // namespace

GBytes* bytes_taking(std::vector<std::uint8_t> body) {
  // The bytes stay where the worker put them: a large reply is never copied
  // on the UI thread.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
}

void register_scheme(const std::shared_ptr<AppCore>& core, const std::string& scheme, SchemeHandler handler) {
  AppNative& native = native_of(*core);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(native.web_context);
  // Secure, so script modules, storage and WebCrypto work; CORS-enabled, so
  // fetch and module loads are allowed on it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // Lives as long as the process, like the web context.
  auto* binding = new SchemeBinding{core, handler};
  webkit_web_context_register_uri_scheme(native.web_context, scheme.c_str(), on_request, binding, nullptr);
  native.custom_schemes.insert(scheme);
}

}  // namespace vesmire::platform
