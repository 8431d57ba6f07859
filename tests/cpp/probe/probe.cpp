/*
 * Drives GTK and WebKit work that finishes in callbacks: an operation is started, the main context
 * is iterated until a callback sets a flag, and the outcome is read back. Script calls and redraw
 * waits share pump_until for this, while loop_ends_after runs the real GTK main loop instead.
 * Flags that a callback might set after a timed-out wait live behind shared pointers. The
 * remaining helpers query or change native widgets, desktop handlers and the clipboard directly.
 */
#include "probe/probe.hpp"

#include <memory>

#include "probe/drawn.hpp"
#include "probe/hang_limit.hpp"

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

Status start_without_loop(App& app) {
  AppNative& native = native_of(app.handle_);
  if (native.setup) return native.setup(app.handle_);
  return std::nullopt;
}

// The condition is tested before the limit, so one that already holds returns true without an
// iteration, and one met just as time runs out still counts.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  HangLimit limit(timeout);
  // Wakes the loop at the limit, and then now and then for a limit that moves on.
  auto wake = [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; };
  // Each iteration blocks until some source is ready, so in a quiet loop nothing would look at the
  // limit without a timer. A 300 ms wait gets this one alone; a 120 s wait gets the one-second
  // timer too.
  guint at_limit = g_timeout_add(static_cast<guint>(timeout.count()), wake, nullptr);
  guint now_and_then = limit.stretches() ? g_timeout_add_seconds(1, wake, nullptr) : 0;
  bool finished = false;
  while (!(finished = done()) && !limit.passed()) g_main_context_iteration(nullptr, TRUE);
  // The wake callback asks to be kept, so both timers would go on firing after the wait if not
  // removed here.
  g_source_remove(at_limit);
  if (now_and_then) g_source_remove(now_and_then);
  return finished;
}

namespace {
struct Pending {
  bool finished = false;
  ScriptResult result;
};
}  // namespace

ScriptResult run_page_function(const Window& window, const std::string& body, std::chrono::milliseconds timeout) {
  WebKitWebView* view = native_of(window).view;
  if (!view) return {false, "the window is closed"};
  // Shared with the callback, which owns a heap-allocated reference of its own. If the wait times
  // out and this function returns, a late callback still writes to live memory and then deletes
  // its reference.
  auto pending = std::make_shared<Pending>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* holder = static_cast<std::shared_ptr<Pending>*>(data);
        Pending& p = **holder;
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A null value means the call failed or the promise was rejected, and the error holds the
        // message. A value with no JSON form, such as undefined, gives null JSON and is reported
        // as "undefined".
        if (value) {
          char* json = jsc_value_to_json(value, 0);
          p.result = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(value);
        } else {
          p.result = {false, error ? error->message : "unknown error"};
          if (error) g_error_free(error);
        }
        p.finished = true;
        delete holder;
      },
      new std::shared_ptr<Pending>(pending));
  if (!pump_until([&] { return pending->finished; }, timeout)) return {false, "timed out"};
  return pending->result;
}

// The action is queued as an idle source, so it runs once from inside gtk_main. It is passed by
// address, which relies on this function blocking while the loop runs.
bool loop_ends_after(const std::function<void()>& act, std::chrono::milliseconds timeout) {
  g_idle_add(
      [](gpointer data) {
        (*static_cast<const std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      const_cast<std::function<void()>*>(&act));
  bool timed_out = false;
  guint timer = g_timeout_add(
      static_cast<guint>(timeout.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  gtk_main();
  // A timer that fired has already removed itself by returning G_SOURCE_REMOVE; removing it a
  // second time would make GLib complain.
  if (!timed_out) g_source_remove(timer);
  return !timed_out;
}

std::string default_handler_id(const std::string& scheme) {
  GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  std::string id = handler && g_app_info_get_id(handler) ? g_app_info_get_id(handler) : "";
  if (handler) g_object_unref(handler);
  return id;
}

// GIO files URL schemes under a pseudo MIME type: "mailto" is looked up as
// "x-scheme-handler/mailto". Handlers without an id are skipped.
std::vector<std::string> handler_ids(const std::string& scheme) {
  std::vector<std::string> ids;
  GList* all = g_app_info_get_all_for_type(("x-scheme-handler/" + scheme).c_str());
  for (GList* l = all; l; l = l->next)
    if (const char* id = g_app_info_get_id(G_APP_INFO(l->data))) ids.push_back(id);
  g_list_free_full(all, g_object_unref);
  return ids;
}

void start_download(const Window& window, const std::string& url) {
  if (WebKitWebView* view = native_of(window).view) g_object_unref(webkit_web_view_download_uri(view, url.c_str()));
}

bool drawn_anew(GtkWidget* widget, std::chrono::milliseconds timeout) {
  auto drawn = std::make_shared<bool>(false);
  g_object_ref(widget);  // disconnected below even if the widget was destroyed meanwhile
  // Connected after the default handler, so the flag is set once the widget has painted, not when
  // painting starts. The destroy notifier frees the handler's reference to the flag on
  // disconnection.
  gulong handler = g_signal_connect_data(
      widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
        **static_cast<std::shared_ptr<bool>*>(flag) = true;
        return FALSE;
      }),
      new std::shared_ptr<bool>(drawn), [](gpointer flag, GClosure*) { delete static_cast<std::shared_ptr<bool>*>(flag); },
      G_CONNECT_AFTER);
  gtk_widget_queue_draw(widget);
  bool finished = pump_until([&] { return *drawn; }, timeout);
  g_signal_handler_disconnect(widget, handler);
  g_object_unref(widget);
  return finished;
}

bool drawn_anew(const Window& window, std::chrono::milliseconds timeout) {
  GtkWidget* w = native_of(window).window;
  return w && drawn_anew(w, timeout);
}

std::string title_of(const Window& window) {
  GtkWidget* w = native_of(window).window;
  const char* title = w ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
  return title ? title : "";
}

// Reads the policy in the webview's settings; it does not observe how a frame was painted.
bool painted_plainly(const Window& window) {
  WebKitWebView* view = native_of(window).view;
  return view && webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)) ==
                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

Size webview_size(const Window& window) {
  if (!native_of(window).view) return {};
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(native_of(window).view), &allocation);
  return {allocation.width, allocation.height};
}

void resize(const Window& window, int width, int height) {
  if (GtkWidget* w = native_of(window).window) gtk_window_resize(GTK_WINDOW(w), width, height);
}

// Works on the GdkWindow, beneath gtk_window_resize, which would hold the size to the window's
// geometry hints.
void resize_past_hints(const Window& window, int width, int height) {
  GtkWidget* w = native_of(window).window;
  if (GdkWindow* surface = w ? gtk_widget_get_window(w) : nullptr) gdk_window_resize(surface, width, height);
}

void set_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), static_cast<gint>(text.size()));
}

}  // namespace vesmire::platform
