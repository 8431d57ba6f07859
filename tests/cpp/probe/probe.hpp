#pragma once
// Test and benchmark support: drive the application without handing the
// thread to its event loop, and look into its windows.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.hpp"

namespace vesmire::platform {

// Runs the set-up hook as the loop would; the caller then pumps the loop.
Status start_without_loop(App& app);

// Hang detectors for window tests, not speed tests: under a virtual display on a
// busy machine a first page can take a minute and a script half of one, and
// the time the processes wait for a processor does not count (hang_limit.hpp).
inline constexpr std::chrono::seconds LOAD_LIMIT{120};
inline constexpr std::chrono::seconds SCRIPT_LIMIT{60};

// Iterates the UI loop until `done` holds; false once `timeout` passed, as a
// HangLimit counts it.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs the UI loop as the program does, does `act` in it, and waits until
// something ends the loop as the program's last window does; false when it
// still runs at `timeout`.
bool loop_ends_after(const std::function<void()>& act, std::chrono::milliseconds timeout);

// The desktop file of the system's default handler for the scheme, or
// nothing when it has none; and every handler the system knows for it.
std::string default_handler_id(const std::string& scheme);
std::vector<std::string> handler_ids(const std::string& scheme);

// Starts a download of `url` in the window's webview, as a page's link would.
void start_download(const Window& window, const std::string& url);

// Iterates the UI loop until GTK has drawn the window anew, so that a picture
// taken then shows what the page last painted; false on timeout.
bool drawn_anew(const Window& window, std::chrono::milliseconds timeout);

struct ScriptResult {
  bool ok = false;
  std::string value;  // the result as JSON text, or the error message
};

// Runs `body` as the body of an async function in the page and waits for the
// promise it returns.
ScriptResult run_page_function(const Window& window, const std::string& body, std::chrono::milliseconds timeout);

struct Size {
  int width = 0, height = 0;
};

std::string title_of(const Window& window);
// Whether the window's webview paints without compositing.
bool painted_plainly(const Window& window);
Size webview_size(const Window& window);
void resize(const Window& window, int width, int height);
// Resizes the window as a display without a window manager lets any client
// do: past the smallest size the window asks for.
void resize_past_hints(const Window& window, int width, int height);

// Puts `text` on the clipboard, as a copy in another program does, for a
// paste that real keys make.
void set_clipboard_text(const std::string& text);

}  // namespace vesmire::platform
