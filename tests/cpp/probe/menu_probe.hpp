#pragma once
// Test support: look into a window's menu bar, choose its items, and take
// pictures of the window; also hand a window the focus and find its page.
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.hpp"

namespace vesmire::platform {

struct ShownSubmenu {
  std::string label;
  std::vector<std::string> items;  // "-" for a separator
  std::vector<std::string> shortcuts;  // as each item shows it ("Ctrl+Q"), "" for none
  bool enabled = true;
  bool open = false;  // its list is on screen
};

// The menu bar above the window's webview, as GTK shows it (empty without one).
std::vector<ShownSubmenu> shown_menu(const Window& window);

// Activates the item with this label, as a click would; false when none has it.
bool choose_menu_item(const Window& window, std::string_view label);

// Opens the submenu at `index` of the bar (or closes every one for -1).
void pop_up_submenu(const Window& window, int index);

// True once the submenu at `index` is on screen and laid out, so that a
// picture shows it whole.
bool submenu_ready(const Window& window, int index);

// True when a picture of the window would show the page: the webview's part
// of it holds more than one colour.
bool page_in_picture(const Window& window);

// How many navigations the window's page has asked for (links, scripts, new
// windows), each counted as the webview hands it over to be decided; the
// decision is made by the time a later pump sees the count.
int navigation_requests(const Window& window);

// Saves a picture of the window with its open submenu, if any, as PNG;
// false when that failed.
bool save_window_picture(const Window& window, const std::string& png_path);

// Where the page's top-left corner is on the screen.
struct ScreenPoint {
  int x = 0, y = 0;
};
ScreenPoint page_origin(const Window& window);

// Whether a menu pops up over the program's windows (a page's context menu).
bool popup_menu_shown();

// The window gains (or loses) the focus as the window manager would say.
void send_focus(const Window& window, bool gained);

// Where the middle of the bar's submenu title at `index` is on the screen.
ScreenPoint submenu_title_point(const Window& window, int index);

// Asks the window to close as a window manager's close button does.
void close_as_window_manager(const Window& window);

// Minimises (or restores) the window as a window manager does: by unmapping
// (or mapping) it behind the program's back.
void set_minimised(const Window& window, bool minimised);

}  // namespace vesmire::platform
