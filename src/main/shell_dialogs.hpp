#pragma once
// The shell's own dialogs in the page's script: the page's alert, confirm and
// leave-page question, and the one button of every notice. Each is titled
// with the program's name and read from TRADITIONAL when it is made.
#include <string>

#include "base/script_flag.hpp"
#include "platform/dialog.hpp"
#include "platform/window.hpp"

namespace vesmire {

namespace dialog_text {
inline constexpr ScriptText OK{"确定", "確定"};
inline constexpr ScriptText CANCEL{"取消", "取消"};
inline constexpr ScriptText LEAVE_QUESTION{"要离开这一页吗？还没保存的内容会丢失。", "要離開這一頁嗎？還沒儲存的內容會遺失。"};
inline constexpr ScriptText STAY{"留在此页", "留在此頁"};
inline constexpr ScriptText LEAVE{"离开此页", "離開此頁"};
}  // namespace dialog_text

// The dialog that stands for the page's: its text (ours before leaving) and
// buttons in the page's script, the program's name as its title.
platform::MessageDialog page_dialog(const platform::PageDialog& asked);

// The label of a notice's one button.
std::string notice_button_label();

}  // namespace vesmire
