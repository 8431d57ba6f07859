#pragma once
// The engine keeps the pages' storage (local storage, IndexedDB) in SQLite
// files under the data folder. On a file system without room it cannot open
// them: it shows the pages an empty storage and, as the window closes,
// removes the file that held the records. So the program starts its engine
// only where the storage can be written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/script_flag.hpp"

namespace vesmire {

// What the pages' storage needs free. Measured: each database takes a 32 KiB
// shared-memory file as it opens, and the local storage's write-ahead log
// grows to about 5 MB (SQLite folds it back after some 4 MiB, plus the write
// that crosses that, which the 5 MB quota bounds) and its checkpoint then
// grows the database by as much; IndexedDB's database works the same way.
// 16 MiB leaves room for both at their largest.
inline constexpr std::uint64_t STORAGE_ROOM_BYTES = 16u << 20;

// How a start ends that found no room; the user was told.
inline constexpr int FULL_DISK_EXIT = 1;

namespace storage_text {
// The folder, then the room needed in MB.
inline constexpr ScriptText FULL_DISK{
    "磁盘空间不足：{} 所在的磁盘已满（剩余不到 {} MB）。为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请腾出空间后再打开。",
    "磁碟空間不足：{} 所在的磁碟已滿（剩餘不到 {} MB）。為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請騰出空間後再打開。"};
}  // namespace storage_text

// Bytes the user may still write on the file system of `dir`, or of its
// nearest existing parent; nothing when that cannot be told.
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir);

// Whether the storage may be opened with `free_bytes` left. A file system
// that cannot tell is trusted: refusing it would keep the program from ever
// starting there.
bool room_for_storage(std::optional<std::uint64_t> free_bytes);

// The notice that the disk of `dir` is full, in the script TRADITIONAL names.
std::string full_disk_text(const std::filesystem::path& dir);

}  // namespace vesmire
