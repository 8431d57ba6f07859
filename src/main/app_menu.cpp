/*
 * Builds the application menu from labels in the current script, installs it with its event
 * handler, and replaces it when asked to rebuild. install_app_menu has to come first, since
 * rebuild_app_menu does nothing while no menu is set and registers no handler. A chosen item comes
 * back as an event id, and the id of the update item starts a manual update check.
 */
#include "main/app_menu.hpp"

#include <initializer_list>
#include <utility>

#include "updates/update_check.hpp"

namespace vesmire {

using platform::MenuItem;
using platform::MenuItemKind;

std::string current_label(const MenuLabel& label) { return in_current_script(label); }

namespace {

// The label is turned into plain text here, so a finished item does not follow a later change of
// script; the menu has to be built anew for that.
MenuItem predefined(MenuItemKind kind, const MenuLabel& label) {
  return platform::predefined_item(kind, current_label(label));
}

MenuItem separator() { return platform::predefined_item(MenuItemKind::Separator); }

// The submenu's label is read before its first item is made.
platform::Submenu submenu(std::string id, const MenuLabel& label) {
  return platform::Submenu{std::move(id), current_label(label), true, {}};
}

}  // namespace

// The id given here is the one that on_app_menu_event compares with, so both must use the same
// constant.
Result<platform::MenuItem> check_updates_menu_item(const platform::AppHandle&, std::string label) {
  return platform::custom_item(std::string(CHECK_UPDATES_ID), std::move(label), true);
}

// The menu is put together in a local and returned only when complete, so an error leaves the
// caller with no half-made menu.
Result<platform::Menu> build_app_menu(const platform::AppHandle& app) {
  using namespace menu_label;
  platform::Menu menu;

  platform::Submenu file = submenu({}, FILE);
  file.items.push_back(predefined(MenuItemKind::Quit, QUIT));
  menu.submenus.push_back(std::move(file));

  platform::Submenu edit = submenu({}, EDIT);
  edit.items.push_back(predefined(MenuItemKind::Undo, UNDO));
  edit.items.push_back(predefined(MenuItemKind::Redo, REDO));
  edit.items.push_back(separator());
  edit.items.push_back(predefined(MenuItemKind::Cut, CUT));
  edit.items.push_back(predefined(MenuItemKind::Copy, COPY));
  edit.items.push_back(predefined(MenuItemKind::Paste, PASTE));
  edit.items.push_back(predefined(MenuItemKind::SelectAll, SELECT_ALL));
  menu.submenus.push_back(std::move(edit));

  // This submenu carries an id of its own, where the others pass an empty one.
  platform::Submenu window = submenu(std::string(WINDOW_MENU_ID), WINDOW);
  window.items.push_back(predefined(MenuItemKind::Minimize, MINIMIZE));
  window.items.push_back(predefined(MenuItemKind::Maximize, MAXIMIZE));
  window.items.push_back(separator());
  window.items.push_back(predefined(MenuItemKind::CloseWindow, CLOSE_WINDOW));
  menu.submenus.push_back(std::move(window));

  platform::Submenu update = submenu({}, UPDATE);
  Result<platform::MenuItem> check = check_updates_menu_item(app, current_label(CHECK_UPDATES));
  if (const Error* error = error_of(check)) return *error;
  // std::get throws when the variant holds an Error, so the test above must come first.
  update.items.push_back(std::get<platform::MenuItem>(std::move(check)));
  menu.submenus.push_back(std::move(update));

  return menu;
}

// The start function is a parameter, so the choice of event can be exercised apart from the real
// update check, which the overload below passes in.
void on_app_menu_event(const platform::AppHandle& app, const platform::MenuEvent& event, UpdateCheckStart start) {
  if (event.id == CHECK_UPDATES_ID) start(app, true);
}

void on_app_menu_event(const platform::AppHandle& app, const platform::MenuEvent& event) {
  on_app_menu_event(app, event, start_update_check);
}

// Stops at the first failure. The handler is registered last, so a failed build or a menu that
// could not be set leaves no handler behind.
Status install_app_menu(const platform::AppHandle& app) {
  Result<platform::Menu> built = build_app_menu(app);
  if (const Error* error = error_of(built)) return *error;
  if (auto error = platform::set_app_menu(app, std::get<platform::Menu>(std::move(built)))) return error;
  platform::on_menu_event(app, [](const platform::AppHandle& handle, const platform::MenuEvent& event) {
    on_app_menu_event(handle, event);
  });
  return std::nullopt;
}

// The handler from install_app_menu goes by id and not by label, so new labels need no change
// there.
void rebuild_app_menu(const platform::AppHandle& app) {
  // A rebuild replaces the menu that set-up installed; it never adds one.
  if (!platform::has_app_menu(app)) return;
  Result<platform::Menu> built = build_app_menu(app);
  if (error_of(built)) return;  // the old menu stays
  (void)platform::set_app_menu(app, std::get<platform::Menu>(std::move(built)));
}

}  // namespace vesmire
