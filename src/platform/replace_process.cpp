#include "platform/replace_process.hpp"

#include <linux/close_range.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/system_failure.hpp"

namespace vesmire::platform {

Error exec_error(const std::string& program, int error_number) {
  const char* why = nullptr;
  switch (error_number) {
    case EACCES:
    case EPERM: why = "没有执行权限"; break;
    case ENOENT:
    case ENOTDIR: why = "找不到程序文件"; break;
    case ENOEXEC:
    case ELIBBAD: why = "不是本机能运行的程序"; break;
    case ETXTBSY: why = "程序文件正被改写"; break;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: why = "内存不足"; break;
    default: break;
  }
  std::string text = "无法启动 " + program + "：";
  text += why ? std::string(why) : system_failure_text(error_number);
  return Error{std::move(text)};
}

Error replace_process(const std::string& program) {
  std::fflush(nullptr);
  // Nothing this process opened goes on into the new one.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  return exec_error(program, errno);
}

}  // namespace vesmire::platform
