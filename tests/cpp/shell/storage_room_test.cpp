// Whether the pages' storage may be opened, by the room left on its disk, and
// what the user is told when it may not.
#include "main/storage_room.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vesmire;

namespace {

class ScriptOf {
 public:
  explicit ScriptOf(bool traditional) { TRADITIONAL = traditional ? 1 : 0; }
  ~ScriptOf() { TRADITIONAL = 0; }
};

}  // namespace

TEST(StorageRoom, TheStorageIsOpenedOnlyWithTheRoomItNeeds) {
  struct Case {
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
    std::errc own_error;
    std::uint64_t parent;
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
    const SpaceOf space = [&](const std::filesystem::path& at, std::error_code& error) {
      std::filesystem::space_info room{ROOMY, ROOMY, ROOMY};
      if (at == dir) {
        if (!c.own) error = std::make_error_code(c.own_error);
        room.available = c.own.value_or(0);
      } else if (at == dir.parent_path()) {
        room.available = c.parent;
      }
      return room;
    };
    EXPECT_EQ(free_bytes_at(dir, space), c.told);
  }
}

TEST(StorageRoom, AFolderTakesWritesWhereAFileCanBeMadeInItAndKeepsNothingOfTheCheck) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("write-check-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(folder_takes_writes(dir)) << "a folder never made";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(folder_takes_writes(dir));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

TEST(StorageRoom, ARoomThatFallsShortIsToldOnceAndAgainOnlyAfterItWasEnough) {
  constexpr std::uint64_t ENOUGH = STORAGE_ROOM_BYTES, SHORT = STORAGE_ROOM_BYTES - 1;
  // Each look's room, and whether it is told.
  const std::vector<std::pair<std::optional<std::uint64_t>, bool>> looks = {
      {ENOUGH, false}, {SHORT, true},  {0, false},           {SHORT, false}, {ENOUGH, false},
      {SHORT, true},   {SHORT, false}, {std::nullopt, false}, {SHORT, true},
  };
  RoomWatch watch;
  for (std::size_t i = 0; i < looks.size(); ++i) {
    SCOPED_TRACE("look " + std::to_string(i));
    EXPECT_EQ(watch.falls(looks[i].first), looks[i].second);
  }
  EXPECT_TRUE(RoomWatch{}.falls(0)) << "short at the first look";
}

TEST(StorageRoom, AFolderThatCannotBeWrittenAndARoomRunningOutAreToldInThePagesScript) {
  const std::filesystem::path dir = "/home/用户/.local/share/app.vesmire.desktop";
  {
    ScriptOf simplified(false);
    EXPECT_EQ(unwritable_folder_text(dir),
              "无法写入数据文件夹：/home/用户/.local/share/app.vesmire.desktop 是只读的，或不允许写入。"
              "为了保护已保存的记录，Vesmire 没有打开，记录都原样保留着。请让它可以写入后再打开。");
    EXPECT_EQ(running_out_text(dir),
              "磁盘空间不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁盘剩余不到 16 MB。"
              "腾出空间之前，新保存的记录可能无法保留。");
  }
  {
    ScriptOf traditional(true);
    EXPECT_EQ(unwritable_folder_text(dir),
              "無法寫入資料夾：/home/用户/.local/share/app.vesmire.desktop 是唯讀的，或不允許寫入。"
              "為了保護已儲存的紀錄，Vesmire 沒有打開，紀錄都原樣保留著。請讓它可以寫入後再打開。");
    EXPECT_EQ(running_out_text(dir),
              "磁碟空間不足：/home/用户/.local/share/app.vesmire.desktop 所在的磁碟剩餘不到 16 MB。"
              "騰出空間之前，新儲存的紀錄可能無法保留。");
  }
}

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
