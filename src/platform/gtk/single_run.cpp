// A later start of the program on the same application-data folder reaches
// the running one over the session bus, under the application identifier, as
// GTK applications do; the lock on the folder (folder_lock.hpp) decides which
// run is the one, also where there is no bus.
#include <sys/stat.h>

#include <string>

#include "platform/application.hpp"
#include "platform/gtk/native.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace vesmire::platform {

namespace {

// Stateful, so that a later start can read which folder this run holds
// before it asks; its parameter is that start's startup-notification id.
constexpr const char* PRESENT_ACTION = "present";

// The folder as the file system knows it, whatever path names it.
std::string folder_identity(const std::filesystem::path& dir) {
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0) return {};
  return std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino);
}

void present_windows(const std::weak_ptr<AppCore>& core, const char* startup_id) {
  auto alive = core.lock();
  if (!alive) return;
  for (const auto& [label, window] : native_of(*alive).windows) {
    if (!window->window) continue;
    // The id carries the time of the click that started the later run: with
    // it the window manager lets this window come to the front.
    if (startup_id && *startup_id) gtk_window_set_startup_id(GTK_WINDOW(window->window), startup_id);
    gtk_window_present(GTK_WINDOW(window->window));
  }
}

void on_present(GSimpleAction*, GVariant* parameter, gpointer data) {
  present_windows(*static_cast<std::weak_ptr<AppCore>*>(data), g_variant_get_string(parameter, nullptr));
}

void on_activate(GApplication*, gpointer data) { present_windows(*static_cast<std::weak_ptr<AppCore>*>(data), nullptr); }

// The state names this run's folder; nobody changes it from outside.
void keep_state(GSimpleAction*, GVariant*, gpointer) {}

void delete_core(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<AppCore>*>(data); }

// GDK takes the id from the environment as the display opens.
std::string startup_id() {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display))
    if (const char* id = gdk_x11_display_get_startup_notification_id(display)) return id;
#endif
  const char* id = g_getenv("DESKTOP_STARTUP_ID");
  return id ? id : "";
}

GApplication* new_application(const AppHandle& app) {
  return g_application_new(std::string(app.context().identifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
}

}  // namespace

void serve_later_starts(const AppHandle& app, const std::filesystem::path& dir) {
  static GApplication* served = nullptr;
  if (served) return;
  GApplication* application = new_application(app);
  const std::string identity = folder_identity(dir);
  GSimpleAction* present =
      g_simple_action_new_stateful(PRESENT_ACTION, G_VARIANT_TYPE_STRING, g_variant_new_string(identity.c_str()));
  g_signal_connect_data(present, "activate", G_CALLBACK(on_present), new std::weak_ptr<AppCore>(app.shared_core()),
                        delete_core, GConnectFlags(0));
  g_signal_connect(present, "change-state", G_CALLBACK(keep_state), nullptr);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(present));
  g_object_unref(present);
  g_signal_connect_data(application, "activate", G_CALLBACK(on_activate),
                        new std::weak_ptr<AppCore>(app.shared_core()), delete_core, GConnectFlags(0));
  // Without a session bus GLib registers it as the only one; where the name
  // is a run's on another folder, this run goes on unreachable: its lock
  // still keeps the folder its own.
  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error) || g_application_get_is_remote(application)) {
    g_clear_error(&error);
    g_object_unref(application);
    return;
  }
  served = application;  // for the life of the process
}

bool bring_running_window_forward(const AppHandle& app, const std::filesystem::path& dir) {
  GApplication* application = new_application(app);
  bool asked = false;
  GError* error = nullptr;
  if (g_application_register(application, nullptr, &error) && g_application_get_is_remote(application)) {
    GVariant* state = g_action_group_get_action_state(G_ACTION_GROUP(application), PRESENT_ACTION);
    const std::string identity = folder_identity(dir);
    if (state && g_variant_is_of_type(state, G_VARIANT_TYPE_STRING) && !identity.empty() &&
        identity == g_variant_get_string(state, nullptr)) {
      g_action_group_activate_action(G_ACTION_GROUP(application), PRESENT_ACTION,
                                     g_variant_new_string(startup_id().c_str()));
      GDBusConnection* bus = g_application_get_dbus_connection(application);
      asked = bus && g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    if (state) g_variant_unref(state);
  }
  g_clear_error(&error);
  g_object_unref(application);
  return asked;
}

namespace {

struct AloneNotice {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* dialog = nullptr;
  guint timer = 0;
};

gboolean close_notice(gpointer data) {
  auto* notice = static_cast<AloneNotice*>(data);
  notice->timer = 0;
  gtk_dialog_response(GTK_DIALOG(notice->dialog), GTK_RESPONSE_DELETE_EVENT);
  return G_SOURCE_REMOVE;
}

}  // namespace

void show_notice_alone(MessageDialog notice, std::chrono::seconds limit) {
  AloneNotice alone;
  alone.dialog = present_message(nullptr, false, std::move(notice), [&](DialogAnswer) { g_main_loop_quit(alone.loop); });
  alone.timer = g_timeout_add_seconds(static_cast<guint>(limit.count()), close_notice, &alone);
  g_main_loop_run(alone.loop);
  if (alone.timer) g_source_remove(alone.timer);
  g_main_loop_unref(alone.loop);
}

}  // namespace vesmire::platform
