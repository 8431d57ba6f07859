/*
 * Turns an error code into a sentence for the user. errno_of reduces the code to an errno number
 * and sentence_for looks for a fixed sentence for it; when there is none, a general sentence is
 * followed by the caller's words or the system's message. The errno overload wraps its number in
 * the generic category and goes the same way.
 */
#include "base/system_failure.hpp"

#include <cerrno>
#include <optional>

#include "base/script_flag.hpp"

namespace vesmire {

namespace {

namespace text {
inline constexpr ScriptText NO_SPACE{"磁盘空间不足。", "磁碟空間不足。"};
inline constexpr ScriptText NO_PERMISSION{"没有这样做的权限。", "沒有這樣做的權限。"};
inline constexpr ScriptText READ_ONLY{"这个位置只能读取，不能写入。", "這個位置只能讀取，不能寫入。"};
inline constexpr ScriptText NAME_TOO_LONG{"文件名太长。", "檔名太長。"};
inline constexpr ScriptText OTHER{"出错了。", "出錯了。"};
}  // namespace text

// An errno value, whether its code is generic or the system's: the library
// maps only the system codes that have a portable name (EDQUOT has none).
std::optional<int> errno_of(std::error_code error) {
  const std::error_condition condition = error.default_error_condition();
  if (condition.category() == std::generic_category()) return condition.value();
  if (error.category() == std::system_category()) return error.value();
  return std::nullopt;
}

// Null means that no fixed sentence fits, which sends the caller to the general one.
const ScriptText* sentence_for(std::error_code error) {
  const std::optional<int> number = errno_of(error);
  if (!number) return nullptr;
  switch (*number) {
    case ENOSPC:
    case EDQUOT: return &text::NO_SPACE;
    case EACCES:
    case EPERM: return &text::NO_PERMISSION;
    case EROFS: return &text::READ_ONLY;
    case ENAMETOOLONG: return &text::NAME_TOO_LONG;
    default: return nullptr;
  }
}

}  // namespace

std::string system_failure_text(std::error_code error, std::string_view words) {
  // For a known cause `words` is dropped: the sentence stands alone.
  if (const ScriptText* sentence = sentence_for(error)) return in_current_script(*sentence);
  // An error number of 0 matches no case above, so it ends here with the caller's words.
  return in_current_script(text::OTHER) + "\n" + (words.empty() ? error.message() : std::string(words));
}

std::string system_failure_text(int error_number, std::string_view words) {
  return system_failure_text(std::error_code(error_number, std::generic_category()), words);
}

}  // namespace vesmire
