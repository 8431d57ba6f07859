// The benchmarks' yardstick: one GTK window with a WebKitGTK webview, the size
// of the program's, and nothing else.
//   bare_webkit_window
//     loads a trivial page from a custom scheme answered from memory;
//   bare_webkit_window <web folder> <address> [<script>]
//     serves the files of the folder on the address's scheme, registered as
//     the program registers its own (secure, CORS-enabled), loads the address,
//     runs the script once the page has loaded and then prints "ready".
#include <string.h>
#include <webkit2/webkit2.h>

// Opens a GTK window whose webview loads one address, with the content supplied in-process by a
// custom-scheme handler. main picks the mode from the arguments: given a folder and an address,
// serve_folder looks up each requested file and answers through reply; otherwise serve_trivial
// sends this constant page. folder and script are set before the main loop starts and are only
// read by the callbacks it runs.
static const char PAGE[] =
    "<!doctype html><html lang=\"zh-Hans\"><meta charset=\"utf-8\"><title>页</title>"
    "<body style=\"margin:0;background:#f4efe6;font:16px sans-serif\"><p>一页</p></body></html>";

static const char* folder = NULL;
static const char* script = NULL;

static void serve_trivial(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  // PAGE is static, so the stream gets no free function; the length leaves out the terminating
  // NUL.
  GInputStream* stream = g_memory_input_stream_new_from_data(PAGE, (gssize)strlen(PAGE), NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(PAGE), "text/html");
  g_object_unref(stream);
}

static const char* mime_of(const char* path) {
  static const char* const TYPES[][2] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"}, {".png", "image/png"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".xml", "application/xml"}, {".txt", "text/plain; charset=utf-8"}};
  // The comparison is case-sensitive and covers the whole ending with its dot, so "a.mjs" and
  // "a.json" do not match ".js", and the order of the table does not matter.
  for (size_t i = 0; i < G_N_ELEMENTS(TYPES); ++i)
    if (g_str_has_suffix(path, TYPES[i][0])) return TYPES[i][1];
  return "application/octet-stream";
}

// Both the loader and fetch see the type: fetch reads only the header.
static void reply(WebKitURISchemeRequest* request, guint status, const char* type, gchar* body, gsize size) {
  // The stream takes over body and releases it with g_free, so callers must pass memory from
  // GLib's allocator and not touch it afterwards.
  GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
  webkit_uri_scheme_response_set_status(response, status, NULL);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  // The response takes ownership of headers, which is why they are not released below, unlike the
  // response and the stream.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

static void serve_folder(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || !*path) path = "/";
  // A path ending in a slash means that folder's index page: "/tools/" becomes
  // "/tools/index.html". Both branches allocate, so name can be freed the same way.
  gchar* name = g_str_has_suffix(path, "/") ? g_strconcat(path, "index.html", NULL) : g_strdup(path);
  gchar* file = g_build_filename(folder, name, NULL);
  gchar* body = NULL;
  gsize size = 0;
  // The name is tested before the disk is touched, and two dots in a row anywhere in it lead to
  // the 404. On success body passes to reply, so it is not freed here.
  if (!strstr(name, "..") && g_file_get_contents(file, &body, &size, NULL))
    reply(request, 200, mime_of(name), body, size);
  else
    reply(request, 404, "text/plain; charset=utf-8", g_strdup("not found"), strlen("not found"));
  g_free(file);
  g_free(name);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  // The signal fires for several stages of one load, and only the last one counts.
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Evaluation is asynchronous and no callback is given, so "ready" does not wait for the script's
  // result.
  if (script) webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, NULL, NULL);
  g_print("ready\n");
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  const char* address = "bare://page/";
  // A folder without an address is not enough: with a single argument the trivial page is loaded.
  if (argc > 2) {
    folder = argv[1];
    address = argv[2];
    script = argc > 3 ? argv[3] : NULL;
    const char* end = strstr(address, "://");
    gchar* scheme = g_strndup(address, end ? (gsize)(end - address) : strlen(address));
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // The scheme's properties and handler are set on the context before the view loads anything,
    // so they already apply to the first request.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    webkit_web_context_register_uri_scheme(context, scheme, serve_folder, NULL, NULL);
    g_free(scheme);
  } else {
    webkit_web_context_register_uri_scheme(context, "bare", serve_trivial, NULL, NULL);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, which lets main return.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  // Connected before the load starts so that no stage is missed; the trivial page never prints
  // "ready".
  if (folder) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_main();
  return 0;
}
