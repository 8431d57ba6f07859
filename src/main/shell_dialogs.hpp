#pragma once
// The shell's own dialogs in the page's script: the page's alert, confirm,
// prompt, leave-page question and print dialog, and the one button of every
// notice. Each is titled with the program's name and read from TRADITIONAL
// when it is made.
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
inline constexpr ScriptText PRINT{"打印", "列印"};
inline constexpr ScriptText STOP_DIALOGS{"不再让此页弹出对话框", "不再讓此頁彈出對話框"};
inline constexpr ScriptText BROWSER_FAILED{"没能打开系统浏览器。请复制下面的网址，到浏览器里打开：",
                                           "沒能打開系統瀏覽器。請複製下面的網址，到瀏覽器裡打開："};
// The engine of the page ended (a crash, the system short of memory): the
// page was loaded again, or it ended again too soon after that and was not.
inline constexpr ScriptText PAGE_RELOADED{"页面意外停止了，已重新载入。刚才还没保存的内容可能已经丢失。",
                                          "頁面意外停止了，已重新載入。剛才還沒儲存的內容可能已經遺失。"};
inline constexpr ScriptText PAGE_ENDED_AGAIN{"页面又意外停止了，这次没有重新载入。请关闭 Vesmire，再重新打开。",
                                             "頁面又意外停止了，這次沒有重新載入。請關閉 Vesmire，再重新打開。"};
// A second start of the program on the same data folder, which then ends.
inline constexpr ScriptText ALREADY_OPEN{"Vesmire 已经打开了，请使用已打开的窗口。", "Vesmire 已經打開了，請使用已打開的視窗。"};
inline constexpr ScriptText BROUGHT_FORWARD{"Vesmire 已经打开了，已把它的窗口调到前面。", "Vesmire 已經打開了，已把它的視窗調到前面。"};
}  // namespace dialog_text

// A page's dialogs shown one after another without the offer to stop them;
// every later one of the same page carries it.
inline constexpr int DIALOGS_BEFORE_STOP_OFFER = 3;

// The dialog that stands for the page's: its text (ours before leaving), its
// text field (a prompt's) and buttons in the page's script, the program's
// name as its title, and the offer to stop the page's dialogs once it has
// shown several. A notice the page caused is shown as the shell made it.
platform::MessageDialog page_dialog(const platform::PageDialog& asked);

// The label of a notice's one button.
std::string notice_button_label();

// A notice of the shell's: `text` under the program's name, with its one button.
platform::MessageDialog shell_notice(const std::string& text);

// The notice that the window's page ended and was loaded again (`reloaded`)
// or not.
platform::MessageDialog page_ended_notice(bool reloaded);

// The notice that no browser took `address`, with the address to copy.
platform::MessageDialog browser_failed_notice(const std::string& address);

}  // namespace vesmire
