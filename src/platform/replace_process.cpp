/*
 * Swaps the running program for another through exec, and turns a failed exec into an error text
 * in the current script. The order in replace_process() matters: buffered output is flushed,
 * descriptors are marked, and only then is exec tried, with errno read straight afterwards.
 */
#include "platform/replace_process.hpp"

#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/script_flag.hpp"
#include "base/system_failure.hpp"

namespace vesmire::platform {

namespace {

namespace text {
inline constexpr ScriptText CANNOT_START{"无法启动 {}：{}", "無法啟動 {}：{}"};
inline constexpr ScriptText NOT_PERMITTED{"没有执行权限", "沒有執行權限"};
inline constexpr ScriptText NO_FILE{"找不到程序文件", "找不到程式檔案"};
inline constexpr ScriptText NOT_RUNNABLE{"不是本机能运行的程序", "不是本機能執行的程式"};
inline constexpr ScriptText BEING_WRITTEN{"程序文件正被改写", "程式檔案正被改寫"};
inline constexpr ScriptText NO_MEMORY{"内存不足", "記憶體不足"};
}  // namespace text

// Null means there is no wording of our own for this errno; exec_error() then falls back to the
// system's text.
const ScriptText* reason_for(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM: return &text::NOT_PERMITTED;
    case ENOENT:
    case ENOTDIR: return &text::NO_FILE;
    case ENOEXEC:
    case ELIBBAD: return &text::NOT_RUNNABLE;
    case ETXTBSY: return &text::BEING_WRITTEN;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return &text::NO_MEMORY;
    default: return nullptr;
  }
}

}  // namespace

Error exec_error(const std::string& program, int error_number) {
  const ScriptText* why = reason_for(error_number);
  return Error{in_current_script(text::CANNOT_START,
                                 {program, why ? in_current_script(*why) : system_failure_text(error_number)})};
}

Error replace_process(const std::string& program) {
  // A successful exec discards the stdio buffers unwritten, so output still held in them would be
  // lost.
  std::fflush(nullptr);
  // Nothing this process opened goes on into the new one.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The program's path serves as argv[0], and the null ends the list. The cast only satisfies
  // execv's signature, which does not write to the strings. If exec fails, the descriptors from 3
  // up are still open and usable here, but keep their close-on-exec mark.
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  return exec_error(program, errno);
}

}  // namespace vesmire::platform
