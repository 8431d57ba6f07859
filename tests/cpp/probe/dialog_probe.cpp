#include "probe/dialog_probe.hpp"

#include <gtk/gtk.h>

#include "probe/drawn.hpp"
#include "probe/probe.hpp"

namespace vesmire::platform {

namespace {

GtkWidget* shown_dialog() {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l && !found; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

void collect_buttons(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  if (GTK_IS_BUTTON(widget)) {
    out.push_back(widget);
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l; l = l->next) collect_buttons(GTK_WIDGET(l->data), out);
  g_list_free(children);
}

std::vector<GtkWidget*> buttons_of(GtkWidget* dialog) {
  std::vector<GtkWidget*> buttons;
  collect_buttons(dialog, buttons);
  return buttons;
}

std::string label_of(GtkWidget* button) {
  const char* label = gtk_button_get_label(GTK_BUTTON(button));
  return label ? label : "";
}

}  // namespace

std::optional<ShownDialog> shown_message_dialog() {
  GtkWidget* dialog = shown_dialog();
  if (!dialog) return std::nullopt;
  ShownDialog shown;
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  shown.title = title ? title : "";
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  shown.text = text ? text : "";
  g_free(text);
  for (GtkWidget* button : buttons_of(dialog)) shown.buttons.push_back(label_of(button));
  return shown;
}

bool click_dialog_button(std::string_view label) {
  GtkWidget* dialog = shown_dialog();
  if (!dialog) return false;
  for (GtkWidget* button : buttons_of(dialog))
    if (label_of(button) == label) {
      gtk_button_clicked(GTK_BUTTON(button));
      return true;
    }
  return false;
}

bool save_dialog_picture(const std::string& png_path) {
  GtkWidget* dialog = shown_dialog();
  // Just shown, it may not be laid out yet.
  if (!dialog || !drawn_anew(dialog, LOAD_LIMIT) || !gtk_widget_get_window(dialog)) return false;
  int width = gtk_widget_get_allocated_width(dialog), height = gtk_widget_get_allocated_height(dialog);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(dialog, cr);
  cairo_destroy(cr);
  bool saved = cairo_surface_write_to_png(surface, png_path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return saved;
}

}  // namespace vesmire::platform
