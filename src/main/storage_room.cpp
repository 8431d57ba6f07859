#include "main/storage_room.hpp"

#include <system_error>

namespace vesmire {

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir) {
  for (std::filesystem::path at = dir;; at = at.parent_path()) {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(at, error);
    if (!error) return space.available;
    if (at == at.parent_path()) return std::nullopt;
  }
}

bool room_for_storage(std::optional<std::uint64_t> free_bytes) {
  return !free_bytes || *free_bytes >= STORAGE_ROOM_BYTES;
}

std::string full_disk_text(const std::filesystem::path& dir) {
  return in_current_script(storage_text::FULL_DISK, {dir.string(), std::to_string(STORAGE_ROOM_BYTES >> 20)});
}

}  // namespace vesmire
