#include "platform/menu.hpp"

#include <memory>

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

namespace {

using NativeRef = std::weak_ptr<WindowNative>;

struct Chosen {
  NativeRef window;
  MenuItem item;
};

const char* editing_command(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case MenuItemKind::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case MenuItemKind::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case MenuItemKind::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case MenuItemKind::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case MenuItemKind::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default: return nullptr;
  }
}

void on_item_activate(GtkMenuItem*, gpointer data) {
  const Chosen& chosen = *static_cast<Chosen*>(data);
  auto native = chosen.window.lock();
  if (!native || !native->window) return;
  auto core = native->core.lock();
  if (!core) return;
  AppNative& app = native_of(*core);
  GtkWindow* window = GTK_WINDOW(native->window);
  switch (chosen.item.kind) {
    case MenuItemKind::Quit: close_every_window(app); return;
    case MenuItemKind::Minimize: gtk_window_iconify(window); return;
    case MenuItemKind::Maximize:
      if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
      else
        gtk_window_maximize(window);
      return;
    case MenuItemKind::CloseWindow: gtk_window_close(window); return;
    case MenuItemKind::Custom: {
      MenuEventHandler handler = app.menu_event;  // a copy: the handler may set a new menu
      if (handler) handler(AppHandle(core), MenuEvent{chosen.item.id});
      return;
    }
    default:
      if (const char* command = editing_command(chosen.item.kind); command && native->view)
        webkit_web_view_execute_editing_command(native->view, command);
      return;
  }
}

// The desktop's standard shortcut of a predefined item's kind.
struct Shortcut {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};

Shortcut shortcut_of(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::Quit: return {GDK_KEY_q, GDK_CONTROL_MASK};
    case MenuItemKind::CloseWindow: return {GDK_KEY_w, GDK_CONTROL_MASK};
    case MenuItemKind::Undo: return {GDK_KEY_z, GDK_CONTROL_MASK};
    case MenuItemKind::Redo: return {GDK_KEY_z, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)};
    case MenuItemKind::Cut: return {GDK_KEY_x, GDK_CONTROL_MASK};
    case MenuItemKind::Copy: return {GDK_KEY_c, GDK_CONTROL_MASK};
    case MenuItemKind::Paste: return {GDK_KEY_v, GDK_CONTROL_MASK};
    case MenuItemKind::SelectAll: return {GDK_KEY_a, GDK_CONTROL_MASK};
    default: return {};
  }
}

bool is_editing_key(const GdkEventKey* event) {
  constexpr auto mods = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  auto held = GdkModifierType(event->state & mods);
  guint key = gdk_keyval_to_lower(event->keyval);
  for (MenuItemKind kind : {MenuItemKind::Undo, MenuItemKind::Redo, MenuItemKind::Cut, MenuItemKind::Copy,
                            MenuItemKind::Paste, MenuItemKind::SelectAll}) {
    Shortcut shortcut = shortcut_of(kind);
    if (shortcut.key == key && shortcut.modifiers == held) return true;
  }
  return false;
}

// A window acts on its accelerators before its focused widget sees a key, so
// the page would never see an editing key and a field could not act on it
// itself. The page gets those keys first; WebKit hands back the ones it left
// (Ctrl+Z in a field, which WebKitGTK has no binding for), and only those
// reach the menu's items.
gboolean page_first(GtkWidget* widget, GdkEventKey* event, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus || !WEBKIT_IS_WEB_VIEW(focus) || !is_editing_key(event)) return FALSE;
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  // Handed back: to the accelerators only, never to the page a second time.
  gtk_window_activate_key(window, event);
  return TRUE;
}

GtkAccelGroup* accel_group_of(GtkWidget* window) {
  auto* group = static_cast<GtkAccelGroup*>(g_object_get_data(G_OBJECT(window), "vesmire-accels"));
  if (group) return group;
  group = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), group);
  g_object_set_data_full(G_OBJECT(window), "vesmire-accels", group, g_object_unref);
  g_signal_connect(window, "key-press-event", G_CALLBACK(page_first), nullptr);
  return group;
}

GtkWidget* make_item(const MenuItem& item, const std::shared_ptr<WindowNative>& native) {
  if (item.kind == MenuItemKind::Separator) return gtk_separator_menu_item_new();
  // Plain labels, no mnemonic; predefined items show their kind's shortcut.
  GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
  gtk_widget_set_sensitive(widget, item.enabled);
  if (Shortcut shortcut = shortcut_of(item.kind); shortcut.key) {
    if (native->window)
      gtk_widget_add_accelerator(widget, "activate", accel_group_of(native->window), shortcut.key, shortcut.modifiers,
                                 GTK_ACCEL_VISIBLE);
  }
  g_signal_connect_data(
      widget, "activate", G_CALLBACK(on_item_activate), new Chosen{native, item},
      [](gpointer data, GClosure*) { delete static_cast<Chosen*>(data); }, GConnectFlags(0));
  return widget;
}

GtkWidget* make_bar(const Menu& menu, const std::shared_ptr<WindowNative>& native) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const Submenu& submenu : menu.submenus) {
    GtkWidget* top = gtk_menu_item_new_with_label(submenu.label.c_str());
    if (!submenu.id.empty()) gtk_widget_set_name(top, submenu.id.c_str());
    gtk_widget_set_sensitive(top, submenu.enabled);
    GtkWidget* list = gtk_menu_new();
    for (const MenuItem& item : submenu.items) gtk_menu_shell_append(GTK_MENU_SHELL(list), make_item(item, native));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

constexpr const char* HOLDER_NAME = "vesmire-menu-holder";

// The bar sits in a holder that cuts it off where the window is narrower
// than the bar (a window manager that ignores the smallest size, or none):
// given less than its labels need, the bar itself would squeeze them and
// GTK complain.
GtkWidget* holder_of(GtkWidget* box) {
  GtkWidget* holder = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child && !holder; child = child->next)
    if (g_strcmp0(gtk_widget_get_name(GTK_WIDGET(child->data)), HOLDER_NAME) == 0) holder = GTK_WIDGET(child->data);
  g_list_free(children);
  if (holder) return holder;
  holder = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_widget_set_name(holder, HOLDER_NAME);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(holder), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
  // Keys go to the page, never to the holder.
  gtk_widget_set_can_focus(holder, FALSE);
  gtk_box_pack_start(GTK_BOX(box), holder, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(box), holder, 0);
  return holder;
}

void show_menu(const Menu& menu, const std::shared_ptr<WindowNative>& native) {
  if (!native->window) return;
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(native->window));
  if (!box || !GTK_IS_BOX(box)) return;
  GtkWidget* holder = holder_of(box);
  // The old bar goes with the viewport that holds it.
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(holder))) gtk_widget_destroy(old);
  gtk_container_add(GTK_CONTAINER(holder), make_bar(menu, native));
  if (GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(holder)); GTK_IS_VIEWPORT(viewport))
    gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  gtk_widget_show_all(holder);
}

}  // namespace

Status AppNative::set_menu(Menu menu) {
  if (!this->menu) {
    // F10 would otherwise open the bar instead of reaching the page.
    g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", nullptr, nullptr);
  }
  this->menu = std::move(menu);
  for (const auto& [label, window] : windows) show_menu(*this->menu, window);
  return std::nullopt;
}

bool AppNative::has_menu() const { return menu.has_value(); }

void AppNative::on_menu_event(MenuEventHandler handler) { menu_event = std::move(handler); }

void attach_app_menu(const std::shared_ptr<WindowNative>& native) {
  auto core = native->core.lock();
  if (!core) return;
  AppNative& app = native_of(*core);
  if (app.menu) show_menu(*app.menu, native);
}

}  // namespace vesmire::platform
