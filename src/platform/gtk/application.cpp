#include "platform/application.hpp"

#include <cstdio>
#include <cstdlib>

#include <gio/gdesktopappinfo.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "base/fatal.hpp"
#include "platform/gtk/native.hpp"
#include "platform/gtk/program_icon.hpp"

namespace vesmire::platform {

namespace {

using Closure = std::function<void()>;

gboolean run_closure(gpointer data) {
  (*static_cast<Closure*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_closure(gpointer data) { delete static_cast<Closure*>(data); }

WebKitWebContext* make_web_context(const std::optional<std::string>& data_dir) {
  WebKitWebsiteDataManager* manager = nullptr;
  if (!data_dir) {
    // Set-up stops the program for want of this folder; until then nothing is written.
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    // Every file of the webview lives in the application's folder: website
    // data, caches, and the HSTS store that would otherwise go to a folder
    // named after the program beside it. The folder itself is set-up's to
    // make, once the service origin has passed.
    gchar* cache = g_build_filename(data_dir->c_str(), "cache", nullptr);
    gchar* hsts = g_build_filename(data_dir->c_str(), "hsts", nullptr);
    manager = webkit_website_data_manager_new("base-data-directory", data_dir->c_str(), "base-cache-directory", cache,
                                              "hsts-cache-directory", hsts, nullptr);
    g_free(cache);
    g_free(hsts);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

std::optional<std::string> data_dir_for(std::string_view identifier) {
  // The XDG base-directory rules make a relative XDG_DATA_HOME invalid: then
  // the default under the home folder holds.
  std::string base = g_get_user_data_dir() ? g_get_user_data_dir() : "";
  if (!g_path_is_absolute(base.c_str())) {
    const char* home = g_get_home_dir();
    if (!home || !g_path_is_absolute(home)) return std::nullopt;
    gchar* fallback = g_build_filename(home, ".local", "share", nullptr);
    base = fallback;
    g_free(fallback);
  }
  gchar* joined = g_build_filename(base.c_str(), std::string(identifier).c_str(), nullptr);
  std::string dir = joined;
  g_free(joined);
  return dir;
}

// What a session that ends, `systemctl --user stop`, a terminal that closes
// or Ctrl+C in it send.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

// The program ends as 退出 ends it: each window leaves its page first (a
// save pressed is made) and goes within the closing's limit, and the loop
// ends with the last. Without a window, set-up has not run yet or shows a
// notice alone: that closes as the user closes it, and the loop ends. A
// second signal finds everything closing already.
gboolean on_ending_signal(gpointer data) {
  auto core = static_cast<std::weak_ptr<AppCore>*>(data)->lock();
  if (!core) return G_SOURCE_CONTINUE;
  AppNative& app = native_of(*core);
  app.ending = true;
  if (!app.windows.empty()) {
    close_every_window(app);
    return G_SOURCE_CONTINUE;
  }
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item; item = item->next)
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) gtk_window_close(GTK_WINDOW(item->data));
  g_list_free(all);
  if (gtk_main_level() > 0) gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

void drop_core(gpointer data) { delete static_cast<std::weak_ptr<AppCore>*>(data); }

// One that came while they were held, for the application built next. Noted
// by a handler rather than blocked: a thread of the engine's libraries starts
// before main, and would take a blocked signal's default action.
volatile sig_atomic_t held_signal = 0;

void note_held(int signal) { held_signal = signal; }

sigset_t ending_set() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal : ENDING_SIGNALS) sigaddset(&ending, signal);
  return ending;
}

// Lets the signals through to the calling thread, and so to a process it
// starts next (async-signal-safe).
void let_ending_signals_through() {
  const sigset_t ending = ending_set();
  pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

}  // namespace

void hold_ending_signals() {
  struct sigaction noting {};
  noting.sa_handler = note_held;
  noting.sa_flags = SA_RESTART;
  sigemptyset(&noting.sa_mask);
  for (int signal : ENDING_SIGNALS) sigaction(signal, &noting, nullptr);
  // Started with them blocked, the program would never hear them; one
  // already waiting is noted now.
  let_ending_signals_through();
  // A session that ends, or a terminal that closes, sends them to the
  // engine's processes too, and a page whose process dies at once never
  // makes the save it still had to make. A process inherits the blocked
  // signals of the thread that starts it: every thread this one starts
  // keeps them blocked, so the engine's processes outlive the signal and
  // end with the program, and one thread of the program's own hears them.
  std::thread([] {
    for (;;) pause();
  }).detach();
  const sigset_t ending = ending_set();
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

// Only this backend's builder makes the applications these are called on.
AppNative& native_of(const AppCore& core) { return static_cast<AppNative&>(*core.engine); }
AppNative& native_of(const AppHandle& app) { return native_of(app.core()); }

bool AppNative::dispatch(Closure work) {
  // Closures queued after the loop ended are refused.
  if (!accepting.load()) return false;
  auto* closure = new Closure(std::move(work));
  if (std::this_thread::get_id() == ui_thread) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_closure, closure, delete_closure);
    return true;
  }
  // Queued: from another thread GLib's invoke runs the work on that thread
  // whenever the UI thread is between two turns of its loop or past its end,
  // and GTK and WebKit then run on two threads at once.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_closure, closure, delete_closure);
  return true;
}

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(plugin);
  return *this;
}

AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
  window_event_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::register_asynchronous_uri_scheme_protocol(std::string scheme, SchemeHandler handler) {
  schemes_.emplace_back(std::move(scheme), handler);
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::url_launcher(UrlLauncher launcher) {
  launcher_ = std::move(launcher);
  return *this;
}

Result<App> AppBuilder::build(AppContext context) && {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  gdk_event_handler_set(let_windows_close, nullptr, nullptr);
  set_program_icon();

  auto native = std::make_shared<AppNative>();
  native->plugins = std::move(plugins_);
  native->window_event = std::move(window_event_);
  native->setup = std::move(setup_);
  native->launcher = std::move(launcher_);
  native->web_context = make_web_context(data_dir_for(context.identifier));

  auto core = std::make_shared<AppCore>(std::move(context), native);
  for (const auto& [scheme, handler] : schemes_) register_scheme(core, scheme, handler);
  handle_downloads(core);
  // Caught from here on: until the loop runs, a signal waits for it. One that
  // came while they were held ends the loop before set-up.
  for (int signal : ENDING_SIGNALS)
    g_unix_signal_add_full(G_PRIORITY_HIGH, signal, on_ending_signal, new std::weak_ptr<AppCore>(core), drop_core);
  if (held_signal) native->ending = true;
  held_signal = 0;
  return App(AppHandle(core));
}

namespace {

struct RunState {
  AppHandle app;
  RunEventHandler on_event;
};

gboolean run_setup(gpointer data) {
  auto* state = static_cast<RunState*>(data);
  AppNative& native = native_of(state->app);
  if (native.ending) {
    // Asked to end before anything was set up: nothing to leave.
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (native.setup) {
    if (auto error = native.setup(state->app))
      exit_fatal(error->stands_alone ? error->message : "Failed to setup app: " + error->message);
  }
  if (state->on_event) state->on_event(state->app, RunEvent::Ready);
  return G_SOURCE_REMOVE;
}

}  // namespace

void App::run(RunEventHandler on_event) {
  auto* state = new RunState{handle_, std::move(on_event)};
  g_idle_add_full(G_PRIORITY_HIGH, run_setup, state, nullptr);
  gtk_main();
  native_of(handle_).accepting = false;
  if (state->on_event) state->on_event(handle_, RunEvent::Exit);
  handle_.core().shut_down();
  std::fflush(nullptr);
  std::exit(0);
}

std::optional<std::string> app_data_dir(const AppHandle& app) { return data_dir_for(app.context().identifier); }

void AppNative::set_languages(std::vector<std::string> languages) {
  std::vector<const gchar*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(web_context, list.data());
}

namespace {

// A handler that exits this soon with a failure did not open the address.
constexpr gint64 HANDLER_FAILS_WITHIN_US = 15 * G_USEC_PER_SEC;

struct HandlerWatch {
  std::function<void()> failed;
  gint64 started = g_get_monotonic_time();
};

void on_handler_exit(GPid pid, gint status, gpointer data) {
  auto* watch = static_cast<HandlerWatch*>(data);
  g_spawn_close_pid(pid);
  bool at_once = g_get_monotonic_time() - watch->started < HANDLER_FAILS_WITHIN_US;
  if (at_once && !g_spawn_check_wait_status(status, nullptr) && watch->failed) watch->failed();
  delete watch;
}

// A program the user's address is handed to is none of the engine's: it
// hears these signals as any other does.
void in_handler_process(gpointer) { let_ending_signals_through(); }

void on_handler_started(GDesktopAppInfo*, GPid pid, gpointer data) {
  auto* failed = static_cast<std::function<void()>*>(data);
  g_child_watch_add(pid, on_handler_exit, new HandlerWatch{*failed});
}

}  // namespace

bool AppNative::open_url(const std::string& url, std::function<void()> failed) {
  if (std::find(plugins.begin(), plugins.end(), Plugin::Opener) == plugins.end()) return false;
  if (launcher) return launcher(url);
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  GAppInfo* handler = scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr;
  g_free(scheme);
  if (!handler) return false;
  GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  gboolean ok = FALSE;
  if (G_IS_DESKTOP_APP_INFO(handler)) {
    // Started as our child, so that its exit is seen.
    ok = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler), &uris, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
        in_handler_process, nullptr, on_handler_started, &failed, &error);
  } else {
    // Started from this thread: let the signals through while it starts.
    sigset_t was;
    pthread_sigmask(SIG_SETMASK, nullptr, &was);
    let_ending_signals_through();
    ok = g_app_info_launch_uris(handler, &uris, nullptr, &error);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
  }
  if (error) g_error_free(error);
  g_object_unref(handler);
  return ok;
}

}  // namespace vesmire::platform
