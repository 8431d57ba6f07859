/*
 * Reads and answers GTK's message and print dialogs by walking their widgets. Each call looks the
 * dialog up anew among the visible toplevel windows, so no widget is held between calls and a
 * closed dialog yields no value or false. Where either kind could answer, the message dialog goes
 * first. Texts are copied into strings, so a result outlives its dialog. Calls that need a
 * finished layout or a ready printer wait for it, while the others take the state as it is.
 */
#include "probe/dialog_probe.hpp"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "probe/drawn.hpp"
#include "probe/probe.hpp"

namespace vesmire::platform {

namespace {

// The type check also accepts subclasses of type. The first visible match wins, and just the list
// is freed, as the widgets belong to GTK.
GtkWidget* shown_of_type(GType type) {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l && !found; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

GtkWidget* shown_dialog() { return shown_of_type(GTK_TYPE_MESSAGE_DIALOG); }

GtkWidget* shown_print() { return shown_of_type(GTK_TYPE_PRINT_UNIX_DIALOG); }

// A print dialog's stop offer sits right in its content area, apart from the
// check boxes of its pages.
GtkWidget* print_stop_offer(GtkWidget* dialog) {
  GtkWidget* found = nullptr;
  // Looks at direct children alone, without descending, which is what keeps the check boxes of the
  // pages out.
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))));
  for (GList* l = children; l && !found; l = l->next)
    if (GTK_IS_CHECK_BUTTON(l->data)) found = GTK_WIDGET(l->data);
  g_list_free(children);
  return found;
}

// Labels below `widget`, outside its buttons, in the order they sit.
void collect_labels(GtkWidget* widget, std::vector<GtkWidget*>& out) {
  if (GTK_IS_LABEL(widget)) out.push_back(widget);
  // Stops at buttons so that their captions are not taken for dialog text. A check box is a button
  // too, so its label is left out as well.
  if (GTK_IS_BUTTON(widget) || !GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* l = children; l; l = l->next) collect_labels(GTK_WIDGET(l->data), out);
  g_list_free(children);
}

// Finds a text field that is a direct child of the message area; one nested deeper is not found.
GtkWidget* entry_of(GtkWidget* dialog) {
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))));
  for (GList* l = children; l && !found; l = l->next)
    if (GTK_IS_ENTRY(l->data)) found = GTK_WIDGET(l->data);
  g_list_free(children);
  return found;
}

void fill_window_facts(GtkWidget* dialog, ShownDialog& shown) {
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  shown.title = title ? title : "";
  shown.modal = gtk_window_get_modal(GTK_WINDOW(dialog));
  // The parent's title stays empty both without a parent window and with one that has no title.
  if (GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog))) {
    const char* parent_title = gtk_window_get_title(parent);
    shown.parent = parent_title ? parent_title : "";
  }
}

// Push buttons, or check boxes when `checks`.
void collect_buttons(GtkWidget* widget, std::vector<GtkWidget*>& out, bool checks = false) {
  if (GTK_IS_BUTTON(widget)) {
    // A check button is also a GtkButton, so the kind is compared with what was asked: with checks
    // false, a check box gives true == false and is skipped. Radio buttons derive from check
    // buttons and count as such.
    if (bool check = GTK_IS_CHECK_BUTTON(widget); check == checks) out.push_back(widget);
    // Returns even when the button was not wanted, so nothing inside a button is searched.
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

// The first check box in tree order, or null when the dialog has none.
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
  fill_window_facts(dialog, shown);
  gchar* text = nullptr;
  // g_object_get hands over a copy of the text, which is why it is freed below.
  g_object_get(dialog, "text", &text, nullptr);
  shown.text = text ? text : "";
  g_free(text);
  for (GtkWidget* button : buttons_of(dialog)) shown.buttons.push_back(label_of(button));
  // The detail: the first label below the main text that holds something.
  std::vector<GtkWidget*> labels;
  collect_labels(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), labels);
  // Label 0 is the main text, so the search starts at 1 and ends at the first label with text.
  // With "Leave?", "" and "Not saved", index 1 leaves the detail empty and index 2 fills it. The
  // selectable flag is read from the same label as the text.
  for (std::size_t i = 1; i < labels.size() && shown.detail.empty(); ++i) {
    shown.detail = gtk_label_get_text(GTK_LABEL(labels[i]));
    shown.detail_selectable = gtk_label_get_selectable(GTK_LABEL(labels[i]));
  }
  if (GtkWidget* check = check_of(dialog)) shown.check = label_of(check);
  if (GtkWidget* entry = entry_of(dialog)) shown.entry = gtk_entry_get_text(GTK_ENTRY(entry));
  return shown;
}

std::optional<ShownDialog> shown_print_dialog() {
  GtkWidget* dialog = shown_print();
  if (!dialog) return std::nullopt;
  ShownDialog shown;
  fill_window_facts(dialog, shown);
  // Finds the buttons by response rather than by walking the tree, which would also bring in the
  // buttons on the dialog's pages. A hidden button is left out.
  for (gint response : {GTK_RESPONSE_APPLY, GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK})
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
        button && gtk_widget_get_visible(button))
      shown.buttons.push_back(label_of(button));
  if (GtkWidget* check = print_stop_offer(dialog)) shown.check = label_of(check);
  return shown;
}

bool tick_dialog_check() {
  GtkWidget* check = nullptr;
  // While a message dialog is shown, a print dialog's offer is not tried, even if the message
  // dialog has no check box.
  if (GtkWidget* dialog = shown_dialog())
    check = check_of(dialog);
  else if (GtkWidget* print = shown_print())
    check = print_stop_offer(print);
  if (!check) return false;
  // Sets the state instead of toggling it, so a second call leaves the box ticked.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), TRUE);
  return true;
}

// A message dialog offers the push buttons found in its tree, a print dialog those for cancel and
// OK. With no dialog the list stays empty and the result is false.
bool click_dialog_button(std::string_view label) {
  std::vector<GtkWidget*> buttons;
  if (GtkWidget* dialog = shown_dialog())
    buttons = buttons_of(dialog);
  else if (GtkWidget* print = shown_print())
    for (gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK})
      if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(print), response)) buttons.push_back(button);
  for (GtkWidget* button : buttons)
    if (label_of(button) == label) {
      // The click's handlers run before this returns and may destroy the dialog, so the loop must
      // not go on to the other buttons.
      gtk_button_clicked(GTK_BUTTON(button));
      return true;
    }
  return false;
}

// Hands the dialog its printer, format and target as settings, then waits, because the printer can
// be selected only after GTK has listed it.
bool choose_print_to_file(const std::string& path, const char* paper) {
  GtkWidget* dialog = shown_print();
  if (!dialog) return false;
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // The path must be absolute, as g_filename_to_uri gives null for a relative one.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
  // The dialog holds its own reference to the settings, so this one can be dropped. The same goes
  // for the page setup below.
  g_object_unref(settings);
  if (paper) {
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* size = gtk_paper_size_new(paper);
    gtk_page_setup_set_paper_size_and_default_margins(setup, size);
    gtk_paper_size_free(size);
    gtk_print_unix_dialog_set_page_setup(GTK_PRINT_UNIX_DIALOG(dialog), setup);
    g_object_unref(setup);
  }
  // The printers are listed as they are found.
  return pump_until([dialog] {
    // Asked again at each check, since the selection changes as printers turn up.
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
    GtkWidget* print = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // A virtual printer is one without a device, such as printing to a file. The button must be
    // sensitive too, as the dialog keeps it disabled until the selected printer can take the job.
    return printer && gtk_printer_is_virtual(printer) && print && gtk_widget_is_sensitive(print);
  }, LOAD_LIMIT);
}

bool type_dialog_entry(const std::string& text) {
  GtkWidget* dialog = shown_dialog();
  GtkWidget* entry = dialog ? entry_of(dialog) : nullptr;
  if (!entry) return false;
  // Replaces the whole content at once, without key events.
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
  return true;
}

bool dialog_fits_screen(std::string_view label) {
  GtkWidget* dialog = shown_dialog();
  // The position and sizes read below mean something only once the dialog has a window and has
  // been laid out.
  if (!dialog || !drawn_anew(dialog, LOAD_LIMIT) || !gtk_widget_get_window(dialog)) return false;
  GtkWidget* button = nullptr;
  for (GtkWidget* candidate : buttons_of(dialog))
    if (label_of(candidate) == label) button = candidate;
  if (!button) return false;
  GdkWindow* window = gtk_widget_get_window(dialog);
  GdkRectangle screen{};
  // The bounds are in desktop coordinates, so a second monitor may start at x = 1920 rather than
  // 0.
  gdk_monitor_get_geometry(gdk_display_get_monitor_at_window(gdk_window_get_display(window), window), &screen);
  int left = 0, top = 0, x = 0, y = 0;
  gdk_window_get_origin(window, &left, &top);
  // Gives the button's corner relative to the dialog; adding the window's origin below turns it
  // into desktop coordinates.
  if (!gtk_widget_translate_coordinates(button, dialog, 0, 0, &x, &y)) return false;
  // Edges may touch the bounds. On a monitor at x = 0 that is 1920 wide, a dialog at 1620 and 300
  // wide fits, as 1920 <= 1920, but at 1621 it does not.
  auto inside = [&screen](int from_x, int from_y, int width, int height) {
    return from_x >= screen.x && from_y >= screen.y && from_x + width <= screen.x + screen.width &&
           from_y + height <= screen.y + screen.height;
  };
  // Both are tested because a button can lie outside its dialog's visible area when the content is
  // larger than the window.
  return inside(left, top, gtk_widget_get_allocated_width(dialog), gtk_widget_get_allocated_height(dialog)) &&
         inside(left + x, top + y, gtk_widget_get_allocated_width(button), gtk_widget_get_allocated_height(button));
}

bool save_dialog_picture(const std::string& png_path) {
  GtkWidget* dialog = shown_dialog();
  if (!dialog) dialog = shown_print();
  // Just shown, it may not be laid out yet.
  if (!dialog || !drawn_anew(dialog, LOAD_LIMIT) || !gtk_widget_get_window(dialog)) return false;
  int width = gtk_widget_get_allocated_width(dialog), height = gtk_widget_get_allocated_height(dialog);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Draws the widgets into an image of the dialog's allocated size instead of copying the screen,
  // so windows above it do not appear.
  gtk_widget_draw(dialog, cr);
  // Drops just the drawing context; the surface has its own reference and is still needed for
  // writing the file.
  cairo_destroy(cr);
  bool saved = cairo_surface_write_to_png(surface, png_path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return saved;
}

}  // namespace vesmire::platform
