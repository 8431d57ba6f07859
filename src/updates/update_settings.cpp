#include "updates/update_settings.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

#include "url/url.hpp"

namespace vesmire::updates {

namespace {

Error refused(std::string_view variable, const std::string& why) {
  return Error{std::string(variable) + " " + why, true};
}

}  // namespace

Result<UpdaterSettings> settings_with_overrides(const AppContext& context, const UpdateOverrides& overrides) {
  UpdaterSettings settings = settings_from(context);
  if (overrides.endpoint) {
    UrlResult parsed = parse_url(overrides.endpoint);
    if (auto* error = std::get_if<Error>(&parsed))
      return refused(UPDATE_ENDPOINT_VARIABLE, "不是合法网址: " + error->message);
    if (std::get<Url>(parsed).scheme != "https") return refused(UPDATE_ENDPOINT_VARIABLE, "只能是 https 地址");
    settings.endpoint = overrides.endpoint;
  }
  if (overrides.ca_file) {
    // Checked here: a file curl cannot read would fail every check in silence.
    std::ifstream in(overrides.ca_file, std::ios::binary);
    char first = 0;
    if (!*overrides.ca_file || !in || !in.get(first))
      return refused(UPDATE_CA_FILE_VARIABLE, "读不到证书文件：" + std::string(overrides.ca_file));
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
