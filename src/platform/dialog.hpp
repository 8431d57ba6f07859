#pragma once
// Message dialogs of the program: built and shown on the UI thread, over the
// program's window when it has one, which goes on working meanwhile.
#include <functional>
#include <optional>
#include <string>

#include "platform/app_handle.hpp"

namespace vesmire::platform {

struct MessageDialog {
  std::string title;
  std::string text;
  // A question has both. A notice has at most `accept_label`, its one button's
  // label; without it the notice gets NoticeButton's label, or the toolkit's.
  std::optional<std::string> accept_label, decline_label;
  // Set apart below the text, for the user to select and copy (an address).
  std::optional<std::string> copyable = std::nullopt;
  // The label of a check box that, ticked, stops the page's further dialogs
  // until it is left (a page's dialog only).
  std::optional<std::string> stop_offer = std::nullopt;
  // A text field below the text, holding this at first (a page's prompt).
  std::optional<std::string> entry = std::nullopt;
};

// Put in the state store by set-up: the label of a notice's one button when
// the notice names none, asked for each time such a notice is shown.
struct NoticeButton {
  std::function<std::string()> label;
};

// Shows the dialog and waits until it is closed: true only when the accepting
// button was chosen. Never on the UI thread. False at once when the event
// loop no longer takes work.
bool show_message_blocking(const AppHandle& app, MessageDialog dialog);

// Shows the dialog and returns at once. UI thread only.
void show_message(const AppHandle& app, MessageDialog dialog);

// Replaces the process with `program` (no arguments, the same environment);
// returns only when that could not be done, with why.
Status restart(const AppHandle& app, const std::string& program);

}  // namespace vesmire::platform
