#pragma once
// The application menu as plain data: a bar of submenus, each with predefined
// items (whose actions the platform performs itself) or custom items (which
// reach the application's menu-event handler by identifier). Setting a menu
// replaces the whole bar in every window. Predefined items keep the desktop's
// standard shortcut of their kind; the editing keys still reach the page's
// fields first. Custom items get none.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/app_handle.hpp"

namespace vesmire::platform {

enum class MenuItemKind {
  Quit,
  Undo,
  Redo,
  Separator,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Maximize,
  CloseWindow,
  Custom,
};

struct MenuItem {
  MenuItemKind kind = MenuItemKind::Custom;
  std::string id;  // custom items only
  std::string label;
  bool enabled = true;
};

struct Submenu {
  std::string id;  // may be empty
  std::string label;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct Menu {
  std::vector<Submenu> submenus;
};

struct MenuEvent {
  std::string id;
};

using MenuEventHandler = std::function<void(const AppHandle&, const MenuEvent&)>;

// A predefined item; separators take no label.
MenuItem predefined_item(MenuItemKind kind, std::string label = {});

// A custom item, or an error when the identifier is empty.
Result<MenuItem> custom_item(std::string id, std::string label, bool enabled);

// Puts `menu` above the webview of every window, now and for windows opened
// later, in place of the previous one. An error when the menu cannot be
// shown (no display, an item without a label). UI thread only.
Status set_app_menu(const AppHandle& app, Menu menu);

// True once a menu has been set.
bool has_app_menu(const AppHandle& app);

// The one handler of custom-item choices, for every menu set afterwards.
void on_menu_event(const AppHandle& app, MenuEventHandler handler);

}  // namespace vesmire::platform
