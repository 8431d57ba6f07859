/*
 * Builds menu items and passes a menu on to the engine, which holds the menu and its event
 * handler; nothing is kept here. A menu is checked as a whole before the engine sees it.
 */
#include "platform/menu.hpp"

namespace vesmire::platform {

MenuItem predefined_item(MenuItemKind kind, std::string label) {
  MenuItem item;
  item.kind = kind;
  // A label given for a separator is dropped, so its label stays empty, which check() accepts for
  // this kind alone.
  if (kind != MenuItemKind::Separator) item.label = std::move(label);
  return item;
}

Result<MenuItem> custom_item(std::string id, std::string label, bool enabled) {
  if (id.empty()) return Error{"a menu item needs an identifier"};
  return MenuItem{MenuItemKind::Custom, std::move(id), std::move(label), enabled};
}

namespace {

// Items are plain structs and can be filled in without custom_item(), so the identifier is tested
// again here. The first fault found ends the walk; nullopt means success.
Status check(const Menu& menu) {
  for (const Submenu& submenu : menu.submenus) {
    if (submenu.label.empty()) return Error{"a submenu needs a label"};
    for (const MenuItem& item : submenu.items) {
      if (item.kind != MenuItemKind::Separator && item.label.empty()) return Error{"a menu item needs a label"};
      if (item.kind == MenuItemKind::Custom && item.id.empty()) return Error{"a menu item needs an identifier"};
    }
  }
  return std::nullopt;
}

}  // namespace

Status set_app_menu(const AppHandle& app, Menu menu) {
  if (auto error = check(menu)) return error;
  return app.core().engine->set_menu(std::move(menu));
}

bool has_app_menu(const AppHandle& app) { return app.core().engine->has_menu(); }

void on_menu_event(const AppHandle& app, MenuEventHandler handler) {
  app.core().engine->on_menu_event(std::move(handler));
}

}  // namespace vesmire::platform
