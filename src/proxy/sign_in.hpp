#pragma once
// The browser sign-in: the service starts a Google sign-in for the shell, the
// system browser shows the provider's pages, and the shell polls the service
// until it says how the sign-in ended. Plain C++: the browser, the page reload
// and the pause come in as functions, so tests run it without a display.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "proxy/proxy.hpp"

namespace vesmire {

inline constexpr std::string_view SIGN_IN_START_PATH = "/api/auth/google/start";
inline constexpr std::string_view SIGN_IN_CLAIM_PATH = "/api/auth/google/claim";
// Where the service's start reply must send the browser, and nowhere else.
inline constexpr std::string_view SIGN_IN_ORIGIN = "https://accounts.google.com";
inline constexpr std::chrono::milliseconds SIGN_IN_POLL_INTERVAL{3000};
inline constexpr int SIGN_IN_POLL_LIMIT = 300;

// At most one task of the process polls at a time.
extern std::atomic<bool> SIGN_IN_POLLING;

struct SignInPorts {
  // Hands the address to the system's default handler; true when it worked.
  std::function<bool(const std::string& url)> open_browser;
  // Reloads the main window with "auth=<word>".
  std::function<void(const std::string& word)> reload_with_auth;
  // Waits the pause before a claim.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Whether a start reply's Location may go to the browser: printable bytes
// (TAB allowed) beginning with the sign-in origin and "/".
bool sign_in_location_accepted(std::string_view location);

// The start request's address: the service origin, the start path and the
// page's query exactly as it came (absent: no "?").
Result<Url> sign_in_start_url(const Url& remote, const std::optional<std::string>& query);

// One sign-in from the start request to the end of polling; blocks the calling
// thread for as long as that takes (up to 300 pauses).
void run_sign_in(const Proxy& proxy, const std::optional<std::string>& query, std::atomic<bool>& polling,
                 const SignInPorts& ports);

}  // namespace vesmire
