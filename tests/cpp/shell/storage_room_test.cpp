// Whether the pages' storage may be opened, by the room left on its disk, and
// what the user is told when it may not.
#include "main/storage_room.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../own_mounts.hpp"
#include "../scratch_home.hpp"

using namespace vesmire;

namespace {

// Picks the script for one scope through the global TRADITIONAL. The text functions tested below
// take only a folder or a trouble, so the script has to reach them this way.
class ScriptOf {
 public:
  explicit ScriptOf(bool traditional) { TRADITIONAL = traditional ? 1 : 0; }
  // Goes back to 0 (Simplified), not to the value found at construction, so an inner ScriptOf
  // would also end the choice of an outer one.
  ~ScriptOf() { TRADITIONAL = 0; }
};

}  // namespace

TEST(StorageRoom, TheStorageIsOpenedOnlyWithTheRoomItNeeds) {
  struct Case {
    // Empty means the amount is unknown, which is not the same as 0: unknown opens the storage, 0
    // refuses it.
    std::optional<std::uint64_t> free;
    bool room;
  };
  const Case cases[] = {
      {0, false},
      {64 << 10, false},  // enough to open the files, not to write them
      {STORAGE_ROOM_BYTES - 1, false},
      {STORAGE_ROOM_BYTES, true},
      {std::uint64_t{1} << 40, true},
      {std::nullopt, true},  // a file system that cannot tell is let be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(*c.free) : "unknown");
    EXPECT_EQ(room_for_storage(c.free), c.room);
  }
}

// Neither "not-made" nor the folder in it exists, so the measure has to climb two levels to the
// temporary folder. Only the presence of a figure is checked, not its size.
TEST(StorageRoom, AFolderNotYetMadeIsJudgedByTheDiskItWouldBeOn) {
  EXPECT_TRUE(free_bytes_at(std::filesystem::temp_directory_path() / "not-made" / "app.vesmire.desktop"));
}

// Mended fault: any error moved the measure to the parent folder, so a file
// system that refused statvfs was judged by the disk it is mounted on.
TEST(StorageRoom, OnlyAFolderNotYetMadeIsMeasuredAtItsParent) {
  const std::filesystem::path dir = "/home/u/.local/share/app.vesmire.desktop";
  constexpr std::uint64_t ROOMY = std::uint64_t{1} << 40, FULL = 0;
  // What statvfs says of the folder and of its parent; everything above is roomy.
  struct Case {
    const char* name;
    std::optional<std::uint64_t> own;
    // Read only when `own` is empty; `{}` in the first two rows is a placeholder that is never
    // used.
    std::errc own_error;
    std::uint64_t parent;
    // What free_bytes_at must return; empty when the folder exists or may exist but its room
    // cannot be learned.
    std::optional<std::uint64_t> told;
  };
  const Case cases[] = {
      {"roomy folder, full parent", ROOMY, {}, FULL, ROOMY},
      {"full folder, roomy parent", FULL, {}, ROOMY, FULL},
      {"not made yet under a full parent", std::nullopt, std::errc::no_such_file_or_directory, FULL, FULL},
      {"not made yet under a roomy parent", std::nullopt, std::errc::no_such_file_or_directory, ROOMY, ROOMY},
      {"refuses to tell, full parent", std::nullopt, std::errc::function_not_supported, FULL, std::nullopt},
      {"refuses to tell, roomy parent", std::nullopt, std::errc::function_not_supported, ROOMY, std::nullopt},
      {"not let in, roomy parent", std::nullopt, std::errc::permission_denied, ROOMY, std::nullopt},
      {"cut off, roomy parent", std::nullopt, std::errc::io_error, ROOMY, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets `error` only for a folder without a figure and otherwise leaves it untouched, so it
    // relies on the caller to pass in a clear one.
    const SpaceOf space = [&](const std::filesystem::path& at, std::error_code& error) {
      // Anything above the parent keeps this roomy figure, so climbing one level too far shows:
      // "not made yet under a full parent" would give 1 << 40 instead of 0.
      std::filesystem::space_info room{ROOMY, ROOMY, ROOMY};
      if (at == dir) {
        if (!c.own) error = std::make_error_code(c.own_error);
        // With an error the figure is 0, so code that overlooked the error would report a full
        // disk where the table expects no answer.
        room.available = c.own.value_or(0);
      } else if (at == dir.parent_path()) {
        room.available = c.parent;
      }
      return room;
    };
    EXPECT_EQ(free_bytes_at(dir, space), c.told);
  }
}

namespace {

// Every name under `dir`.
std::vector<std::string> names_under(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) names.push_back(entry.path());
  // The directory iterator promises no order; sorted, two listings can be compared with ==. Only
  // names are listed, so a changed content has to be checked with text_of.
  std::sort(names.begin(), names.end());
  return names;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the test again with mount and user namespaces of its own; false where this is that run.
bool ran_in_own_mounts() {
  // Tested first, since the child runs the same test from its top and must go on to the body
  // instead of starting another child. The caller returns on true, which also covers the case
  // where such namespaces are unavailable and the body is not run at all.
  if (own_mounts::in_child()) return false;
  if (own_mounts::unavailable()) return true;
  EXPECT_EQ(own_mounts::run_this_test(), "exit 0");
  return true;
}

}  // namespace

// Mended fault: only the top of the data folder was tried, so a start went on
// where the engine's own folder or its database could not be written, and a
// save was said kept that was lost.
TEST(StorageRoom, TheWriteCheckFindsWhatTheEngineCouldNotWriteAndKeepsNothingOfIt) {
  if (ran_in_own_mounts()) return;
  const std::filesystem::path root = fresh_folder("write-check"), dir = root / "data";
  // `root` is made but `dir` is not, and the missing folder itself is named as the one refusing.
  EXPECT_EQ(refusing_writes_in(dir), dir) << "a folder never made";
  const std::filesystem::path storage = dir / "localstorage", base = storage / "vesmire_app_0.localstorage";
  std::filesystem::create_directories(storage);
  std::filesystem::create_directories(dir / "cache" / "WebKitCache");
  std::ofstream(dir / "running.lock") << "1";
  std::ofstream(base) << "records";
  // Taken once the whole tree stands, so a probe file left behind by the check would show as an
  // extra name.
  const std::vector<std::string> before = names_under(dir);
  EXPECT_EQ(refusing_writes_in(dir), std::nullopt);
  EXPECT_EQ(names_under(dir), before);
  EXPECT_EQ(text_of(base), "records");

  // Each in turn: read-only, then found, then writable again.
  for (const std::filesystem::path& at : {dir, storage, base, dir / "cache" / "WebKitCache"}) {
    SCOPED_TRACE(at);
    own_mounts::make_read_only(at);
    // A fatal failure inside a helper ends only the helper; without this the loop would go on with
    // a path that may still be writable.
    if (HasFatalFailure()) return;
    EXPECT_EQ(refusing_writes_in(dir), at);
    // Has to come off before the next turn: with `dir` still read-only, the check could name it
    // again instead of `storage`.
    ASSERT_EQ(::umount(at.c_str()), 0) << std::strerror(errno);
  }
  EXPECT_EQ(names_under(dir), before);
  std::filesystem::remove_all(root);
}

TEST(StorageRoom, ALookAtTheDiskTellsItsRoomAndWhetherItRefusesWrites) {
  if (ran_in_own_mounts()) return;
  const std::filesystem::path dir = fresh_folder("disk-look");
  // A disk of known size makes the room predictable: nearly empty, it must show more than 3 MiB
  // and at most 4 MiB free.
  ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
  const std::filesystem::path file = dir / "running.lock";
  // Written after the mount, which would otherwise hide it.
  std::ofstream(file) << "1";

  platform::DiskLook look = platform::look_at_disk(dir, file);
  ASSERT_TRUE(look.free_bytes);
  EXPECT_GT(*look.free_bytes, 3u << 20);
  EXPECT_LE(*look.free_bytes, 4u << 20);
  EXPECT_FALSE(look.refuses_writes);
  EXPECT_EQ(text_of(file), "1") << "the look wrote";
  EXPECT_FALSE(platform::look_at_disk(dir, dir / "gone").refuses_writes) << "a file that is not there tells nothing";

  // Turns the same mount read-only in place, so the file stays and only the refusal changes; the
  // free room must still be told.
  ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=4m"), 0) << std::strerror(errno);
  look = platform::look_at_disk(dir, file);
  EXPECT_TRUE(look.refuses_writes);
  EXPECT_TRUE(look.free_bytes);
  EXPECT_EQ(trouble_of(look), DiskTrouble::ReadOnly);

  EXPECT_FALSE(platform::look_at_disk(dir / "gone", file).free_bytes) << "a folder that is not there";
  // Unmounted before the removal, as a mount point cannot be removed and this one is read-only.
  ASSERT_EQ(::umount(dir.c_str()), 0) << std::strerror(errno);
  std::filesystem::remove_all(dir);
}

// A refusal to write outranks any amount of room, even none: {0, true} is ReadOnly, not
// RunningOut. Unknown room alone is no trouble.
TEST(StorageRoom, WhatALookFoundIsJudgedByTheWorstOfIt) {
  struct Case {
    std::optional<std::uint64_t> free;
    bool refuses;
    DiskTrouble trouble;
  };
  const Case cases[] = {
      {STORAGE_ROOM_BYTES, false, DiskTrouble::None},
      {std::nullopt, false, DiskTrouble::None},
      {STORAGE_ROOM_BYTES - 1, false, DiskTrouble::RunningOut},
      {0, true, DiskTrouble::ReadOnly},
      {STORAGE_ROOM_BYTES, true, DiskTrouble::ReadOnly},
      {std::nullopt, true, DiskTrouble::ReadOnly},
  };
  for (const Case& c : cases) {
    // An unknown amount is traced as 18446744073709551615, since -1 becomes the largest unsigned
    // 64-bit value.
    SCOPED_TRACE(std::to_string(c.free.value_or(-1)) + (c.refuses ? " refusing" : ""));
    EXPECT_EQ(trouble_of({c.free, c.refuses}), c.trouble);
  }
}

TEST(StorageRoom, ATroubleIsToldAsItBeginsAndAgainOnlyAfterItWasGone) {
  using enum DiskTrouble;
  // Each look's trouble, and whether it is told.
  const std::vector<std::pair<DiskTrouble, bool>> looks = {
      {None, false},       {RunningOut, true}, {RunningOut, false}, {None, false},     {RunningOut, true},
      {ReadOnly, true},    {ReadOnly, false},  {RunningOut, true},  {RunningOut, false}, {None, false},
      {ReadOnly, true},    {None, false},      {ReadOnly, true},
  };
  // One watch takes all the looks, so each answer depends on the look before it. A change from one
  // trouble to the other is told too: RunningOut after ReadOnly is told again though no None came
  // between.
  DiskWatch watch;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i));
    EXPECT_EQ(watch.tells(looks[i].first), looks[i].second);
  }
  // A new watch starts as if the last look had found nothing, so a trouble already there at the
  // start is told.
  EXPECT_TRUE(DiskWatch{}.tells(RunningOut)) << "short at the first look";
  EXPECT_TRUE(DiskWatch{}.tells(ReadOnly)) << "read-only at the first look";
}

// The folder's path must appear unchanged in both scripts: 用户 stays in Simplified characters
// inside the Traditional sentences.
TEST(StorageRoom, AFolderThatCannotBeWrittenAndTheDisksTroublesAreToldInThePagesScript) {
  const std::filesystem::path dir = "/home/用户/.local/share/app.vesmire.desktop";
  {
    ScriptOf simplified(false);
    EXPECT_EQ(unwritable_folder_text(dir),
              "无法写入数据文件夹：/home/用户/.local/share/app.vesmire.desktop 是只读的，或不允许写入。"
              "为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请让它可以写入后再打开。");
    EXPECT_EQ(trouble_text(DiskTrouble::RunningOut, dir),
              "磁盘空间不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁盘剩余不到 16 MB。"
              "腾出空间之前，新保存的记录可能无法保留。");
    EXPECT_EQ(trouble_text(DiskTrouble::ReadOnly, dir),
              "无法写入数据文件夹：/home/用户/.local/share/app.vesmire.desktop 所在的磁盘已变为只读。"
              "在它恢复可写之前，新保存的记录无法保留。");
  }
  {
    ScriptOf traditional(true);
    EXPECT_EQ(unwritable_folder_text(dir),
              "無法寫入資料夾：/home/用户/.local/share/app.vesmire.desktop 是唯讀的，或不允許寫入。"
              "為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請讓它可以寫入後再打開。");
    EXPECT_EQ(trouble_text(DiskTrouble::RunningOut, dir),
              "磁碟空間不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁碟剩餘不到 16 MB。"
              "騰出空間之前，新儲存的紀錄可能無法保留。");
    EXPECT_EQ(trouble_text(DiskTrouble::ReadOnly, dir),
              "無法寫入資料夾：/home/用户/.local/share/app.vesmire.desktop 所在的磁碟已變為唯讀。"
              "在它恢復可寫之前，新儲存的紀錄無法保留。");
  }
}

// Unlike the RunningOut text, which warns that new records may be lost, this one says that the
// program did not open.
TEST(StorageRoom, TheFullDiskIsToldWhereInThePagesScript) {
  const std::filesystem::path dir = "/home/用户/.local/share/app.vesmire.desktop";
  {
    ScriptOf simplified(false);
    EXPECT_EQ(full_disk_text(dir),
              "磁盘空间不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁盘已满（剩余不到 16 MB）。"
              "为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请腾出空间后再打开。");
  }
  {
    ScriptOf traditional(true);
    EXPECT_EQ(full_disk_text(dir),
              "磁碟空間不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁碟已滿（剩餘不到 16 MB）。"
              "為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請騰出空間後再打開。");
  }
}
