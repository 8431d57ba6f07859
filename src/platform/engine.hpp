#pragma once
// What the shell needs of a webview application, whatever shows it: the UI
// thread, windows with one webview each, the menu bar and the system's
// opener. The program's backend is GTK and WebKitGTK (src/platform/gtk);
// tests drive a fake one without a display. Scheme handlers are registered
// when a backend is built; the state store and the task run time belong to
// the application itself (AppCore), not to a backend.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace vesmire::platform {

class AppHandle;
class Window;
struct WindowOptions;
struct Menu;
struct MenuEvent;
struct MessageDialog;

class Engine {
 public:
  virtual ~Engine() = default;

  // Queues a closure to the UI thread (runs it at once when called there);
  // false when the event loop no longer takes closures. Any thread.
  virtual bool dispatch(std::function<void()> work) = 0;

  // The rest belongs on the UI thread.
  virtual Result<Window> open_window(const AppHandle& app, WindowOptions options) = 0;
  virtual std::optional<Window> window(std::string_view label) const = 0;

  // Puts the menu above the webview of every window, now and later.
  virtual Status set_menu(Menu menu) = 0;
  virtual bool has_menu() const = 0;
  virtual void on_menu_event(std::function<void(const AppHandle&, const MenuEvent&)> handler) = 0;

  // Hands an address to the system's default handler; true when it started.
  // `failed` runs later, on the UI thread, if that handler exits at once
  // with a failure.
  virtual bool open_url(const std::string& url, std::function<void()> failed) = 0;

  // Shows a message dialog over the program's window, if it has one, and
  // returns; the window goes on working meanwhile. `done` runs once, on the
  // UI thread, when it closes (true only for the accepting button of a
  // question); a window that closes takes the dialog along.
  virtual void show_message(MessageDialog dialog, std::function<void(bool accepted)> done) = 0;

  // The languages every webview prefers, first the most wanted.
  virtual void set_languages(std::vector<std::string> languages) = 0;

  // Replaces the process with `program`; returns only when it could not, with
  // why (a backend that cannot end the process returns nothing). Any thread.
  virtual Status restart(const std::string& program) = 0;
};

}  // namespace vesmire::platform
