#include "main/single_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/script_flag.hpp"
#include "main/main_window.hpp"
#include "main/shell_dialogs.hpp"
#include "platform/application.hpp"
#include "platform/folder_lock.hpp"

namespace vesmire {

namespace {

[[noreturn]] void end_with(const ScriptText& text, int code) {
  std::string line = in_current_script(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace

void claim_data_folder(const platform::AppHandle& app, const std::filesystem::path& dir) {
  switch (platform::hold_folder(dir)) {
    case platform::FolderHold::Ours:
      platform::note_script_in_held_folders(TRADITIONAL.load());
      platform::serve_later_starts(app, dir);
      return;
    case platform::FolderHold::Unknown: return;
    case platform::FolderHold::Elsewhere: break;
  }
  // This start shows no page: it speaks the script of the open window's.
  if (auto noted = platform::script_noted_in(dir)) TRADITIONAL.store(*noted);
  if (platform::bring_running_window_forward(app, dir)) end_with(dialog_text::BROUGHT_FORWARD, BROUGHT_FORWARD_EXIT);
  platform::show_notice_alone({std::string(MAIN_WINDOW_TITLE), in_current_script(dialog_text::ALREADY_OPEN),
                               in_current_script(dialog_text::OK), std::nullopt},
                              ALREADY_OPEN_NOTICE_LIMIT);
  end_with(dialog_text::ALREADY_OPEN, ALREADY_OPEN_EXIT);
}

}  // namespace vesmire
