#include "main/storage_room.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "main/shell_dialogs.hpp"
#include "platform/application.hpp"
#include "platform/dialog.hpp"

namespace vesmire {

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir) {
  return free_bytes_at(dir, [](const std::filesystem::path& at, std::error_code& error) {
    return std::filesystem::space(at, error);
  });
}

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir, const SpaceOf& space) {
  for (std::filesystem::path at = dir;; at = at.parent_path()) {
    std::error_code error;
    const std::filesystem::space_info room = space(at, error);
    if (!error) return room.available;
    // Only a folder not made yet is measured where it will be: a file
    // system that cannot tell its room is not judged by another disk's.
    if (error != std::errc::no_such_file_or_directory || at == at.parent_path()) return std::nullopt;
  }
}

bool room_for_storage(std::optional<std::uint64_t> free_bytes) {
  return !free_bytes || *free_bytes >= STORAGE_ROOM_BYTES;
}

bool folder_takes_writes(const std::filesystem::path& dir) {
  // A file made, not the folder's mode asked: a read-only mount, an access
  // list or a folder never made all refuse it alike.
  std::string name = (dir / ".write-check-XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

std::string full_disk_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::FULL_DISK, {dir.string(), std::to_string(STORAGE_ROOM_BYTES >> 20)});
}

std::string unwritable_folder_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::UNWRITABLE_FOLDER, {dir.string()});
}

std::string running_out_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::RUNNING_OUT, {dir.string(), std::to_string(STORAGE_ROOM_BYTES >> 20)});
}

bool RoomWatch::falls(std::optional<std::uint64_t> free_bytes) {
  const bool was_short = short_;
  short_ = !room_for_storage(free_bytes);
  return short_ && !was_short;
}

void watch_storage_room(const platform::AppHandle& app, const std::filesystem::path& dir) {
  auto watch = std::make_shared<RoomWatch>();
  std::weak_ptr<platform::AppCore> core = app.shared_core();
  platform::repeat_every(ROOM_WATCH_INTERVAL, [watch, core, dir] {
    auto alive = core.lock();
    if (!alive || !watch->falls(free_bytes_at(dir))) return;
    const std::string text = running_out_text(dir);
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    platform::show_message(platform::AppHandle(alive), shell_notice(text));
  });
}

}  // namespace vesmire
