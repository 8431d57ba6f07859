/*
 * Reads and drives a window's GTK widgets from a test: it walks from the native toplevel down to
 * the menu bar, takes labels and accelerators from the live widgets, and renders the toplevel
 * offscreen with cairo to judge or save what it paints. Functions that need the bar do nothing, or
 * return an empty or false result, when it is absent. Two function-local maps carry state between
 * calls: the frame noted by a pop-up, which the readiness check compares with the window's current
 * frame, and the navigation counts that a signal hook fills. A submenu is popped up first, then
 * polled for readiness while the caller iterates the UI loop, and only then pictured.
 */
#include "probe/menu_probe.hpp"

#include "platform/gtk/native.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

// Last: Xlib's macros clash with names in the headers above.
#include <gdk/gdkx.h>

namespace vesmire::platform {

namespace {

// Tries each child of the toplevel's content box in turn and follows single-child wrappers
// (GtkBin) downwards; the first menu bar met wins. A bar inside an event box is found, but one
// inside a further multi-child box is not, since the descent stops there. The widget returned is
// borrowed, not referenced.
GtkWidget* menu_bar_of(const Window& window) {
  GtkWidget* top = native_of(window).window;
  if (!top) return nullptr;
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(top));
  if (!box || !GTK_IS_CONTAINER(box)) return nullptr;
  // Above the webview, in whatever holds it.
  GtkWidget* bar = nullptr;
  // The list nodes belong to the caller and the widgets in them do not, so the list is released
  // with g_list_free alone.
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child && !bar; child = child->next)
    for (GtkWidget* w = GTK_WIDGET(child->data); w && !bar;)
      if (GTK_IS_MENU_BAR(w))
        bar = w;
      else
        w = GTK_IS_BIN(w) ? gtk_bin_get_child(GTK_BIN(w)) : nullptr;
  g_list_free(children);
  return bar;
}

std::vector<GtkWidget*> children_of(GtkWidget* container) {
  std::vector<GtkWidget*> out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* child = children; child; child = child->next) out.push_back(GTK_WIDGET(child->data));
  g_list_free(children);
  return out;
}

// The separator test comes first because a separator is itself a GtkMenuItem and would otherwise
// be asked for a label.
std::string label_of(GtkWidget* item) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return "-";
  const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return text ? text : "";
}

// Looks in two places: the accelerator set on the label itself, then the closures that tie the
// item to an accelerator group. A key of 0 means nothing found so far, and at the end gives "".
std::string shortcut_of(GtkWidget* item) {
  GtkWidget* label = GTK_IS_SEPARATOR_MENU_ITEM(item) ? nullptr : gtk_bin_get_child(GTK_BIN(item));
  if (!label || !GTK_IS_ACCEL_LABEL(label)) return "";
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);  // shown only
  GList* closures = gtk_widget_list_accel_closures(item);                 // bound to the window
  // Entered only while no key is known, so an accelerator on the label takes precedence. The group
  // is searched for the entry whose closure is this very pointer; the entry stays the group's, so
  // its key and modifiers are copied out.
  for (GList* closure = closures; closure && !key; closure = closure->next) {
    auto* found = static_cast<GClosure*>(closure->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(found);
    GtkAccelKey* bound = group ? gtk_accel_group_find(
                                     group, [](GtkAccelKey*, GClosure* c, gpointer want) -> gboolean { return c == want; }, found)
                               : nullptr;
    if (bound) key = bound->accel_key, modifiers = bound->accel_mods;
  }
  g_list_free(closures);
  if (!key) return "";
  gchar* text = gtk_accelerator_get_label(key, modifiers);
  std::string out = text;
  g_free(text);
  return out;
}

}  // namespace

// Labels and shortcuts are pushed in pairs, separators included, so the same index in both lists
// means the same item. A title without a submenu is still listed, with empty lists and not open.
std::vector<ShownSubmenu> shown_menu(const Window& window) {
  std::vector<ShownSubmenu> shown;
  GtkWidget* bar = menu_bar_of(window);
  if (!bar) return shown;
  for (GtkWidget* top : children_of(bar)) {
    ShownSubmenu submenu{label_of(top), {}, {}, gtk_widget_get_sensitive(top) != FALSE};
    if (GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top))) {
      for (GtkWidget* item : children_of(list)) {
        submenu.items.push_back(label_of(item));
        submenu.shortcuts.push_back(shortcut_of(item));
      }
      submenu.open = gtk_widget_get_mapped(list) != FALSE;
    }
    shown.push_back(std::move(submenu));
  }
  return shown;
}

// Searches the submenus in bar order, one level deep, and activates the first exact match; a later
// item with the same label is never reached. Separators are skipped, so the "-" that shown_menu
// reports for them cannot be chosen.
bool choose_menu_item(const Window& window, std::string_view label) {
  GtkWidget* bar = menu_bar_of(window);
  if (!bar) return false;
  for (GtkWidget* top : children_of(bar)) {
    GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    if (!list) continue;
    for (GtkWidget* item : children_of(list))
      if (!GTK_IS_SEPARATOR_MENU_ITEM(item) && label_of(item) == label) {
        gtk_menu_item_activate(GTK_MENU_ITEM(item));
        return true;
      }
  }
  return false;
}

namespace {

// The frame of the window's frame clock at the last pop-up, by window.
std::map<GtkWidget*, gint64>& popped_at() {
  static std::map<GtkWidget*, gint64> frames;
  return frames;
}

// Gives -1 while the window has no GdkWindow or no frame clock, so a pop-up noted then is outrun
// by any frame number from 0 up.
gint64 frame_of(GtkWidget* top) {
  GdkWindow* shown = top ? gtk_widget_get_window(top) : nullptr;
  GdkFrameClock* clock = shown ? gdk_window_get_frame_clock(shown) : nullptr;
  return clock ? gdk_frame_clock_get_frame_counter(clock) : -1;
}

}  // namespace

void pop_up_submenu(const Window& window, int index) {
  GtkWidget* bar = menu_bar_of(window);
  if (!bar) return;
  GtkWidget* top = native_of(window).window;
  // Noted before the redraw is queued, so the frame that serves it has a higher number: with 41
  // stored here, submenu_ready holds back until the counter reaches 42.
  popped_at()[top] = frame_of(top);
  // Makes sure a further frame comes even if opening the submenu changes nothing in the window
  // itself; without one the counter might stand still.
  gtk_widget_queue_draw(top);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
  std::vector<GtkWidget*> tops = children_of(bar);
  // Whatever was open is closed by now, which is how -1 closes every submenu; an index past the
  // end does the same.
  if (index < 0 || index >= int(tops.size())) return;
  gtk_menu_shell_select_item(GTK_MENU_SHELL(bar), tops[index]);
}

// Only reads state and never iterates the loop, so the caller must pump between calls or the
// answer cannot change.
bool submenu_ready(const Window& window, int index) {
  GtkWidget* bar = menu_bar_of(window);
  if (!bar) return false;
  std::vector<GtkWidget*> tops = children_of(bar);
  if (index < 0 || index >= int(tops.size())) return false;
  GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(tops[index]));
  if (!list || !gtk_widget_get_mapped(list)) return false;
  GtkWidget* popup = gtk_widget_get_toplevel(list);
  GdkWindow* shown = popup ? gtk_widget_get_window(popup) : nullptr;
  // GTK gives a widget a height of 1 before its first layout, so 1 or less means the list has no
  // real size yet.
  if (!shown || !gdk_window_is_viewable(shown) || gtk_widget_get_allocated_height(list) <= 1) return false;
  // The window has laid itself out and painted once since the pop-up: until
  // then its widgets wait for their new sizes and draw nothing.
  GtkWidget* top = native_of(window).window;
  auto popped = popped_at().find(top);
  // Without a noted pop-up for this window there is no frame to wait for, and the checks above
  // suffice.
  return popped == popped_at().end() || frame_of(top) > popped->second;
}

namespace {

// Counts by webview; an emission hook sees every decision before any handler
// can stop the signal.
std::map<WebKitWebView*, int>& navigation_counts() {
  static std::map<WebKitWebView*, int> counts;
  return counts;
}

// The values are the signal's arguments with the emitting webview at 0, the decision at 1 and its
// type at 2, hence the check for three. Response decisions are left out of the count. Returning
// TRUE keeps the hook installed; FALSE would remove it after one emission.
gboolean count_navigation(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 3) return TRUE;
  auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    ++navigation_counts()[WEBKIT_WEB_VIEW(g_value_get_object(&values[0]))];
  return TRUE;
}

}  // namespace

// Renders the whole toplevel into memory, then scans only the webview's rectangle and stops at the
// first pixel that differs from the first one seen. A blank page, or a rectangle wholly outside
// the picture, gives false.
bool page_in_picture(const Window& window) {
  GtkWidget* top = native_of(window).window;
  WebKitWebView* view = native_of(window).view;
  if (!top || !view || !gtk_widget_get_window(top)) return false;
  GtkAllocation at;
  gtk_widget_get_allocation(GTK_WIDGET(view), &at);
  int x = 0, y = 0;
  // The picture starts at the toplevel's corner, so the webview's corner is needed in the
  // toplevel's coordinates, not its parent's.
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(view), top, 0, 0, &x, &y) || at.width <= 0 || at.height <= 0)
    return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(top),
                                                        gtk_widget_get_allocated_height(top));
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(top, cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing; the flush must come before the pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  bool varied = false;
  std::uint32_t first = 0;
  bool seen = false;
  // The rectangle is clipped to the picture: with y 30, a webview 600 high and a picture 620 high,
  // rows 30 to 619 are read. The stride counts bytes, so it is applied before the cast to 32-bit
  // pixels.
  for (int row = std::max(0, y); row < std::min(height, y + at.height) && !varied; ++row) {
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + row * stride);
    for (int col = std::max(0, x); col < std::min(width, x + at.width); ++col) {
      if (!seen) first = pixels[col], seen = true;
      else if (pixels[col] != first) {
        varied = true;
        break;
      }
    }
  }
  cairo_surface_destroy(surface);
  return varied;
}

// The static installs the hook once, on the first call, for every webview in the process.
// Decisions made before that are not counted, so take a first reading before the action under test
// and compare with it.
int navigation_requests(const Window& window) {
  static const gulong hook = g_signal_add_emission_hook(
      g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, count_navigation, nullptr, nullptr);
  (void)hook;
  return navigation_counts()[native_of(window).view];
}

bool save_window_picture(const Window& window, const std::string& png_path) {
  GtkWidget* top = native_of(window).window;
  if (!top || !gtk_widget_get_window(top)) return false;
  int width = gtk_widget_get_allocated_width(top), height = gtk_widget_get_allocated_height(top);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(top, cr);
  // An open submenu lives in a popup window of its own: draw it where it shows.
  if (GtkWidget* bar = menu_bar_of(window)) {
    for (GtkWidget* item : children_of(bar)) {
      GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item));
      if (!list || !gtk_widget_get_mapped(list)) continue;
      GtkWidget* popup = gtk_widget_get_toplevel(list);
      int top_x = 0, top_y = 0, popup_x = 0, popup_y = 0;
      // Both origins are in screen coordinates, so their difference places the popup in the
      // picture: a window at (100, 50) and a popup at (110, 75) give an offset of (10, 25). Save
      // and restore keep that shift from adding to the next popup's.
      gdk_window_get_origin(gtk_widget_get_window(top), &top_x, &top_y);
      gdk_window_get_origin(gtk_widget_get_window(popup), &popup_x, &popup_y);
      cairo_save(cr);
      cairo_translate(cr, popup_x - top_x, popup_y - top_y);
      gtk_widget_draw(popup, cr);
      cairo_restore(cr);
    }
  }
  cairo_destroy(cr);
  bool saved = cairo_surface_write_to_png(surface, png_path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return saved;
}

// Goes through all toplevels of this process. Tooltips are popup windows too, so the child must be
// a GtkMenu; an open submenu of a menu bar passes the same test.
bool popup_menu_shown() {
  GList* windows = gtk_window_list_toplevels();
  bool shown = false;
  for (GList* at = windows; at && !shown; at = at->next) {
    GtkWindow* top = GTK_WINDOW(at->data);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(top));
    shown = gtk_window_get_window_type(top) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(top)) &&
            child && GTK_IS_MENU(child);
  }
  g_list_free(windows);
  return shown;
}

ScreenPoint page_origin(const Window& window) {
  WebKitWebView* view = native_of(window).view;
  GdkWindow* shown = view ? gtk_widget_get_window(GTK_WIDGET(view)) : nullptr;
  if (!shown) return {};
  ScreenPoint point;
  gdk_window_get_origin(shown, &point.x, &point.y);
  // A widget without a GdkWindow of its own reports its parent's, so its place inside that window
  // has to be added. With its own window the origin is already the page's corner, and adding the
  // allocation would count the offset twice.
  if (!gtk_widget_get_has_window(GTK_WIDGET(view))) {
    GtkAllocation at;
    gtk_widget_get_allocation(GTK_WIDGET(view), &at);
    point.x += at.x;
    point.y += at.y;
  }
  return point;
}

void send_focus(const Window& window, bool gained) {
  GtkWidget* top = native_of(window).window;
  if (!top) return;
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.type = GDK_FOCUS_CHANGE;
  // Freeing the event drops a reference to its window, so one is taken here; otherwise the
  // toplevel would lose a reference it still needs.
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = gained;
  gtk_widget_send_focus_change(top, event);
  gdk_event_free(event);
}

void set_minimised(const Window& window, bool minimised) {
  GtkWidget* top = native_of(window).window;
  GdkWindow* shown = top ? gtk_widget_get_window(top) : nullptr;
  if (!shown || !GDK_IS_X11_WINDOW(shown)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(shown));
  if (minimised)
    XUnmapWindow(display, GDK_WINDOW_XID(shown));
  else
    XMapWindow(display, GDK_WINDOW_XID(shown));
  // Xlib buffers requests; the flush sends this one now instead of at some later call.
  XFlush(display);
}

ScreenPoint submenu_title_point(const Window& window, int index) {
  GtkWidget* bar = menu_bar_of(window);
  if (!bar) return {};
  std::vector<GtkWidget*> tops = children_of(bar);
  if (index < 0 || index >= int(tops.size())) return {};
  GtkWidget* title = tops[index];
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(native_of(window).window), &x, &y);
  GtkAllocation at;
  gtk_widget_get_allocation(title, &at);
  int in_x = 0, in_y = 0;
  gtk_widget_translate_coordinates(title, native_of(window).window, 0, 0, &in_x, &in_y);
  // Window origin, plus the title's offset in the window, plus half its size: a window at (100,
  // 50) with a 60 by 24 title at (40, 0) gives (170, 62).
  return {x + in_x + at.width / 2, y + in_y + at.height / 2};
}

// Sends the WM_DELETE_WINDOW client message of the X11 window manager protocol. Nothing is closed
// here: the program gets the message when its loop next runs and decides for itself.
void close_as_window_manager(const Window& window) {
  GtkWidget* top = native_of(window).window;
  GdkWindow* shown = top ? gtk_widget_get_window(top) : nullptr;
  if (!shown || !GDK_IS_X11_WINDOW(shown)) return;
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(shown));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = GDK_WINDOW_XID(shown);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, which is this program.
  XSendEvent(display, GDK_WINDOW_XID(shown), False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace vesmire::platform
