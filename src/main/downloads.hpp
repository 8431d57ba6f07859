#pragma once
// Files the page offers to save: the file chooser's texts in the page's
// script, and the event that tells the page where the file went.
#include <string>
#include <string_view>

#include "base/script_flag.hpp"
#include "platform/window.hpp"

namespace vesmire {

// Heard on the page's document; `detail` is {state: "saved", path},
// {state: "cancelled"} or {state: "failed", error}.
inline constexpr std::string_view DOWNLOAD_EVENT = "shell:download";

namespace download_text {
inline constexpr ScriptText TITLE{"存成文件", "存成檔案"};
inline constexpr ScriptText SAVE{"保存", "儲存"};
inline constexpr ScriptText CANCEL{"取消", "取消"};
}  // namespace download_text

platform::SaveChooserTexts save_chooser_texts();

// The script that dispatches DOWNLOAD_EVENT with the outcome in the page.
std::string download_event_script(const platform::DownloadOutcome& outcome);

// The main window's handling: the chooser in the page's script, the outcome told to the page.
platform::DownloadHandler page_downloads();

}  // namespace vesmire
