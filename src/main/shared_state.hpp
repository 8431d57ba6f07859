#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "platform/app_handle.hpp"
#include "proxy/http_client.hpp"
#include "proxy/proxy.hpp"

namespace vesmire {

// Why an override whose host cannot name a cookie file is refused.
inline constexpr std::string_view COOKIE_NAME_TOO_LONG = "VESMIRE_REMOTE 的主机名太长，无法用作 cookie 文件名";

// "VesmireDesktop/<version> (<system>)"
std::string shell_user_agent();

struct SharedStateInputs {
  const char* remote_variable = nullptr;  // the override as read, null when not set
  std::optional<std::string> data_dir;    // null when it could not be resolved
  ClientSettings client;                  // the user agent and the fixed limits
  // Runs once the data folder exists, before anything in it is read: it may
  // end the process when another run of the program holds the folder, or
  // when its disk has no room for the pages' storage.
  std::function<void(const std::filesystem::path& dir)> claim_folder = nullptr;
};

// Service origin (its host short enough to name the cookie file), data folder
// (created 0700) and its claim, cookie jar from its file (stale temporary
// files of cut-off saves removed) and HTTP client, in that order; the error is
// the message that stops the program.
Result<Proxy> build_shared_state(SharedStateInputs inputs);

// Builds the shared state of this run and puts it in the state store; the
// error, when the shell cannot work, is the message that stops the program.
// `client` lets tests trust their own certificate.
Status setup_shared_state(const platform::AppHandle& app);
Status setup_shared_state(const platform::AppHandle& app, ClientSettings client);

// At the end of the run: the shared client's requests end and its thread
// stops, though tasks may still hold copies of it (a sign-in polls for
// minutes), so that none of it runs while exit tears the libraries down.
void end_shared_state(const platform::AppHandle& app);

}  // namespace vesmire
