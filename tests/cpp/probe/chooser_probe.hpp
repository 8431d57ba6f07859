#pragma once
// Test support: GTK's file chooser on screen, read and answered as a person
// would, and the toolkit's critical messages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmire::platform {

struct ShownChooser {
  std::string title, name;
  std::string folder;  // empty until the chooser has read it, a moment after it shows
  std::vector<std::string> buttons;  // in the order they sit
};

// The file chooser that is shown now, if any.
std::optional<ShownChooser> shown_file_chooser();

// Types a file name into the shown chooser; false when there is none.
bool type_chooser_name(const std::string& name);

// Clicks the shown chooser's button with this label; false when there is none.
bool click_chooser_button(std::string_view label);

// Saves a picture of the shown chooser as PNG once GTK has drawn it; false
// when that failed.
bool save_chooser_picture(const std::string& png_path);

// Reads the user's special folders (Downloads among them) again, after a
// test changed XDG_CONFIG_HOME or the file there.
void reload_user_folders();

// From now on, every critical message of any library in this process is
// kept (and still printed).
void record_criticals();
std::vector<std::string> recorded_criticals();

}  // namespace vesmire::platform
