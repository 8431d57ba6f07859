// Whether the pages' storage may be opened, by the room left on its disk, and
// what the user is told when it may not.
#include "main/storage_room.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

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
