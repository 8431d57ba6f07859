#pragma once
// What follows the page's script besides the texts read on demand: the menu,
// rebuilt whole, and the languages the webviews prefer.
#include <string>
#include <vector>

#include "platform/app_handle.hpp"

namespace vesmire {

// zh-CN for Simplified, zh-TW for Traditional, as TRADITIONAL says now.
std::vector<std::string> webview_languages();

// Sets the webviews' languages from TRADITIONAL; set-up runs it before the
// window opens. UI thread.
void apply_page_script_languages(const platform::AppHandle& app);

// After the page's script changed: the menu anew, the webviews' languages, and
// the note for a later start. UI thread.
void follow_page_script(const platform::AppHandle& app);

}  // namespace vesmire
