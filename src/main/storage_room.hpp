#pragma once
// The engine keeps the pages' storage (local storage, IndexedDB) in SQLite
// files under the data folder. On a file system without room, or one that
// refuses writes, it cannot write them: it shows the pages an empty storage
// or takes saves it never keeps and, as the window closes, may remove the
// file that held the records. So the program starts its engine only where
// the storage can be written, and tells the user when the room runs out or
// the disk turns read-only while it runs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "base/script_flag.hpp"
#include "platform/app_handle.hpp"
#include "platform/disk_look.hpp"

namespace vesmire {

// What the pages' storage needs free. Measured: each database takes a 32 KiB
// shared-memory file as it opens, and the local storage's write-ahead log
// grows to about 5 MB (SQLite folds it back after some 4 MiB, plus the write
// that crosses that, which the 5 MB quota bounds) and its checkpoint then
// grows the database by as much; IndexedDB's database works the same way.
// 16 MiB leaves room for both at their largest.
inline constexpr std::uint64_t STORAGE_ROOM_BYTES = 16u << 20;

// How a start ends that found no room, or a folder it cannot write; the user
// was told.
inline constexpr int FULL_DISK_EXIT = 1;
inline constexpr int UNWRITABLE_FOLDER_EXIT = 1;

// How often the disk is looked at while the program runs: a few seconds
// hold only a few saves, and a look costs next to nothing.
inline constexpr std::chrono::milliseconds ROOM_WATCH_INTERVAL{3000};

namespace storage_text {
// The folder, then the room needed in MB.
inline constexpr ScriptText FULL_DISK{
    "磁盘空间不足：{} 所在的磁盘已满（剩余不到 {} MB）。为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请腾出空间后再打开。",
    "磁碟空間不足：{} 所在的磁碟已滿（剩餘不到 {} MB）。為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請騰出空間後再打開。"};
// The folder.
inline constexpr ScriptText UNWRITABLE_FOLDER{
    "无法写入数据文件夹：{} 是只读的，或不允许写入。为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请让它可以写入后再打开。",
    "無法寫入資料夾：{} 是唯讀的，或不允許寫入。為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請讓它可以寫入後再打開。"};
// The folder, then the room needed in MB.
inline constexpr ScriptText RUNNING_OUT{
    "磁盘空间不足：{} 所在的磁盘剩余不到 {} MB。腾出空间之前，新保存的记录可能无法保留。",
    "磁碟空間不足：{} 所在的磁碟剩餘不到 {} MB。騰出空間之前，新儲存的紀錄可能無法保留。"};
// The folder.
inline constexpr ScriptText TURNED_READ_ONLY{
    "无法写入数据文件夹：{} 所在的磁盘已变为只读。在它恢复可写之前，新保存的记录无法保留。",
    "無法寫入資料夾：{} 所在的磁碟已變為唯讀。在它恢復可寫之前，新儲存的紀錄無法保留。"};
}  // namespace storage_text

// The room of a folder as std::filesystem::space tells it.
using SpaceOf = std::function<std::filesystem::space_info(const std::filesystem::path&, std::error_code&)>;

// Bytes the user may still write on the file system of `dir`; where `dir`
// does not exist yet, on that of its nearest existing parent, where it would
// be made. Nothing when that cannot be told.
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir);
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir, const SpaceOf& space);

// Whether the storage may be opened with `free_bytes` left. A file system
// that cannot tell is trusted: refusing it would keep the program from ever
// starting there.
bool room_for_storage(std::optional<std::uint64_t> free_bytes);

// The first folder or file in `dir` (itself included) that the engine could
// not write: a folder where no file can be made (it is gone again after), a
// file that cannot be opened for writing (nothing is written). Nothing when
// every one takes writes.
std::optional<std::filesystem::path> refusing_writes_in(const std::filesystem::path& dir);

// The notice that the disk of `dir` is full, in the script TRADITIONAL names.
std::string full_disk_text(const std::filesystem::path& dir);
// The notice that `dir` (the data folder, or a folder or file in it) cannot
// be written, likewise.
std::string unwritable_folder_text(const std::filesystem::path& dir);
// What keeps the storage from being written while the program runs.
enum class DiskTrouble { None, RunningOut, ReadOnly };

// What a look found: a disk that refuses writes has no use for its room; one
// that cannot tell its room is let be.
DiskTrouble trouble_of(const platform::DiskLook& look);

// The notice of `trouble` (not None) on the disk of `dir`, in the script
// TRADITIONAL names.
std::string trouble_text(DiskTrouble trouble, const std::filesystem::path& dir);

// Follows the disk, one look after another: tells a trouble as it begins or
// gives way to another, and never the same one twice in a row.
class DiskWatch {
 public:
  bool tells(DiskTrouble now);

 private:
  DiskTrouble last_ = DiskTrouble::None;
};

// Looks at the disk of `dir` every ROOM_WATCH_INTERVAL while the program
// runs, apart from the UI thread, one look at a time; each trouble that
// begins is said on standard error and in a notice over the window, which
// is waited for before the next look, so that one stands at a time.
void watch_storage_room(const platform::AppHandle& app, const std::filesystem::path& dir);

}  // namespace vesmire
