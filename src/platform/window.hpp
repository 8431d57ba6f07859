#pragma once
// Windows with one webview each. Every call here belongs on the UI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/app_handle.hpp"

namespace vesmire::platform {

// A window with its webview as a backend keeps it.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const std::string& label() const = 0;
  virtual AppHandle app() const = 0;
  virtual void eval(const std::string& script) = 0;
  virtual void load_url(const std::string& url) = 0;
  virtual std::string url() const = 0;
};

class Window {
 public:
  explicit Window(std::shared_ptr<WindowBackend> backend) : backend_(std::move(backend)) {}

  const std::string& label() const { return backend_->label(); }
  AppHandle app() const { return backend_->app(); }
  // Fire and forget: the result and any error are dropped.
  void eval(const std::string& script) const { backend_->eval(script); }
  void load_url(const std::string& url) const { backend_->load_url(url); }
  std::string url() const { return backend_->url(); }

  const std::shared_ptr<WindowBackend>& backend() const { return backend_; }

 private:
  std::shared_ptr<WindowBackend> backend_;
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

// What a window is opened with.
struct WindowOptions {
  std::string label, url, title;
  int width = 800, height = 600, min_width = 0, min_height = 0;
  // Https addresses on "<scheme>.<host>" of the start address are loaded on
  // the start address's own origin.
  bool https_scheme = false;
  std::vector<std::string> scripts;  // at document start, top frame only
  NavigationHandler navigation;
  LinkClickHandler link_click;
};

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
  WindowOptions options_;
};

// Nothing when no window has the label (always, without a display).
std::optional<Window> get_window(const AppHandle& app, std::string_view label);

}  // namespace vesmire::platform
