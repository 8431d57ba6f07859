#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/google_sign_in.hpp"
#include "platform/app_handle.hpp"
#include "platform/window.hpp"
#include "url/url.hpp"

namespace vesmire {

inline constexpr std::string_view FOCUS_SCRIPT = "dispatchEvent(new Event('focus'))";

// Addresses that stay inside the window: blob, about, the app origin's scheme,
// and the https form of the app origin.
bool is_internal_url(const Url& url);

// The service's download area. The app origin holds none of its files, so a
// link there on the app origin (either form) names the service's file: the
// same path and query on `service`. Nothing for any other address.
inline constexpr std::string_view DOWNLOAD_PATH = "/download/";
std::optional<std::string> service_file_address(const Url& url, const Url& service);

// The service's origin for this run: the shared state's, or the built-in one
// before set-up has made it.
Url service_origin(const platform::AppHandle& app);

// What a decision does besides deciding.
struct NavigationEffects {
  // The system's default handler; its outcome is ignored.
  std::function<bool(const std::string& url)> open_with_system;
  // Starts the sign-in task without waiting for it.
  std::function<void(SignInTask task)> start_sign_in;
  // Loads an address in the deciding window instead of the one asked for.
  std::function<void(const std::string& url)> load_instead;
};

// Decides each navigation of the main window's page: true lets it happen.
// Internal https addresses are loaded on the app origin instead, never from
// the network; the service's files, https and mailto go to the system; the
// rest is refused.
bool navigation_policy(const platform::AppHandle& app, const std::string& url, const NavigationEffects& effects);

// The same with the real system handler and sign-in task, for window "main".
bool navigation_policy(const platform::AppHandle& app, const std::string& url);

// The window-event handler registered at start-up: a window that gains the
// focus hears a `focus` event in its page.
void relay_window_focus(platform::Window& window, const platform::WindowEvent& event);

}  // namespace vesmire
