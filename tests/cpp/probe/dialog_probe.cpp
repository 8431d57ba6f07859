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

// Push buttons, or check boxes when `checks`.
void collect_buttons(GtkWidget* widget, std::vector<GtkWidget*>& out, bool checks = false) {
  if (GTK_IS_BUTTON(widget)) {
    if (bool check = GTK_IS_CHECK_BUTTON(widget); check == checks) out.push_back(widget);
    return;
  }
  if (!GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l; l = l->next) collect_buttons(GTK_WIDGET(l->data), out, checks);
  g_list_free(children);
}

std::vector<GtkWidget*> buttons_of(GtkWidget* dialog) {
  std::vector<GtkWidget*> buttons;
  collect_buttons(dialog, buttons);
  return buttons;
}

GtkWidget* check_of(GtkWidget* dialog) {
  std::vector<GtkWidget*> checks;
  collect_buttons(dialog, checks, true);
  return checks.empty() ? nullptr : checks.front();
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
  gchar* detail = nullptr;
  g_object_get(dialog, "secondary-text", &detail, nullptr);
  shown.detail = detail ? detail : "";
  g_free(detail);
  GList* labels = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* l = labels; l; l = l->next)
    if (GTK_IS_LABEL(l->data) && shown.detail == gtk_label_get_text(GTK_LABEL(l->data)))
      shown.detail_selectable = gtk_label_get_selectable(GTK_LABEL(l->data));
  g_list_free(labels);
  if (GtkWidget* check = check_of(dialog)) shown.check = label_of(check);
  shown.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  if (GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog))) {
    const char* parent_title = gtk_window_get_title(parent);
    shown.parent = parent_title ? parent_title : "";
  }
  return shown;
}

bool tick_dialog_check() {
  GtkWidget* dialog = shown_dialog();
  GtkWidget* check = dialog ? check_of(dialog) : nullptr;
  if (!check) return false;
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);
  return true;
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
