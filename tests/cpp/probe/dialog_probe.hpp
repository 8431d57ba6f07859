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
  std::optional<std::string> entry;  // what its text field holds, if it has one
  bool modal = false;
  std::string parent;                // the title of the window it belongs to, empty for none
};

// The message dialog that is shown now, if any.
std::optional<ShownDialog> shown_message_dialog();

// The print dialog that is shown now, if any: its title, the buttons that
// answer it, its stop offer, whether it is modal and its window.
std::optional<ShownDialog> shown_print_dialog();

// Clicks the shown dialog's button with this label (a message dialog's, else
// a print dialog's); false when there is none.
bool click_dialog_button(std::string_view label);

// Ticks the shown dialog's stop offer; false when there is none.
bool tick_dialog_check();

// Chooses, in the shown print dialog, to print to the PDF file `path` (on
// `paper`, a GTK paper name such as "iso_a4", when given), and waits until it
// can print; false when there is no print dialog or it never can.
bool choose_print_to_file(const std::string& path, const char* paper = nullptr);

// Types `text` into the shown message dialog's text field in place of what
// it holds; false when there is none.
bool type_dialog_entry(const std::string& text);

// True once the shown message dialog is laid out on its monitor whole, with
// its button of this label inside the monitor's bounds.
bool dialog_fits_screen(std::string_view button);

// Saves a picture of the shown dialog (a message dialog, else a print
// dialog) as PNG once GTK has drawn it; false when that failed.
bool save_dialog_picture(const std::string& png_path);

}  // namespace vesmire::platform
