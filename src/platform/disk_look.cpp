#include "platform/disk_look.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace vesmire::platform {

int write_open_error(const char* file) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

namespace {

// What the child is given and what it writes back: it shares the program's
// memory, not its files.
struct Look {
  const char* dir;
  const char* file;
  bool room_told = false;
  std::uint64_t free_bytes = 0;
  int open_error = 0;
};

// In the child: system calls only, on a stack of its own.
int look_in_child(void* data) {
  auto* look = static_cast<Look*>(data);
  // A lock or a socket kept here would outlive the program while this waits.
  ::close_range(0, ~0U, 0);
  struct statvfs room {};
  if (::statvfs(look->dir, &room) == 0) {
    look->room_told = true;
    look->free_bytes = std::uint64_t(room.f_bavail) * room.f_frsize;
  }
  look->open_error = write_open_error(look->file);
  return 0;
}

bool refusal(int error) { return error == EROFS || error == EACCES || error == EPERM || error == EIO; }

}  // namespace

DiskLook look_at_disk(const std::filesystem::path& dir, const std::filesystem::path& file) {
  const std::string dir_text = dir.string(), file_text = file.string();
  Look look{dir_text.c_str(), file_text.c_str()};
  constexpr std::size_t STACK_BYTES = 64 << 10;
  const auto stack = std::make_unique<char[]>(STACK_BYTES);
  // The child shares the program's memory: no handler of the program may run in it.
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &was);
  // Nothing is copied, and this thread goes on once the child has ended;
  // while the disk holds the child, it holds only this thread, which the
  // program's end ends.
  const pid_t child = ::clone(look_in_child, stack.get() + STACK_BYTES, CLONE_VM | CLONE_VFORK | SIGCHLD, &look);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (child < 0) return {};
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  DiskLook found;
  if (look.room_told) found.free_bytes = look.free_bytes;
  found.refuses_writes = refusal(look.open_error);
  return found;
}

}  // namespace vesmire::platform
