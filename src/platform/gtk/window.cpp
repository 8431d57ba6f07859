#include "platform/window.hpp"

#include "platform/gtk/input_order.hpp"
#include "platform/gtk/native.hpp"
#include "platform/gtk/painting.hpp"
#include "url/app_origin.hpp"

namespace vesmire::platform {

namespace {

void emit(const std::shared_ptr<WindowNative>& native, WindowEvent::Kind kind) {
  auto core = native->core.lock();
  if (!core) return;
  AppNative& app = native_of(*core);
  if (!app.window_event) return;
  Window window(native);
  app.window_event(window, WindowEvent{kind});
}

using NativeRef = std::shared_ptr<WindowNative>;

// Each signal connection holds its own reference to the window's data.
const NativeRef& ref(gpointer data) { return *static_cast<NativeRef*>(data); }

void connect(gpointer instance, const char* signal, GCallback callback, const NativeRef& native) {
  g_signal_connect_data(
      instance, signal, callback, new NativeRef(native),
      [](gpointer data, GClosure*) { delete static_cast<NativeRef*>(data); }, GConnectFlags(0));
}

// The page of a window the user closed is left for a blank one, and nothing else loads.
constexpr const char* LEFT_FOR = "about:blank";

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  WindowNative* native = ref(data).get();
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (native->closing) {
    if (url == LEFT_FOR && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  if (native->link_click && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    guint modifiers = webkit_navigation_action_get_modifiers(action);
    LinkClick click{url,
                    new_window,
                    webkit_navigation_action_get_mouse_button(action),
                    (modifiers & GDK_CONTROL_MASK) != 0,
                    (modifiers & GDK_SHIFT_MASK) != 0,
                    (modifiers & GDK_MOD1_MASK) != 0,
                    (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0};
    if (native->link_click(click)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  if (new_window) {
    // The program has one window; nothing opens a second one.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!native->https_scheme.empty()) {
    if (auto mapped = app_origin_form(url, native->https_scheme, native->https_host)) {
      webkit_policy_decision_ignore(decision);
      webkit_web_view_load_uri(view, mapped->c_str());
      return TRUE;
    }
  }
  bool allow = native->navigation ? native->navigation(url) : true;
  if (allow)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return TRUE;
}

// The page's dialogs since it loaded are counted, and once the user ticked
// the stop offer they are not shown: nothing when they are stopped.
std::optional<MessageDialog> next_page_dialog(WindowNative& native, PageDialog asked) {
  if (native.page_dialogs_stopped) return std::nullopt;
  asked.earlier = native.page_dialogs++;
  return native.page_dialog(asked);
}

// `done` after the page's dialog closed, noting a ticked stop offer.
std::function<void(DialogAnswer)> noting_stop(const NativeRef& native, std::function<void(DialogAnswer)> done) {
  std::weak_ptr<WindowNative> weak = native;
  return [weak, done = std::move(done)](DialogAnswer answer) {
    if (auto still = weak.lock(); still && answer.stop) still->page_dialogs_stopped = true;
    if (done) done(std::move(answer));
  };
}

// A dialog the page does not wait on (a print dialog, a notice): the window
// shows one of each kind at a time, and drops one that comes while another
// of its kind waits; `waiting` is the kind's flag.
std::function<void(DialogAnswer)> one_at_a_time(const NativeRef& native, bool WindowNative::*waiting) {
  (*native).*waiting = true;
  std::weak_ptr<WindowNative> weak = native;
  return noting_stop(native, [weak, waiting](DialogAnswer) {
    if (auto still = weak.lock()) (*still).*waiting = false;
  });
}

// The page waits for the answer while the loop goes on; the dialog is kept
// until ours closes.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  const NativeRef& native = ref(data);
  if (native->closing) {
    // Nothing is asked of a user who closed the window; the page is let go.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  if (!native->page_dialog || !native->window) return FALSE;
  PageDialog asked{PageDialog::Kind::Alert, ""};
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: asked.kind = PageDialog::Kind::Alert; break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: asked.kind = PageDialog::Kind::Confirm; break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
      asked.kind = PageDialog::Kind::Prompt;
      const char* first = webkit_script_dialog_prompt_get_default_text(dialog);
      asked.default_text = first ? first : "";
      break;
    }
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: asked.kind = PageDialog::Kind::BeforeUnload; break;
    default: return FALSE;
  }
  const PageDialog::Kind kind = asked.kind;
  const bool confirms = kind == PageDialog::Kind::Confirm || kind == PageDialog::Kind::BeforeUnload;
  if (kind != PageDialog::Kind::BeforeUnload) {
    const char* message = webkit_script_dialog_get_message(dialog);
    asked.message = message ? message : "";
  }
  std::optional<MessageDialog> shown = next_page_dialog(*native, std::move(asked));
  if (!shown) {
    // Stopped by the user: a confirm says no, a prompt gives null (no text
    // set), and nothing keeps the page from being left.
    if (confirms) webkit_script_dialog_confirm_set_confirmed(dialog, kind == PageDialog::Kind::BeforeUnload);
    return TRUE;
  }
  webkit_script_dialog_ref(dialog);
  // Modal over the window; closing the window still works (see let_windows_close).
  present_message(GTK_WINDOW(native->window), true, std::move(*shown),
                  noting_stop(native, [dialog, kind, confirms](DialogAnswer answer) {
                    if (confirms) webkit_script_dialog_confirm_set_confirmed(dialog, answer.accepted);
                    if (kind == PageDialog::Kind::Prompt && answer.accepted)
                      webkit_script_dialog_prompt_set_text(dialog, answer.text.c_str());
                    webkit_script_dialog_close(dialog);
                    webkit_script_dialog_unref(dialog);
                  }));
  return TRUE;
}

// Ours in place of the webview's, which waits in a loop of its own that
// outlives the window.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  const NativeRef& native = ref(data);
  if (native->closing) return TRUE;
  if (!native->page_dialog || !native->window) return FALSE;
  if (native->print_waiting) return TRUE;
  std::optional<MessageDialog> shown = next_page_dialog(*native, {PageDialog::Kind::Print, ""});
  if (shown)
    present_print(GTK_WINDOW(native->window), operation, *shown, one_at_a_time(native, &WindowNative::print_waiting));
  return TRUE;
}

// Ends a window the user closed, once its page was left or did not let go in time.
gboolean finish_close(gpointer data) {
  if (auto native = static_cast<std::weak_ptr<WindowNative>*>(data)->lock(); native && native->window)
    gtk_widget_destroy(native->window);
  return G_SOURCE_REMOVE;
}

void drop_weak(gpointer data) { delete static_cast<std::weak_ptr<WindowNative>*>(data); }

// How long a closed window's page may take to be left.
constexpr guint LEAVE_LIMIT_MS = 3000;

// The user closes the window: it goes at once from the screen, its dialogs
// closing as if cancelled (a page waiting on one goes on), but its page is
// left as any page is before the window and the engine go, so that what the
// page does as it goes (a save the user pressed whose write had not come) is
// made while the engine still runs. A page that does not let go within
// LEAVE_LIMIT_MS goes all the same.
gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  const NativeRef& native = ref(data);
  if (native->closing) return TRUE;
  if (!native->view) return FALSE;
  native->closing = true;
  // Held while they go: a dialog takes those over it along. Other windows
  // over it (a tooltip's) belong to GTK, and are only hidden.
  std::vector<GtkWidget*> dialogs;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item; item = item->next) {
    if (gtk_window_get_transient_for(GTK_WINDOW(item->data)) != GTK_WINDOW(widget)) continue;
    if (GTK_IS_DIALOG(item->data))
      dialogs.push_back(GTK_WIDGET(g_object_ref(item->data)));
    else
      gtk_widget_hide(GTK_WIDGET(item->data));
  }
  g_list_free(all);
  for (GtkWidget* dialog : dialogs) {
    gtk_widget_destroy(dialog);
    g_object_unref(dialog);
  }
  gtk_widget_hide(widget);
  g_timeout_add_full(G_PRIORITY_DEFAULT, LEAVE_LIMIT_MS, finish_close, new std::weak_ptr<WindowNative>(native),
                     drop_weak);
  webkit_web_view_load_uri(native->view, LEFT_FOR);
  return TRUE;
}

// The web process of the page ended. One that ends as the window closes
// leaves nothing more to wait for; one the program ended on purpose is none
// of the user's business.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  const NativeRef& native = ref(data);
  if (native->closing) {
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_close, new std::weak_ptr<WindowNative>(native), drop_weak);
    return;
  }
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !native->page_ended) return;
  Window window(native);
  native->page_ended(window);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (ref(data)->closing) {
    // The blank page is in: the page before it was left.
    if (event == WEBKIT_LOAD_COMMITTED)
      g_idle_add_full(G_PRIORITY_DEFAULT, finish_close, new std::weak_ptr<WindowNative>(ref(data)), drop_weak);
    return;
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new page: its dialogs are counted afresh.
    ref(data)->page_dialogs = 0;
    ref(data)->page_dialogs_stopped = false;
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  emit(ref(data), WindowEvent::Kind::LoadFinished);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  emit(ref(data), WindowEvent::Kind::Focused);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  WindowNative* raw = ref(data).get();
  end_downloads(*raw);
  raw->window = nullptr;
  raw->view = nullptr;
  auto core = raw->core.lock();
  if (!core) return;
  AppNative& app = native_of(*core);
  app.windows.erase(raw->name);
  // The application ends with its last window.
  if (app.windows.empty() && gtk_main_level() > 0) gtk_main_quit();
}

// "scheme://host/..." → scheme and host, when the scheme is one of ours.
bool split_origin(const std::string& url, const AppNative& app, std::string& scheme, std::string& host) {
  auto address = read_address(url);
  if (!address || !app.custom_schemes.count(address->scheme) || address->host.empty()) return false;
  scheme = address->scheme;
  host = address->host;
  return true;
}

}  // namespace

namespace {

// Hands a close to the window itself, as GTK does without a grab: a modal
// dialog's grab makes GTK drop the close of every other window of its group.
void deliver_close(GtkWidget* window, GdkEvent* event) {
  g_object_ref(window);
  if (!gtk_widget_event(window, event)) gtk_widget_destroy(window);
  g_object_unref(window);
}

}  // namespace

void let_windows_close(GdkEvent* event, gpointer) {
  // Ours closes as it would without a dialog's grab, taking its dialogs along.
  if (event->type == GDK_DELETE) {
    GtkWidget* widget = gtk_get_event_widget(event);
    if (widget && GTK_IS_WINDOW(widget) && g_object_get_data(G_OBJECT(widget), "vesmire-label")) {
      GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(widget)));
      if (grab && gtk_widget_get_toplevel(grab) != widget) return deliver_close(widget, event);
    }
  }
  gtk_main_do_event(event);
}

void close_every_window(AppNative& app) {
  // Closing a window takes it out of the map: work on a copy.
  std::vector<GtkWidget*> windows;
  for (const auto& [label, native] : app.windows)
    if (native->window) windows.push_back(native->window);
  // The close the window manager sends; gtk_window_close's would be dropped
  // while a dialog holds the grab.
  for (GtkWidget* window : windows) {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    if (GdkWindow* shown = gtk_widget_get_window(window)) event->any.window = GDK_WINDOW(g_object_ref(shown));
    event->any.send_event = TRUE;
    deliver_close(window, event);
    gdk_event_free(event);
  }
}

std::shared_ptr<WindowNative> window_of_view(AppNative& app, WebKitWebView* view) {
  auto* label = view ? static_cast<const char*>(g_object_get_data(G_OBJECT(view), "vesmire-label")) : nullptr;
  if (!label) return nullptr;
  auto it = app.windows.find(std::string_view(label));
  return it == app.windows.end() || it->second->view != view ? nullptr : it->second;
}

WindowNative& native_of(const Window& window) { return static_cast<WindowNative&>(*window.backend()); }

void WindowNative::eval(const std::string& script) {
  if (!view) return;
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WindowNative::load_url(const std::string& url) {
  if (view) webkit_web_view_load_uri(view, url.c_str());
}

void WindowNative::show_page_notice(MessageDialog notice) {
  if (!window || !page_dialog || notice_waiting) return;
  std::optional<MessageDialog> shown = next_page_dialog(*this, {PageDialog::Kind::Notice, "", 0, "", std::move(notice)});
  // Over the window, not modal: the page goes on working while it waits.
  if (shown)
    present_message(GTK_WINDOW(window), false, std::move(*shown),
                    one_at_a_time(shared_from_this(), &WindowNative::notice_waiting));
}

void WindowNative::reload() {
  if (view) webkit_web_view_reload(view);
}

std::string WindowNative::url() const {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

std::optional<Window> AppNative::window(std::string_view label) const {
  auto it = windows.find(label);
  if (it == windows.end()) return std::nullopt;
  return Window(it->second);
}

Result<Window> AppNative::open_window(const AppHandle& handle, WindowOptions options) {
  const std::string label = options.label;
  if (windows.count(label)) return Error{"a window labelled \"" + label + "\" already exists"};
  AppNative& app = *this;

  auto native = std::make_shared<WindowNative>();
  native->name = label;
  native->core = handle.shared_core();
  native->navigation = std::move(options.navigation);
  native->link_click = std::move(options.link_click);
  native->page_dialog = std::move(options.page_dialog);
  native->downloads = std::move(options.downloads);
  native->page_ended = std::move(options.page_ended);
  if (options.https_scheme) {
    std::string scheme, host;
    if (split_origin(options.url, app, scheme, host)) {
      native->https_scheme = scheme;
      native->https_host = host;
    }
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& script : options.scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }
  count_input_heard(content);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  choose_painting(view);
  keep_input_in_order(view);
  g_object_set_data_full(G_OBJECT(view), "vesmire-label", g_strdup(label.c_str()), g_free);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  g_object_set_data_full(G_OBJECT(window), "vesmire-label", g_strdup(label.c_str()), g_free);
  // A box, so that a menu bar can sit above the webview.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  native->window = window;
  native->view = view;
  app.windows.emplace(label, native);
  attach_app_menu(native);

  // The sizes are the page's own, as where the menu bar lies outside the
  // client area: a bar above the webview adds its height to the window.
  int bar = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child; child = child->next) {
    if (child->data == view) continue;
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(GTK_WIDGET(child->data), &minimum, &natural);
    bar += natural;
  }
  g_list_free(children);
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height + bar);
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = options.min_width;
    geometry.min_height = options.min_height + bar;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }

  connect(view, "decide-policy", G_CALLBACK(on_decide_policy), native);
  connect(view, "load-changed", G_CALLBACK(on_load_changed), native);
  connect(view, "script-dialog", G_CALLBACK(on_script_dialog), native);
  connect(view, "print", G_CALLBACK(on_print), native);
  connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), native);
  connect(window, "focus-in-event", G_CALLBACK(on_focus_in), native);
  connect(window, "delete-event", G_CALLBACK(on_delete), native);
  connect(window, "destroy", G_CALLBACK(on_destroy), native);

  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, options.url.c_str());
  return Window(native);
}

}  // namespace vesmire::platform
