#pragma once
// The application menu: File, Edit, Window and Update, labelled in the script
// that the page shows (TRADITIONAL), rebuilt whole when that changes.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/script_flag.hpp"
#include "platform/app_handle.hpp"
#include "platform/menu.hpp"

namespace vesmire {

inline constexpr std::string_view CHECK_UPDATES_ID = "vesmire-check-updates";
inline constexpr std::string_view WINDOW_MENU_ID = "vesmire-window-menu";

using MenuLabel = ScriptText;

namespace menu_label {
inline constexpr MenuLabel FILE{"文件", "檔案"};
inline constexpr MenuLabel QUIT{"退出", "結束"};
inline constexpr MenuLabel EDIT{"编辑", "編輯"};
inline constexpr MenuLabel UNDO{"撤销", "還原"};
inline constexpr MenuLabel REDO{"重做", "重做"};
inline constexpr MenuLabel CUT{"剪切", "剪下"};
inline constexpr MenuLabel COPY{"拷贝", "拷貝"};
inline constexpr MenuLabel PASTE{"粘贴", "貼上"};
inline constexpr MenuLabel SELECT_ALL{"全选", "全選"};
inline constexpr MenuLabel WINDOW{"窗口", "視窗"};
inline constexpr MenuLabel MINIMIZE{"最小化", "縮到最小"};
inline constexpr MenuLabel MAXIMIZE{"缩放", "縮放"};
inline constexpr MenuLabel CLOSE_WINDOW{"关闭窗口", "關閉視窗"};
inline constexpr MenuLabel UPDATE{"更新", "更新"};
// U+2026 in the one, U+22EF in the other.
inline constexpr MenuLabel CHECK_UPDATES{"检查更新…", "檢查更新⋯"};
}  // namespace menu_label

// The label that TRADITIONAL selects now.
std::string current_label(const MenuLabel& label);

// A new menu; each label is chosen when its entry is made.
Result<platform::Menu> build_app_menu(const platform::AppHandle& app);

// The custom item that starts a manual update check; no shortcut.
Result<platform::MenuItem> check_updates_menu_item(const platform::AppHandle& app, std::string label);

using UpdateCheckStart = void (*)(const platform::AppHandle& app, bool manual);

// The application's menu-event handler: only CHECK_UPDATES_ID, byte for byte,
// does anything.
void on_app_menu_event(const platform::AppHandle& app, const platform::MenuEvent& event, UpdateCheckStart start);
void on_app_menu_event(const platform::AppHandle& app, const platform::MenuEvent& event);

// Builds the menu, sets it and registers its handler; the error when that
// failed.
Status install_app_menu(const platform::AppHandle& app);

// Builds the menu anew in the script that TRADITIONAL names and puts it in
// place of the old one; its own errors are dropped. Runs on the UI thread.
void rebuild_app_menu(const platform::AppHandle& app);

}  // namespace vesmire
