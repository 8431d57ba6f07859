// The menu model in both scripts, and the handler's one identifier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../shell/fake_app.hpp"
#include "main/app_menu.hpp"
#include "base/script_flag.hpp"

using namespace vesmire;
using platform::MenuItemKind;

namespace {

// Builds the menu for a fake app handle and compares it, submenu by submenu and item by item, with
// a table written out by hand for each script. The script comes from the process-wide flag
// TRADITIONAL, set before build_app_menu is called. The handler is given identifiers together with
// a recorder as its starter, so what it would start can be read from a vector.
struct Row {
  MenuItemKind kind;
  std::string label;
};

struct Expected {
  std::string label;
  std::string id;
  std::vector<Row> items;
};

// Plain strings such as 重做 and 更新 read the same in both scripts; the others pick one of a pair by
// the flag. Separators take a row with an empty label, so that row j here is item j in the built
// submenu.
std::vector<Expected> expected_menu(bool traditional) {
  auto t = [traditional](const char* simplified, const char* trad) { return std::string(traditional ? trad : simplified); };
  return {
      {t("文件", "檔案"), "", {{MenuItemKind::Quit, t("退出", "結束")}}},
      {t("编辑", "編輯"),
       "",
       {{MenuItemKind::Undo, t("撤销", "還原")},
        {MenuItemKind::Redo, "重做"},
        {MenuItemKind::Separator, ""},
        {MenuItemKind::Cut, t("剪切", "剪下")},
        {MenuItemKind::Copy, t("拷贝", "拷貝")},
        {MenuItemKind::Paste, t("粘贴", "貼上")},
        {MenuItemKind::SelectAll, t("全选", "全選")}}},
      {t("窗口", "視窗"),
       "vesmire-window-menu",
       {{MenuItemKind::Minimize, t("最小化", "縮到最小")},
        {MenuItemKind::Maximize, t("缩放", "縮放")},
        {MenuItemKind::Separator, ""},
        {MenuItemKind::CloseWindow, t("关闭窗口", "關閉視窗")}}},
      {"更新", "", {{MenuItemKind::Custom, t("检查更新\u2026", "檢查更新\u22ef")}}},
  };
}

class AppMenu : public testing::Test {
 protected:
  // The flag outlives a test, so a loop that stops at a failed ASSERT with it at 1 must not pass
  // that on.
  void SetUp() override { TRADITIONAL = 0; }
  void TearDown() override { TRADITIONAL = 0; }
  FakeApp app;
};

TEST_F(AppMenu, EveryLabelInEachScript) {
  for (bool traditional : {false, true}) {
    TRADITIONAL = traditional ? 1 : 0;
    Result<platform::Menu> built = build_app_menu(app.handle);
    ASSERT_FALSE(error_of(built)) << error_of(built)->message;
    const platform::Menu& menu = std::get<platform::Menu>(built);
    std::vector<Expected> expected = expected_menu(traditional);
    // One index walks both lists, so unequal lengths have to end the test before the loop.
    ASSERT_EQ(menu.submenus.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const platform::Submenu& submenu = menu.submenus[i];
      SCOPED_TRACE(expected[i].label);
      EXPECT_EQ(submenu.label, expected[i].label);
      EXPECT_EQ(submenu.id, expected[i].id);
      EXPECT_TRUE(submenu.enabled);
      ASSERT_EQ(submenu.items.size(), expected[i].items.size());
      for (std::size_t j = 0; j < submenu.items.size(); ++j) {
        const platform::MenuItem& item = submenu.items[j];
        EXPECT_EQ(item.kind, expected[i].items[j].kind) << j;
        EXPECT_EQ(item.label, expected[i].items[j].label) << j;
        EXPECT_TRUE(item.enabled) << j;
        EXPECT_EQ(item.id, item.kind == MenuItemKind::Custom ? "vesmire-check-updates" : "") << j;
      }
    }
  }
}

TEST_F(AppMenu, TheTwoUpdateLabelsDifferOnlyInTheirEllipsis) {
  std::string simplified(menu_label::CHECK_UPDATES.simplified), traditional(menu_label::CHECK_UPDATES.traditional);
  // Four characters of three UTF-8 bytes make 12 and the ellipsis adds 3, so substr(12) is the
  // ellipsis alone.
  EXPECT_EQ(simplified.size(), 15u);
  EXPECT_EQ(traditional.size(), 15u);
  EXPECT_EQ(simplified.substr(12), "\xE2\x80\xA6");  // U+2026
  EXPECT_EQ(traditional.substr(12), "\xE2\x8B\xAF");  // U+22EF
}

std::vector<bool> started;
void record_start(const platform::AppHandle&, bool manual) { started.push_back(manual); }

TEST_F(AppMenu, OnlyTheCheckUpdatesIdentifierStartsAManualCheck) {
  started.clear();
  on_app_menu_event(app.handle, {"vesmire-check-updates"}, record_start);
  EXPECT_EQ(started, std::vector<bool>{true});

  const char* others[] = {"vesmire-check-updates ", "VESMIRE-CHECK-UPDATES", "vesmire-check-update",
                          " vesmire-check-updates", "vesmire-check-updates\n", "", "vesmire-window-menu"};
  for (const char* id : others) on_app_menu_event(app.handle, {id}, record_start);
  // The explicit length 22 keeps the NUL after the 21 visible characters; without it the string
  // would end there and equal the true identifier.
  on_app_menu_event(app.handle, {std::string("vesmire-check-updates\0", 22)}, record_start);
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(AppMenu, WithoutADisplayTheMenuCannotBeSet) {
  EXPECT_TRUE(install_app_menu(app.handle));
  rebuild_app_menu(app.handle);  // dropped quietly
}

}  // namespace
