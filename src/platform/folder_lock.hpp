#pragma once
// One run of the program per application-data folder: a lock on a file in it,
// held until the process ends. The kernel lets go of it when the process
// dies, so a crash leaves nothing stale, and it does not pass into programs
// the process starts or execs (an update's restart takes it anew).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vesmire::platform {

enum class FolderHold {
  Ours,       // this process holds it (taken now or earlier)
  Elsewhere,  // another process holds it
  Unknown,    // the lock file cannot be made or locked here
};

// The file in `dir` that holds its lock.
std::filesystem::path lock_file_in(const std::filesystem::path& dir);

// Takes the lock of `dir`, which must exist, without waiting.
FolderHold hold_folder(const std::filesystem::path& dir);

// Notes the page's script (0 Simplified, 1 Traditional) in the lock file of
// every folder this process holds: a later start that the lock refuses reads
// it there, so that it speaks as the open window does. `traditional` is read
// as the note is written, so that of notes made at once the last script
// stands. Waits on the disk: not on the UI thread while the program runs.
void note_script_in_held_folders(const std::atomic<std::uint8_t>& traditional);

// The script that the run holding `dir` noted; nothing where none was noted.
std::optional<std::uint8_t> script_noted_in(const std::filesystem::path& dir);

}  // namespace vesmire::platform
