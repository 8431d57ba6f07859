/*
 * Judges whether the pages' storage can be kept under a folder, once for a start and then
 * repeatedly from a background task. The start's checks measure the free room and try each folder
 * and file for writing. The task turns each look at the disk into a DiskTrouble, lets DiskWatch
 * drop repeats and shows what is left. Both go through room_for_storage, so they share one
 * threshold.
 */
#include "main/storage_room.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "main/shell_dialogs.hpp"
#include "platform/dialog.hpp"
#include "platform/folder_lock.hpp"

namespace vesmire {

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir) {
  return free_bytes_at(dir, [](const std::filesystem::path& at, std::error_code& error) {
    return std::filesystem::space(at, error);
  });
}

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir, const SpaceOf& space) {
  // With only /home/a existing, /home/a/new/data fails twice with "no such file" and the room of
  // /home/a is returned. The root, and the empty path a relative one ends in, are their own
  // parent, which stops the walk.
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

namespace {

// A file made, not the folder's mode asked: a read-only mount, an access list
// or a folder never made all refuse it alike.
bool folder_takes_writes(const std::filesystem::path& dir) {
  // mkostemp writes the name it chose over the X's, so this must be a mutable string, and unlink
  // then removes exactly the file that was made.
  std::string name = (dir / ".write-check-XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

}  // namespace

std::optional<std::filesystem::path> refusing_writes_in(const std::filesystem::path& dir) {
  if (!folder_takes_writes(dir)) return dir;
  std::error_code error;
  std::filesystem::directory_iterator entry(dir, error), end;
  for (; !error && entry != end; entry.increment(error)) {
    // Kept apart from `error`, so that an entry that vanishes during the walk is skipped instead
    // of ending it. Links are not followed, so the walk can neither leave the folder nor circle.
    std::error_code unknown;
    const std::filesystem::file_status status = entry->symlink_status(unknown);
    if (std::filesystem::is_directory(status)) {
      if (auto refusing = refusing_writes_in(entry->path())) return refusing;
    } else if (std::filesystem::is_regular_file(status) && platform::write_open_error(entry->path().c_str()) != 0) {
      return entry->path();
    }
  }
  // A folder whose list cannot be read hides what the engine keeps in it.
  if (error) return dir;
  return std::nullopt;
}

std::string full_disk_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::FULL_DISK, {dir.string(), std::to_string(STORAGE_ROOM_BYTES >> 20)});
}

std::string unwritable_folder_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::UNWRITABLE_FOLDER, {dir.string()});
}

DiskTrouble trouble_of(const platform::DiskLook& look) {
  if (look.refuses_writes) return DiskTrouble::ReadOnly;
  return room_for_storage(look.free_bytes) ? DiskTrouble::None : DiskTrouble::RunningOut;
}

std::string trouble_text(DiskTrouble trouble, const std::filesystem::path& dir) {
  if (trouble == DiskTrouble::ReadOnly) return in_current_script(storage_text::TURNED_READ_ONLY, {dir.string()});
  return in_current_script(storage_text::RUNNING_OUT, {dir.string(), std::to_string(STORAGE_ROOM_BYTES >> 20)});
}

bool DiskWatch::tells(DiskTrouble now) {
  // The looks None, RunningOut, RunningOut, None, RunningOut give false, true, false, false, true:
  // storing None as well lets a trouble that returns be told again.
  const bool begins = now != DiskTrouble::None && now != last_;
  last_ = now;
  return begins;
}

void watch_storage_room(const platform::AppHandle& app, const std::filesystem::path& dir) {
  // Held weakly, since this endless task would otherwise keep alive the core whose runtime runs
  // it; the loop ends when a trouble is to be told and the core is gone.
  std::weak_ptr<platform::AppCore> core = app.shared_core();
  app.spawn_long([core, dir] {
    const std::filesystem::path probe = platform::lock_file_in(dir);
    DiskWatch watch;
    for (;;) {
      std::this_thread::sleep_for(ROOM_WATCH_INTERVAL);
      const DiskTrouble trouble = trouble_of(platform::look_at_disk(dir, probe));
      if (!watch.tells(trouble)) continue;
      auto alive = core.lock();
      if (!alive) return;
      const std::string text = trouble_text(trouble, dir);
      const std::string line = text + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
      platform::show_message_blocking(platform::AppHandle(std::move(alive)), shell_notice(text));
    }
  });
}

}  // namespace vesmire
