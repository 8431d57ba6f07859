#pragma once
// One run of the program per application-data folder: a lock on a file in it,
// held until the process ends. The kernel lets go of it when the process
// dies, so a crash leaves nothing stale, and it does not pass into programs
// the process starts or execs (an update's restart takes it anew).
#include <filesystem>

namespace vesmire::platform {

enum class FolderHold {
  Ours,       // this process holds it (taken now or earlier)
  Elsewhere,  // another process holds it
  Unknown,    // the lock file cannot be made or locked here
};

// Takes the lock of `dir`, which must exist, without waiting.
FolderHold hold_folder(const std::filesystem::path& dir);

}  // namespace vesmire::platform
