#pragma once
// Test support: the message dialog on screen, read and answered as a click would.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmire::platform {

struct ShownDialog {
  std::string title, text;
  std::vector<std::string> buttons;  // in the order they sit
  std::string detail;                // the text set apart below, if any
  bool detail_selectable = false;
  std::optional<std::string> check;  // the check box's label, if it has one
  bool modal = false;
  std::string parent;                // the title of the window it belongs to, empty for none
};

// The message dialog that is shown now, if any.
std::optional<ShownDialog> shown_message_dialog();

// Clicks the shown dialog's button with this label; false when there is none.
bool click_dialog_button(std::string_view label);

// Ticks the shown dialog's check box; false when there is none.
bool tick_dialog_check();

// Saves a picture of the shown dialog as PNG once GTK has drawn it; false
// when that failed.
bool save_dialog_picture(const std::string& png_path);

}  // namespace vesmire::platform
