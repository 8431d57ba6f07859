#pragma once
// One look at the disk of a folder while the program runs: its room, and
// whether it still takes writes. A file system can stop answering (a network
// home whose server went, a FUSE server that hangs) and a call into it then
// waits in the kernel, beyond any signal, until it answers. So the look is
// made by a short-lived child process that keeps none of the program's files
// open: only that child and the thread waiting for it are held, the program
// ends as usual, and the child ends once the file system answers or goes.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vesmire::platform {

struct DiskLook {
  // Bytes the user may still write there; nothing when it cannot be told.
  std::optional<std::uint64_t> free_bytes;
  // The disk refused to open an existing file for writing (a disk turned
  // read-only after an error, which statvfs does not always flag).
  bool refuses_writes = false;
};

// Opens `file` for writing and closes it again, writing nothing: 0 where that
// worked, else why not (errno). A disk turned read-only refuses it even where
// statvfs does not say so. System calls only, as in a child that shares the
// program's memory.
int write_open_error(const char* file);

// Looks at the disk of `dir` and tries to open `file` on it for writing,
// writing nothing. Waits as long as the disk does: never on the UI thread.
DiskLook look_at_disk(const std::filesystem::path& dir, const std::filesystem::path& file);

}  // namespace vesmire::platform
