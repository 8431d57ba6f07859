/*
 * Carries persistent cookies between runs of the program. Saving filters the jar under its lock,
 * turns each cookie into a JSON record and puts the finished text in place by renaming a temporary
 * file. Loading reads a size-capped regular file, checks the text as a whole and inserts the
 * records that have not expired. The writing and reading helpers mirror each other, and the naming
 * of temporaries is shared between saving and the removal of leftovers, so each pair has to change
 * together.
 */
#include "proxy/cookie_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "assets/utf8.hpp"

namespace vesmire {

namespace {

using Json = nlohmann::ordered_json;

// Thrown out of the parse callback to stop the parser at a repeated name; it is no Json::exception
// and needs its own catch.
struct DuplicateMember {};

// ordered_json keeps the members in the order they are added here, the same order in which
// read_record takes the array form.
Json record_json(const StoredCookie& cookie) {
  Json record = Json::object();
  record["raw_cookie"] = raw_cookie_text(cookie.raw);
  record["path"] = Json::array({cookie.path, cookie.path_from_attribute});
  // The doubled braces make an object with one member, such as {"HostOnly": "example.com"}.
  if (auto* host = std::get_if<HostOnly>(&cookie.domain))
    record["domain"] = Json{{"HostOnly", host->host}};
  else if (auto* suffix = std::get_if<Suffix>(&cookie.domain))
    record["domain"] = Json{{"Suffix", suffix->domain}};
  else if (std::holds_alternative<NotPresent>(cookie.domain))
    record["domain"] = "NotPresent";
  else
    record["domain"] = "Empty";
  if (auto* at = std::get_if<Instant>(&cookie.expires))
    record["expires"] = Json{{"AtUtc", utc_text(*at)}};
  else
    record["expires"] = "SessionEnd";
  return record;
}

std::optional<CookieDomain> read_domain(const Json& value) {
  if (value.is_string()) {
    if (value == "NotPresent") return NotPresent{};
    if (value == "Empty") return EmptyDomain{};
    return std::nullopt;
  }
  // The size is tested before begin() is used, since an empty object has no first member to look
  // at.
  if (!value.is_object() || value.size() != 1 || !value.begin().value().is_string()) return std::nullopt;
  std::string text = value.begin().value().get<std::string>();
  if (value.begin().key() == "HostOnly") return HostOnly{std::move(text)};
  if (value.begin().key() == "Suffix") return Suffix{std::move(text)};
  return std::nullopt;
}

std::optional<CookieExpiry> read_expiry(const Json& value) {
  if (value.is_string()) {
    if (value == "SessionEnd") return SessionEnd{};
    return std::nullopt;
  }
  if (!value.is_object() || value.size() != 1 || value.begin().key() != "AtUtc" || !value.begin().value().is_string())
    return std::nullopt;
  auto at = parse_rfc3339(value.begin().value().get<std::string>());
  if (!at) return std::nullopt;
  return CookieExpiry{*at};
}

// Accepts a record as an object with named members or as an array of four by position. Unknown
// members of an object are ignored; a missing one refuses the record.
std::optional<StoredCookie> read_record(const Json& record) {
  const Json *raw = nullptr, *path = nullptr, *domain = nullptr, *expires = nullptr;
  if (record.is_array()) {
    if (record.size() != 4) return std::nullopt;
    raw = &record[0], path = &record[1], domain = &record[2], expires = &record[3];
  } else if (record.is_object()) {
    for (auto it = record.begin(); it != record.end(); ++it) {
      if (it.key() == "raw_cookie") raw = &it.value();
      if (it.key() == "path") path = &it.value();
      if (it.key() == "domain") domain = &it.value();
      if (it.key() == "expires") expires = &it.value();
    }
    if (!raw || !path || !domain || !expires) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // The types are checked before get is called, because get throws on a wrong one and the caller's
  // try block covers only the parsing.
  if (!raw->is_string() || !path->is_array() || path->size() != 2 || !(*path)[0].is_string() ||
      !(*path)[1].is_boolean())
    return std::nullopt;
  auto set_cookie = parse_set_cookie(raw->get<std::string>());
  auto cookie_domain = read_domain(*domain);
  auto expiry = read_expiry(*expires);
  if (!set_cookie || !cookie_domain || !expiry) return std::nullopt;
  StoredCookie cookie{std::move(*set_cookie), (*path)[0].get<std::string>(), (*path)[1].get<bool>(),
                      std::move(*cookie_domain), *expiry};
  // One record past the limits makes read_cookie_file_text refuse the whole text.
  if (!within_cookie_limits(cookie)) return std::nullopt;
  return cookie;
}

// The whole text of a regular file of at most `cap` bytes. Anything else is
// refused before a byte is read: a folder, a pipe (whose open would wait for
// a writer) or a device (which may never end).
std::optional<std::string> read_regular_file(const std::filesystem::path& file, std::size_t cap) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > cap)
    return std::nullopt;
  // O_NONBLOCK keeps the open from waiting if the name has become a pipe since the stat, and
  // O_NOCTTY keeps a terminal from becoming the controlling one. The fstat then judges the file
  // actually opened.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // The name may have been swapped between the two looks.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > cap) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text(std::size_t(info.st_size) + 1, '\0');
  std::size_t have = 0;
  bool ok = true;
  // One byte past the size tells a file that grew past the cap.
  while (ok && have < text.size() && have <= cap) {
    ssize_t got = ::read(fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    have += std::size_t(got);
    // The buffer is full, so the file grew after the fstat. With a cap of 1000 and a size of 100
    // the buffer goes 101, 202, 404, 808, 1001; filling the last means the cap is passed and the
    // text is refused.
    if (have == text.size() && have <= cap) text.resize(std::min(text.size() * 2, cap + 1));
  }
  ::close(fd);
  if (!ok || have > cap) return std::nullopt;
  text.resize(have);
  return text;
}

// One write may take only part of the text, so the loop goes on from where it stopped. A result of
// zero counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const std::string& text) {
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    left -= std::size_t(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> cookie_file_text(const std::vector<StoredCookie>& cookies) {
  Json array = Json::array();
  for (const auto& cookie : cookies) array.push_back(record_json(cookie));
  try {
    // The strict handler throws on text that is not valid UTF-8, so one such cookie yields no text
    // and the save leaves the old file alone.
    return array.dump(2, ' ', false, Json::error_handler_t::strict) + "\n";
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<StoredCookie>> read_cookie_file_text(std::string_view text) {
  // The JSON reader would skip a byte-order mark and keep the last of two
  // equal member names; the file allows neither.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (!is_valid_utf8({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) return std::nullopt;
  // One set of names for each object still open, the innermost last, so equal names in different
  // objects do not clash.
  std::vector<std::set<std::string>> open_objects;
  auto refuse_duplicates = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) open_objects.emplace_back();
    if (event == Json::parse_event_t::object_end) open_objects.pop_back();
    if (event == Json::parse_event_t::key && !open_objects.back().insert(parsed.get<std::string>()).second)
      throw DuplicateMember{};
    return true;
  };
  Json array;
  try {
    array = Json::parse(text.begin(), text.end(), refuse_duplicates);
  } catch (const Json::exception&) {
    return std::nullopt;
  } catch (const DuplicateMember&) {
    return std::nullopt;
  }
  if (!array.is_array()) return std::nullopt;
  std::vector<StoredCookie> cookies;
  for (const auto& record : array) {
    auto cookie = read_record(record);
    if (!cookie) return std::nullopt;
    cookies.push_back(std::move(*cookie));
  }
  // "[]" gives an empty list, which is distinct from the nothing of a refused text.
  return cookies;
}

CookieJar load_cookie_jar(const std::filesystem::path& file, Instant now) {
  CookieJar jar;
  auto text = read_regular_file(file, MAX_COOKIE_FILE_BYTES);
  if (!text) return jar;
  auto records = read_cookie_file_text(*text);
  if (!records) return jar;
  for (auto& cookie : *records)
    if (!cookie.expired(now)) jar.insert(std::move(cookie));
  return jar;
}

namespace {

// "<stem>.XXXXXX.tmp", the X standing for what mkstemps puts there.
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
// mkstemps requires six X's right before the suffix.
constexpr std::size_t TEMPORARY_UNIQUE = 6;

// "cookies.json" gives "cookies.XXXXXX.tmp".
std::string temporary_pattern(const std::filesystem::path& file) {
  return file.stem().string() + "." + std::string(TEMPORARY_UNIQUE, 'X') + std::string(TEMPORARY_SUFFIX);
}

bool is_temporary_of(std::string_view name, std::string_view stem) {
  // The exact length comes first, so the index and the substr below stay within the name. For the
  // stem "cookies" it is 7 + 1 + 6 + 4 = 18.
  if (name.size() != stem.size() + 1 + TEMPORARY_UNIQUE + TEMPORARY_SUFFIX.size()) return false;
  if (!name.starts_with(stem) || name[stem.size()] != '.' || !name.ends_with(TEMPORARY_SUFFIX)) return false;
  std::string_view unique = name.substr(stem.size() + 1, TEMPORARY_UNIQUE);
  return std::all_of(unique.begin(), unique.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

bool cookie_file_name_fits(const std::filesystem::path& file) {
  // A temporary name is the stem plus 11 bytes, so it can be too long where the file's own name
  // fits, and a long extension can make it the other way round.
  return temporary_pattern(file).size() <= NAME_MAX && file.filename().string().size() <= NAME_MAX;
}

void remove_stale_cookie_temporaries(const std::filesystem::path& file) {
  std::error_code error;
  std::string stem = file.stem().string();
  // With the error_code forms a missing or unreadable folder ends the loop instead of throwing.
  std::filesystem::directory_iterator it(file.parent_path(), error), end;
  for (; !error && it != end; it.increment(error)) {
    const auto& path = it->path();
    if (!is_temporary_of(path.filename().string(), stem)) continue;
    // Kept apart from the loop's error, so trouble with one entry does not end the walk.
    std::error_code failed;
    // symlink_status looks at the entry itself, so a link to a regular file is passed over.
    if (std::filesystem::symlink_status(path, failed).type() != std::filesystem::file_type::regular) continue;
    auto written = std::filesystem::last_write_time(path, failed);
    if (failed || std::filesystem::file_time_type::clock::now() - written < STALE_TEMPORARY_AGE) continue;
    std::filesystem::remove(path, failed);
  }
}

void write_cookie_file(const std::filesystem::path& file, SharedJar& shared) {
  // Held until the function returns, disk work included: saves in this process run one after
  // another, and whoever else locks the mutex waits for the flush.
  std::lock_guard lock(shared.mutex);
  Instant now = now_utc();
  std::vector<StoredCookie> kept;
  for (auto& cookie : shared.jar.all())
    if (cookie.persistent() && !cookie.expired(now)) kept.push_back(std::move(cookie));
  // With no cookie left to keep, the text is still "[]" and replaces the file, so removed cookies
  // do not come back at the next load.
  auto text = cookie_file_text(kept);
  if (!text) return;

  // A name of its own for each save, so that a second running copy of the
  // program never writes into the same temporary file.
  std::string temp = (file.parent_path() / temporary_pattern(file)).string();
  // mkstemps writes the chosen characters into temp, which from here on holds the real name for
  // the rename and the unlink.
  int fd = ::mkstemps(temp.data(), int(TEMPORARY_SUFFIX.size()));  // mode 0600
  if (fd < 0) return;
  // The flush comes before the rename, so the final name is not given to data that has yet to
  // reach the disk.
  bool written = write_all(fd, *text) && ::fsync(fd) == 0;
  // close stands on the left so that it runs even after a failed write; its own error counts as a
  // failed save.
  written = ::close(fd) == 0 && written;
  // Both names lie in one folder, which lets rename replace the old file in a single step. On
  // failure the temporary is removed and the old file stays.
  if (!written || ::rename(temp.c_str(), file.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace vesmire
