#pragma once
// What the window tests of saved-record sync share: the test service reached
// from the phase child (its port and certificate come from the parent), the
// account's records as the service holds them, and the page scripts that
// save records and tell whether the device agrees with the service.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "assets/app_config.hpp"
#include "platform/window.hpp"
#include "probe/probe.hpp"
#include "proxy/http_client.hpp"
#include "shell_window.hpp"

namespace sync_window {

using namespace std::chrono_literals;

inline constexpr const char* PHASE = "SYNC_WINDOW_PHASE";
inline constexpr const char* CA = "SYNC_WINDOW_CA";
inline constexpr const char* PORT = "SYNC_WINDOW_PORT";

// A client that trusts the test certificate and sends the service host to
// loopback at `port` (the service's own when 0).
inline vesmire::ClientSettings client_settings(const std::string& user_agent, int port = 0) {
  vesmire::ClientSettings client;
  client.user_agent = user_agent;
  client.ca_file = std::getenv(CA);
  client.resolve.push_back(std::string(vesmire::config::service_host) + ":" +
                           (port ? std::to_string(port) : std::string(std::getenv(PORT))) + ":127.0.0.1");
  // Hang detectors: on a busy machine a handshake can take long.
  client.connect_timeout = 60s;
  client.total_timeout = 120s;
  return client;
}

// A POST of JSON to the service, from a client other than the program (the
// test's controls, another device of the account); the reply's JSON, or
// nothing with the test failed.
inline std::optional<nlohmann::json> post(const std::string& path, const nlohmann::json& body,
                                          const std::string& cookie = "") {
  using namespace vesmire;
  auto client =
      std::get<HttpClient>(HttpClient::build(client_settings("another device"), std::make_shared<SharedJar>()));
  auto url = std::get<Url>(parse_url("https://" + std::string(config::service_host) + ":" + std::getenv(PORT) + path));
  std::string text = body.dump();
  platform::HeaderList headers{{"Content-Type", "application/json"}};
  if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
  auto sent = client.send({"POST", url, headers, {text.begin(), text.end()}});
  auto* reply = std::get_if<Received>(&sent);
  if (!reply || reply->head.status != 200) {
    ADD_FAILURE() << path << ": " << (reply ? std::to_string(reply->head.status) : std::get<Error>(sent).message);
    return std::nullopt;
  }
  return nlohmann::json::parse(reply->body.begin(), reply->body.end());
}

// The account's records as the service holds them.
inline nlohmann::json dump(const std::string& account) {
  return post("/__records", {{"account", account}, {"op", "dump"}}).value_or(nlohmann::json::object());
}

// Page script: waits (up to four minutes) until `test` gives something.
inline std::string waiting(const std::string& test) {
  return "const end = performance.now() + 240000;"
         "while (performance.now() < end) { const v = await (" + test + "); if (v) return v;"
         " await new Promise((ok) => setTimeout(ok, 50)); } return null;";
}

// Page script: stores `list` under `store` as a page's save does, and tells the sync.
inline std::string saving(const std::string& store, const std::string& list) {
  return "localStorage.setItem('" + store + "', JSON.stringify(" + list + "));"
         "(await import('/shared/membership.js')).recordsSaved(); return 1";
}

// Whether the device's `store` agrees with the service at `version`: its sync
// copy is at that version and holds each stored record as it stands. Sync
// rounds rest there until something changes, here or on the service.
inline bool agrees(const vesmire::platform::Window& window, const std::string& store, int version) {
  return shell_window::page(window, "const { storedShadow } = await import('/shared/sync.js');"
                                    "const s = storedShadow(localStorage);"
                                    "if (!s || s.version !== " + std::to_string(version) + ") return false;"
                                    "const items = s.items['" + store + "'] ?? {};"
                                    "const list = JSON.parse(localStorage.getItem('" + store + "') ?? '[]');"
                                    "return list.length === Object.keys(items).length"
                                    " && list.every((r) => items[r.id]?.[1] === JSON.stringify(r))") == "true";
}

// Signs the page in to a new account of the service and loads `path` again,
// so that its account client learns the sign-in as it starts; the account's
// id, or nothing with the test failed.
inline std::optional<std::string> sign_in(const vesmire::platform::Window& window, const std::string& path,
                                          const std::string& email, const std::string& password) {
  auto made = post("/__account", {{"email", email}, {"password", password}});
  if (!made) return std::nullopt;
  std::string status = shell_window::page(
      window, "const r = await fetch('api/auth/login', { method: 'POST',"
              " headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email: '" + email +
                  "', password: '" + password + "' }) }); return r.status");
  if (status != "200") return ADD_FAILURE() << "sign-in: " << status, std::nullopt;
  int before = shell_window::loads;
  window.load_url(vesmire::APP_ORIGIN + path);
  if (!vesmire::platform::pump_until([&] { return shell_window::loads > before; }, vesmire::platform::LOAD_LIMIT))
    return ADD_FAILURE() << "the page did not load again", std::nullopt;
  std::string entry =
      shell_window::page(window, waiting("document.querySelector('.account-entry')?.textContent === '账号'"));
  if (entry != "true") return ADD_FAILURE() << "the page did not show the account: " << entry, std::nullopt;
  return (*made)["id"].get<std::string>();
}

}  // namespace sync_window
