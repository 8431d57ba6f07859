#pragma once
// What a failed file or system call means to the person who meets it: a
// sentence of ours in the page's script for the common causes; for the rest a
// general one, with the system's own words below it for whoever needs them.
#include <string>
#include <string_view>
#include <system_error>

namespace vesmire {

// "磁盘空间不足。" for a full disk, and likewise for a refused permission, a
// read-only file system and a name too long; otherwise a general sentence, a
// line feed and `words` (the message that came with the error: WebKit's,
// say), or `error.message()` when there are none. Read from TRADITIONAL when
// it is made.
std::string system_failure_text(std::error_code error, std::string_view words = {});

// The same for an errno value; 0 when only `words` are known.
std::string system_failure_text(int error_number, std::string_view words = {});

}  // namespace vesmire
