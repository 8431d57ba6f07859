#include "main/page_script.hpp"

#include "base/script_flag.hpp"
#include "main/app_menu.hpp"
#include "platform/folder_lock.hpp"
#include "platform/window.hpp"

namespace vesmire {

std::vector<std::string> webview_languages() { return {TRADITIONAL.load() ? "zh-TW" : "zh-CN"}; }

void apply_page_script_languages(const platform::AppHandle& app) {
  platform::set_webview_languages(app, webview_languages());
}

void follow_page_script(const platform::AppHandle& app) {
  rebuild_app_menu(app);
  apply_page_script_languages(app);
  // The data folder's disk may stop answering: the note waits apart.
  app.spawn_long([] { platform::note_script_in_held_folders(TRADITIONAL); });
}

}  // namespace vesmire
