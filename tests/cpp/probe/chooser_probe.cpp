/*
 * Finds the visible GTK file chooser among this process's toplevel windows, and reads, answers or
 * draws it. The chooser is looked up anew in each call, so no widget pointer is held between
 * calls, and what is read is copied into strings. Apart from that, it collects critical log
 * messages in a list shared by the process, which starts to fill once record_criticals has run.
 */
#include "probe/chooser_probe.hpp"

#include <gtk/gtk.h>

#include <mutex>

#include "probe/drawn.hpp"
#include "probe/probe.hpp"

namespace vesmire::platform {

namespace {

// The first visible match wins. The list is the caller's to free, but the widgets in it still
// belong to GTK.
GtkWidget* shown_chooser() {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l && !found; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// Finds the buttons by response, cancel before accept, and leaves out a response that has no
// button.
std::vector<GtkWidget*> action_buttons(GtkWidget* dialog) {
  std::vector<GtkWidget*> buttons;
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT})
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)) buttons.push_back(button);
  return buttons;
}

// Takes over a string GLib allocated: copies it, then frees it. Null becomes an empty string, and
// g_free accepts null.
std::string take(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Guards criticals, since a library may log from a thread of its own.
std::mutex criticals_mutex;
std::vector<std::string> criticals;

void keep_critical(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  // The level is a set of flags, so the critical bit is tested rather than compared.
  if (level & G_LOG_LEVEL_CRITICAL) {
    std::lock_guard lock(criticals_mutex);
    criticals.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
  }
  g_log_default_handler(domain, level, message, data);
}

}  // namespace

std::optional<ShownChooser> shown_file_chooser() {
  GtkWidget* dialog = shown_chooser();
  if (!dialog) return std::nullopt;
  ShownChooser shown;
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  shown.title = title ? title : "";
  shown.folder = take(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)));
  shown.name = take(gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)));
  for (GtkWidget* button : action_buttons(dialog)) {
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    shown.buttons.push_back(label ? label : "");
  }
  return shown;
}

bool type_chooser_name(const std::string& name) {
  GtkWidget* dialog = shown_chooser();
  if (!dialog) return false;
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  return true;
}

bool click_chooser_button(std::string_view label) {
  GtkWidget* dialog = shown_chooser();
  if (!dialog) return false;
  for (GtkWidget* button : action_buttons(dialog)) {
    const char* text = gtk_button_get_label(GTK_BUTTON(button));
    if (text && label == text) {
      // Handlers run inside this call and may destroy the dialog, so the widgets are not touched
      // after it.
      gtk_button_clicked(GTK_BUTTON(button));
      return true;
    }
  }
  return false;
}

bool save_chooser_picture(const std::string& png_path) {
  GtkWidget* dialog = shown_chooser();
  // Just shown, it may not be laid out yet.
  if (!dialog || !drawn_anew(dialog, LOAD_LIMIT) || !gtk_widget_get_window(dialog)) return false;
  int width = gtk_widget_get_allocated_width(dialog), height = gtk_widget_get_allocated_height(dialog);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Draws the widget tree into the image itself, so windows lying over the chooser do not show in
  // the picture.
  gtk_widget_draw(dialog, cr);
  cairo_destroy(cr);
  bool saved = cairo_surface_write_to_png(surface, png_path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return saved;
}

void reload_user_folders() { g_reload_user_special_dirs_cache(); }

void record_criticals() {
  // Catches domains that have no handler of their own. GLib passes a message to one handler, so
  // the listed domains are not recorded twice.
  g_log_set_default_handler(keep_critical, nullptr);
  for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "WebKit"})
    g_log_set_handler(domain, G_LOG_LEVEL_CRITICAL, keep_critical, nullptr);
}

// Returns a copy made under the lock. Nothing here empties the list, so a later call gives the
// earlier messages again.
std::vector<std::string> recorded_criticals() {
  std::lock_guard lock(criticals_mutex);
  return criticals;
}

}  // namespace vesmire::platform
