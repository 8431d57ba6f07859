#include "updates/update_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "url/url.hpp"

namespace vesmire::updates {

namespace {

Error refused(std::string_view variable, const std::string& why) {
  return Error{std::string(variable) + " " + why, true};
}

// Opened without waiting, as a FIFO would wait for a writer for ever; only a
// regular file with something in it will do, since curl reads it at each check.
Status check_ca_file(const char* path) {
  const std::string named = path;
  int fd = named.empty() ? -1 : ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused(UPDATE_CA_FILE_VARIABLE, "读不到证书文件：" + named);
  struct stat info {};
  char first = 0;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const bool readable = regular && ::read(fd, &first, 1) == 1;
  ::close(fd);
  if (!regular) return refused(UPDATE_CA_FILE_VARIABLE, "不是普通文件：" + named);
  if (!readable) return refused(UPDATE_CA_FILE_VARIABLE, "读不到证书文件：" + named);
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
    // The address as read, written out again: what the updater and curl take
    // is what was checked here, however leniently it was typed.
    endpoint.fragment.reset();
    settings.endpoint = endpoint.serialize();
  }
  if (overrides.ca_file) {
    // Checked here: a file curl cannot read would fail every check in silence.
    if (auto error = check_ca_file(overrides.ca_file)) return *error;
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
