#pragma once
// The update check: once at start-up (automatic) and from the menu's update
// item (manual). It asks before downloading and again before installing;
// an automatic check speaks only when it finds a new version.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/script_flag.hpp"
#include "platform/app_handle.hpp"

namespace vesmire {

// 1 while a check task exists; changed only by exchange.
inline std::atomic<std::uint8_t> UPDATE_CHECK_RUNNING{0};

struct UpdateTask {
  platform::AppHandle app;
  bool manual = false;
};

namespace update_text {
inline constexpr ScriptText TITLE{"Vesmire更新", "Vesmire更新"};
inline constexpr ScriptText UP_TO_DATE{"已经是最新版本。", "已經是最新版本。"};
inline constexpr ScriptText CHECK_FAILED{"暂时无法检查更新，请稍后再试。", "暫時無法檢查更新，請稍後再試。"};
inline constexpr ScriptText FOUND{"发现新版本", "發現新版本"};
inline constexpr ScriptText CURRENT{"当前", "目前"};
inline constexpr ScriptText IN_BACKGROUND{"将在后台下载，下载完再由你确认安装。", "將在背景下載，下載完再由你確認安裝。"};
inline constexpr ScriptText DOWNLOAD{"下载更新", "下載更新"};
inline constexpr ScriptText LATER{"稍后", "稍後"};
inline constexpr ScriptText DOWNLOAD_FAILED{"更新未下载完成，仍可继续使用当前版本。", "更新未下載完成，仍可繼續使用目前版本。"};
inline constexpr ScriptText DOWNLOADED{"新版已下载并通过验签。\n请确认排盘已保存，再安装并重启。",
                                       "新版已下載並通過驗簽。\n請確認排盤已儲存，再安裝並重新啟動。"};
inline constexpr ScriptText INSTALL{"安装并重启", "安裝並重新啟動"};
inline constexpr ScriptText INSTALL_FAILED{"更新未安装，仍可继续使用当前版本。", "更新未安裝，仍可繼續使用目前版本。"};
inline constexpr ScriptText RESTART_FAILED{"新版已安装，但没能重启；下次启动时就会运行新版本。",
                                           "新版已安裝，但沒能重新啟動；下次啟動時就會執行新版本。"};
}  // namespace update_text

// The found-question's message.
std::string found_message(std::string_view version, std::string_view current);

// Returns at once; does nothing while a check exists.
void start_update_check(const platform::AppHandle& app, bool manual);

// The task body, on a thread of its own.
void check_for_updates(UpdateTask task);

// Shows a notice titled for updates and waits until it is closed.
void show_update_notice(const platform::AppHandle& app, const std::string& text);

}  // namespace vesmire
