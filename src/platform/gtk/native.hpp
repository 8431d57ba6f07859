#pragma once
// What the display layer keeps behind the plain handles. Only src/platform
// includes this header.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/application.hpp"
#include "platform/menu.hpp"

namespace vesmire::platform {

struct WindowNative {
  std::string label;
  std::weak_ptr<AppCore> app;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  NavigationHandler navigation;
  LinkClickHandler link_click;
  // Set when the https form is on: the start address's scheme and host.
  std::string https_scheme, https_host;
};

struct AppNative {
  std::vector<Plugin> plugins;
  WindowEventHandler window_event;
  SetupHook setup;
  WebKitWebContext* web_context = nullptr;
  std::set<std::string> custom_schemes;
  std::map<std::string, std::shared_ptr<WindowNative>, std::less<>> windows;
  std::atomic<bool> accepting{true};  // the loop still takes closures
  UrlLauncher launcher;               // in place of the system handler
  std::optional<Menu> menu;           // shown above every webview
  MenuEventHandler menu_event;
};

AppNative& native_of(const AppHandle& app);
std::optional<Window> window_of(const std::shared_ptr<WindowNative>& native);

// GLib bytes that own the body as it is, without copying it (scheme_bridge.cpp).
GBytes* bytes_taking(std::vector<std::uint8_t> body);

// Registers a custom scheme on the web context (application.cpp).
void register_scheme(const std::shared_ptr<AppCore>& core, const std::string& scheme, SchemeHandler handler);

// Puts the application menu, if one is set, above the window's webview (menu.cpp).
void attach_app_menu(const std::shared_ptr<WindowNative>& native);

}  // namespace vesmire::platform
