#pragma once
// Windows with one webview each. Every call here belongs on the UI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/app_handle.hpp"

namespace vesmire::platform {

struct WindowNative;

class Window {
 public:
  const std::string& label() const;
  AppHandle app() const;
  // Fire and forget: the result and any error are dropped.
  void eval(const std::string& script) const;
  void load_url(const std::string& url) const;
  std::string url() const;

  std::shared_ptr<WindowNative> native() const { return native_; }

 private:
  friend class WebviewWindowBuilder;
  friend std::optional<Window> get_window(const AppHandle& app, std::string_view label);
  friend std::optional<Window> window_of(const std::shared_ptr<WindowNative>& native);
  explicit Window(std::shared_ptr<WindowNative> native) : native_(std::move(native)) {}
  std::shared_ptr<WindowNative> native_;
};

struct WindowEvent {
  enum class Kind { Focused, LoadFinished };
  Kind kind;
};

using WindowEventHandler = std::function<void(Window&, const WindowEvent&)>;

// True lets a navigation of the window's page go on, false cancels it.
using NavigationHandler = std::function<bool(const std::string& url)>;

// A click on a link, as the webview reports it before following it.
struct LinkClick {
  std::string url;
  bool new_window = false;  // the link asks for a window of its own
  unsigned button = 0;      // 0 none (keyboard, script), 1 left, 2 middle, 3 right
  bool ctrl = false, shift = false, alt = false, meta = false;
};

// True takes the click over: the webview does not follow it.
using LinkClickHandler = std::function<bool(const LinkClick& click)>;

class WebviewWindowBuilder {
 public:
  WebviewWindowBuilder(AppHandle app, std::string label, std::string url);
  WebviewWindowBuilder& title(std::string title);
  WebviewWindowBuilder& inner_size(int width, int height);
  WebviewWindowBuilder& min_inner_size(int width, int height);
  // Https addresses on "<scheme>.<host>" of the start address are loaded on
  // the start address's own origin.
  WebviewWindowBuilder& use_https_scheme(bool on);
  // Runs at document start in the top frame only.
  WebviewWindowBuilder& initialization_script_for_main_only(std::string script);
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  // Sees link clicks first, those meant for a new window included.
  WebviewWindowBuilder& on_link_click(LinkClickHandler handler);
  Result<Window> build();

 private:
  AppHandle app_;
  std::string label_, url_, title_;
  int width_ = 800, height_ = 600, min_width_ = 0, min_height_ = 0;
  bool https_scheme_ = false;
  std::vector<std::string> scripts_;
  NavigationHandler navigation_;
  LinkClickHandler link_click_;
};

std::optional<Window> get_window(const AppHandle& app, std::string_view label);

}  // namespace vesmire::platform
