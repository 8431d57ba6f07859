#include "main/single_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/script_flag.hpp"
#include "main/shell_dialogs.hpp"
#include "main/storage_room.hpp"
#include "platform/application.hpp"
#include "platform/folder_lock.hpp"

namespace vesmire {

namespace {

[[noreturn]] void end_with(const std::string& text, int code) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(nullptr);
  std::exit(code);
}

// A start that shows no page tells the user in a notice, which closes on its
// own if nobody does, and ends.
[[noreturn]] void end_with_notice(const std::string& text, int code) {
  platform::show_notice_alone(shell_notice(text), START_NOTICE_LIMIT);
  end_with(text, code);
}

}  // namespace

void claim_data_folder(const platform::AppHandle& app, const std::filesystem::path& dir) {
  // Noted by the run that holds the folder, or else by the last one, before
  // this run notes its own over it: a start that ends without a page speaks
  // the script of that run's pages.
  const std::optional<std::uint8_t> noted = platform::script_noted_in(dir);
  const platform::FolderHold hold = platform::hold_folder(dir);
  if (hold != platform::FolderHold::Elsewhere) {
    // Before the engine opens the pages' storage: taking the lock needs no
    // room where its file is there, and the open window of another run on
    // this folder is still brought forward.
    if (!room_for_storage(free_bytes_at(dir))) {
      if (noted) TRADITIONAL.store(*noted);
      end_with_notice(full_disk_text(dir), FULL_DISK_EXIT);
    }
    if (const auto refusing = refusing_writes_in(dir)) {
      if (noted) TRADITIONAL.store(*noted);
      end_with_notice(unwritable_folder_text(*refusing), UNWRITABLE_FOLDER_EXIT);
    }
    if (hold == platform::FolderHold::Ours) {
      platform::note_script_in_held_folders(TRADITIONAL);
      platform::serve_later_starts(app, dir);
    }
    watch_storage_room(app, dir);
    return;
  }
  if (noted) TRADITIONAL.store(*noted);
  if (platform::bring_running_window_forward(app, dir))
    end_with(in_current_script(dialog_text::BROUGHT_FORWARD), BROUGHT_FORWARD_EXIT);
  end_with_notice(in_current_script(dialog_text::ALREADY_OPEN), ALREADY_OPEN_EXIT);
}

}  // namespace vesmire
