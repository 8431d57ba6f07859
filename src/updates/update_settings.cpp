#include "updates/update_settings.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "updates/ca_file.hpp"
#include "url/url.hpp"

namespace vesmire::updates {

namespace {

Error refused(std::string_view variable, const std::string& why) {
  return Error{std::string(variable) + " " + why, true};
}

// What curl refuses in a host name that the address standard lets through.
constexpr std::string_view CURL_REFUSES = "=&'()*,;+$!\"{}`";

// Why `endpoint` could not be used as it is written, if it could not: a
// user name or password would go out as a login nothing asks for, port 0 is
// no port, and a host name curl refuses fails every check.
std::optional<std::string> unusable(const Url& endpoint) {
  if (!endpoint.username.empty() || !endpoint.password.empty()) return "不能带用户名或密码";
  if (endpoint.port == 0u) return "端口号不能是 0";
  if (auto at = endpoint.host.find_first_of(CURL_REFUSES); at != std::string::npos)
    return "主机名里有 curl 不接受的字符“" + endpoint.host.substr(at, 1) + "”";
  return std::nullopt;
}

}  // namespace

Result<UpdaterSettings> settings_with_overrides(const AppContext& context, const UpdateOverrides& overrides) {
  UpdaterSettings settings = settings_from(context);
  if (overrides.endpoint) {
    UrlResult parsed = parse_url(overrides.endpoint);
    if (auto* error = std::get_if<Error>(&parsed))
      return refused(UPDATE_ENDPOINT_VARIABLE, "不是合法网址: " + error->message);
    Url& endpoint = std::get<Url>(parsed);
    if (endpoint.scheme != "https") return refused(UPDATE_ENDPOINT_VARIABLE, "只能是 https 地址");
    if (auto why = unusable(endpoint)) return refused(UPDATE_ENDPOINT_VARIABLE, *why);
    // The address as read, written out again: what the updater and curl take
    // is what was checked here, however leniently it was typed.
    endpoint.fragment.reset();
    settings.endpoint = endpoint.serialize();
  }
  if (overrides.ca_file) {
    // Checked here: a file curl cannot read would fail every check in silence.
    if (auto error = check_ca_file(overrides.ca_file)) return refused(UPDATE_CA_FILE_VARIABLE, error->message);
    settings.trust.ca_file = overrides.ca_file;
  }
  if (overrides.pubkey) {
    auto key = read_public_key(overrides.pubkey);
    if (auto* error = error_of(key)) return refused(UPDATE_PUBKEY_VARIABLE, "不是可用的更新公钥：" + error->message);
    settings.pubkey = overrides.pubkey;
  }
  return settings;
}

Status setup_update_settings(const platform::AppHandle& app) {
  UpdateOverrides overrides{std::getenv(UPDATE_ENDPOINT_VARIABLE.data()), std::getenv(UPDATE_CA_FILE_VARIABLE.data()),
                            std::getenv(UPDATE_PUBKEY_VARIABLE.data())};
  auto settings = settings_with_overrides(app.context(), overrides);
  if (auto* error = error_of(settings)) return *error;
  app.manage(std::get<UpdaterSettings>(std::move(settings)));
  return std::nullopt;
}

}  // namespace vesmire::updates
