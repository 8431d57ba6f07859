#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

namespace vesmire::platform {

namespace {

constexpr const char* LOCK_FILE = "running.lock";

// The lock files this process holds, by device and inode: a second hold of
// one in the same process (tests build several applications) is the same
// run, while a second open file would be refused by the first's lock.
std::mutex held_mutex;
std::map<std::pair<dev_t, ino_t>, int> held;

}  // namespace

std::filesystem::path lock_file_in(const std::filesystem::path& dir) { return dir / LOCK_FILE; }

FolderHold hold_folder(const std::filesystem::path& dir) {
  int fd = ::open(lock_file_in(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return FolderHold::Unknown;
  struct stat file {};
  if (::fstat(fd, &file) != 0) {
    ::close(fd);
    return FolderHold::Unknown;
  }
  std::lock_guard lock(held_mutex);
  if (held.contains({file.st_dev, file.st_ino})) {
    ::close(fd);
    return FolderHold::Ours;
  }
  int taken;
  do taken = ::flock(fd, LOCK_EX | LOCK_NB);
  while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? FolderHold::Elsewhere : FolderHold::Unknown;
  }
  // Kept open for the life of the process: closing it would let go.
  held.emplace(std::pair{file.st_dev, file.st_ino}, fd);
  return FolderHold::Ours;
}

void note_script_in_held_folders(const std::atomic<std::uint8_t>& traditional) {
  std::lock_guard lock(held_mutex);
  const char mark = traditional.load() ? '1' : '0';
  for (const auto& [file, fd] : held) {
    // A note that cannot be written only leaves a later start in Simplified.
    [[maybe_unused]] ssize_t written = ::pwrite(fd, &mark, 1, 0);
  }
}

std::optional<std::uint8_t> script_noted_in(const std::filesystem::path& dir) {
  int fd = ::open(lock_file_in(dir).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  char mark = 0;
  const bool read = ::pread(fd, &mark, 1, 0) == 1;
  ::close(fd);
  if (!read || (mark != '0' && mark != '1')) return std::nullopt;
  return static_cast<std::uint8_t>(mark == '1');
}

}  // namespace vesmire::platform
