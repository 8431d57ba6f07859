/*
 * Finds, downloads and installs a newer version of the program. make() refuses settings that
 * cannot work, so the other methods start from an https endpoint, a parsable current version and a
 * decoded key. check() turns the manifest into an Update, download() fetches its package and
 * verifies it, and install() verifies the bytes again before putting them in place of the program
 * file. The new file is written beside the old one and renamed over it, so a failure before the
 * rename leaves the old program untouched.
 */
#include "updates/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/script_flag.hpp"
#include "base/system_failure.hpp"

namespace vesmire::updates {

namespace {

// Gives texts such as 1.2.0-beta.1+5; an empty pre-release or build part is left out together with
// its sign.
std::string version_text(const SemVer& v) {
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) text += "-" + v.pre;
  if (!v.build.empty()) text += "+" + v.build;
  return text;
}

bool is_https(std::string_view url) { return url.starts_with("https://"); }

namespace text {
inline constexpr ScriptText NO_TEMPORARY{"无法在程序所在的文件夹写入", "無法在程式所在的資料夾寫入"};
inline constexpr ScriptText NOT_WRITTEN{"写入新程序失败", "寫入新程式失敗"};
inline constexpr ScriptText NO_MODE{"无法设置新程序的权限", "無法設定新程式的權限"};
inline constexpr ScriptText NOT_REPLACED{"无法替换程序文件", "無法替換程式檔案"};
inline constexpr ScriptText NO_PROGRAM{"找不到正在运行的程序文件", "找不到正在執行的程式檔案"};
inline constexpr ScriptText ENDPOINT_NOT_HTTPS{"更新地址不是 https 地址", "更新網址不是 https 網址"};
inline constexpr ScriptText CURRENT_NOT_SEMVER{"当前版本号不是语义化版本：{}", "目前版本號不是語意化版本：{}"};
inline constexpr ScriptText KEY_UNUSABLE{"更新公钥不可用：{}", "更新公鑰無法使用：{}"};
inline constexpr ScriptText NOT_AN_OBJECT{"更新清单不是有效的 JSON 对象", "更新清單不是有效的 JSON 物件"};
inline constexpr ScriptText NO_VERSION{"更新清单缺少版本号", "更新清單缺少版本號"};
inline constexpr ScriptText VERSION_NOT_SEMVER{"更新清单的版本号不是语义化版本：{}", "更新清單的版本號不是語意化版本：{}"};
inline constexpr ScriptText NO_PLATFORMS{"更新清单缺少 platforms", "更新清單缺少 platforms"};
inline constexpr ScriptText NO_PACKAGE{"更新清单里没有 {} 的更新包", "更新清單裡沒有 {} 的更新檔"};
inline constexpr ScriptText PACKAGE_NOT_HTTPS{"更新包的地址不是 https 地址", "更新檔的網址不是 https 網址"};
inline constexpr ScriptText NO_SIGNATURE{"更新清单缺少更新包的签名", "更新清單缺少更新檔的簽章"};
}  // namespace text

// `what` failed for the reason errno holds now.
std::string system_error(const ScriptText& what) {
  // Copied first, because building the message could itself change errno.
  const int error_number = errno;
  return in_current_script(what) + "：" + system_failure_text(error_number);
}

// Dot-separated pre-release identifiers, compared one by one.
int compare_pre(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() - b.empty();  // a release ranks above its pre-releases
  // Each round compares one identifier from both sides. With beta.2 and beta.10, "beta" ties, then
  // 2 ranks below 10 because it has fewer digits; as text it would rank above. Comparing lengths
  // avoids number overflow but relies on there being no leading zeros.
  while (true) {
    auto da = a.find('.'), db = b.find('.');
    std::string_view ia = a.substr(0, da), ib = b.substr(0, db);
    const bool na = ia.find_first_not_of("0123456789") == std::string_view::npos;
    const bool nb = ib.find_first_not_of("0123456789") == std::string_view::npos;
    int c = 0;
    if (na && nb)
      c = ia.size() != ib.size() ? (ia.size() < ib.size() ? -1 : 1) : ia.compare(ib);
    else if (na != nb)
      c = na ? -1 : 1;  // numeric identifiers rank lower
    else
      c = ia.compare(ib);
    if (c) return c < 0 ? -1 : 1;
    const bool a_ends = da == std::string_view::npos, b_ends = db == std::string_view::npos;
    // One side has run out while all identifiers so far were equal: alpha ranks below alpha.1.
    if (a_ends || b_ends) return a_ends == b_ends ? 0 : (a_ends ? -1 : 1);  // fewer identifiers rank lower
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

int compare_versions(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // Build metadata takes no part, so 1.2.0+1 and 1.2.0+2 count as equal and neither updates the
  // other.
  return compare_pre(a.pre, b.pre);
}

UpdaterSettings settings_from(const AppContext& context) {
  UpdaterSettings settings;
  settings.endpoint = std::string(context.updater_endpoint);
  settings.pubkey = std::string(context.updater_pubkey);
  settings.current_version = version_text(context.version);
  return settings;
}

Result<Updater> Updater::make(UpdaterSettings settings) {
  if (!is_https(settings.endpoint)) return Error{in_current_script(text::ENDPOINT_NOT_HTTPS)};
  if (!parse_semver(settings.current_version))
    return Error{in_current_script(text::CURRENT_NOT_SEMVER, {settings.current_version})};
  auto key = read_public_key(settings.pubkey);
  if (auto* error = error_of(key)) return Error{in_current_script(text::KEY_UNUSABLE, {error->message})};
  return Updater(std::move(settings), std::get<PublicKey>(key));
}

Result<std::optional<Update>> Updater::check() const {
  auto fetched = fetch(settings_.endpoint, {settings_.check_timeout, settings_.max_manifest_bytes}, settings_.trust);
  if (auto* error = error_of(fetched)) return *error;
  const auto& body = std::get<std::vector<std::uint8_t>>(fetched);
  // The last argument turns exceptions off: malformed JSON comes back as a discarded value, tested
  // on the next line.
  auto manifest = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object()) return Error{in_current_script(text::NOT_AN_OBJECT)};

  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return Error{in_current_script(text::NO_VERSION)};
  auto announced = parse_semver(version->get<std::string>());
  if (!announced) return Error{in_current_script(text::VERSION_NOT_SEMVER, {version->get<std::string>()})};
  const SemVer current = read_semver(settings_.current_version);
  // An older announced version also counts as no update, so a manifest cannot cause a downgrade.
  // This comes before the platforms are read, so a manifest without a package for this machine is
  // an error only when its version is newer.
  if (compare_versions(*announced, current) <= 0) return std::optional<Update>{};

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return Error{in_current_script(text::NO_PLATFORMS)};
  auto entry = platforms->find(PLATFORM_KEY);
  if (entry == platforms->end() || !entry->is_object())
    return Error{in_current_script(text::NO_PACKAGE, {PLATFORM_KEY})};
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || !is_https(url->get<std::string>()))
    return Error{in_current_script(text::PACKAGE_NOT_HTTPS)};
  if (signature == entry->end() || !signature->is_string()) return Error{in_current_script(text::NO_SIGNATURE)};
  // The version is kept exactly as the manifest writes it, because verify_package() compares it as
  // text with the one in the signature's comment.
  return std::optional<Update>{
      Update{version->get<std::string>(), settings_.current_version, url->get<std::string>(), signature->get<std::string>()}};
}

Result<std::vector<std::uint8_t>> Updater::download(const Update& update) const {
  auto fetched = fetch(update.url, {settings_.download_timeout, settings_.max_package_bytes}, settings_.trust);
  if (auto* error = error_of(fetched)) return *error;
  auto& package = std::get<std::vector<std::uint8_t>>(fetched);
  // The signature is checked before the ELF header is looked at, so a package with a bad signature
  // is reported as that, whatever its contents.
  if (auto error = verify_package(package, update.signature, key_, update.version)) return *error;
  if (auto error = check_program_machine(package)) return *error;
  // `package` is a reference into `fetched`, so without the move the whole package would be
  // copied.
  return std::move(package);
}

Result<std::string> Updater::install(const Update& update, const std::vector<std::uint8_t>& package) const {
  // Repeated here because the bytes come from the caller: install() does not depend on download()
  // having checked them.
  if (auto error = verify_package(package, update.signature, key_, update.version)) return *error;
  if (auto error = check_program_machine(package)) return *error;

  std::string program = settings_.program;
  // With no path in the settings, the link the kernel keeps to the running executable names the
  // file to replace.
  if (program.empty()) {
    std::error_code ec;
    program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || program.empty()) return Error{in_current_script(text::NO_PROGRAM)};
  }
  const std::filesystem::path target(program);
  // In the program's own folder, because rename() cannot cross file systems. mkstemp() replaces
  // the six X's in `temp` itself, so the later calls see the real name.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return Error{system_error(text::NO_TEMPORARY)};

  auto fail = [&](const ScriptText& what) -> Result<std::string> {
    // The message is built before close() and unlink(), either of which could overwrite errno.
    Error error{system_error(what)};
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return error;
  };
  for (std::size_t done = 0; done < package.size();) {
    // A write may take only part of the data; `done` moves on by what was taken and the loop sends
    // the rest. An interrupted call is simply repeated.
    ssize_t n = ::write(fd, package.data() + done, package.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(text::NOT_WRITTEN);
    done += static_cast<std::size_t>(n);
  }
  // The contents must be on disk before the rename, or a power cut could leave the program's name
  // on an incomplete file.
  if (::fsync(fd) != 0) return fail(text::NOT_WRITTEN);
  // mkstemp() creates the file readable and writable by its owner only, so it could not be run
  // without this.
  if (::fchmod(fd, 0755) != 0) return fail(text::NO_MODE);
  if (::close(fd) != 0) {
    // Linux releases the descriptor even when close() reports an error, so fail() must not close
    // it again.
    fd = -1;
    return fail(text::NOT_WRITTEN);
  }
  fd = -1;
  // The name switches in one step from the old file to the new, and the running process keeps the
  // old file open.
  if (::rename(temp.c_str(), program.c_str()) != 0) return fail(text::NOT_REPLACED);
  // The rename itself reaches the disk with the folder.
  if (int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  // Failing to open or sync the folder does not fail the install, since the new program is already
  // in place. The caller restarts from this path.
  return program;
}

}  // namespace vesmire::updates
