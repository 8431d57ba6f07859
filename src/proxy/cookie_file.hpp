#pragma once
// The cookie file: a pretty-printed JSON array of the jar's persistent
// cookies, read back all or nothing.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proxy/cookie_jar.hpp"

namespace vesmire {

// The largest text a full jar can make: every record at its limits with every
// character escaped, plus the layout. A larger file is not ours to read.
inline constexpr std::size_t MAX_COOKIE_FILE_BYTES =
    MAX_COOKIES * (2 * (MAX_COOKIE_BYTES + MAX_COOKIE_PATH_BYTES + MAX_COOKIE_DOMAIN_BYTES) + 256) + 8;

// The file's whole text, line feed included; nothing when a text cannot be
// written as JSON.
std::optional<std::string> cookie_file_text(const std::vector<StoredCookie>& cookies);

// Every record of a file text, in file order; nothing when any part of the
// text is not a well-formed array of records or a record is past the limits.
std::optional<std::vector<StoredCookie>> read_cookie_file_text(std::string_view text);

// The jar the file holds at `now`: expired records skipped, a later record
// replacing an earlier one with the same keys. Empty, silently, when the
// file is missing or unreadable, is not a regular file (a folder, a pipe, a
// device) or is larger than MAX_COOKIE_FILE_BYTES; the file itself is never
// touched.
CookieJar load_cookie_jar(const std::filesystem::path& file, Instant now);

// Whether the names of `file` and of its saves' temporary files fit the file
// system's limit on one name (NAME_MAX bytes).
bool cookie_file_name_fits(const std::filesystem::path& file);

// A save takes moments; a temporary file this old was left by one that was cut off.
inline constexpr std::chrono::minutes STALE_TEMPORARY_AGE{5};

// Removes what saves of `file` left when they were cut off (a kill between
// creating their temporary file and renaming it): regular files in its folder
// named as its saves name them and last written STALE_TEMPORARY_AGE or more
// ago, nothing else. A younger one may be the save of another running copy
// of the program.
void remove_stale_cookie_temporaries(const std::filesystem::path& file);

// Writes the persistent, unexpired cookies of the jar under its lock: a
// private (0600) temporary file beside `file`, flushed and renamed over it, so
// the file is either the old one or the new one. Failures are dropped.
void write_cookie_file(const std::filesystem::path& file, SharedJar& shared);

}  // namespace vesmire
