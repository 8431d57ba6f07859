#pragma once
// Message dialogs for tasks: built and shown on the UI thread while the
// calling task waits for the answer. No parent window is set.
#include <optional>
#include <string>

#include "platform/app_handle.hpp"

namespace vesmire::platform {

struct MessageDialog {
  std::string title;
  std::string text;
  // A question has both; a notice has neither and gets the default button.
  std::optional<std::string> accept_label, decline_label;
};

// Shows the dialog and waits until it is closed: true only when the accepting
// button was chosen. Never on the UI thread. False at once when the event
// loop no longer takes work.
bool show_message_blocking(const AppHandle& app, MessageDialog dialog);

// Replaces the process with `program` (no arguments, the same environment);
// returns only when that could not be done, with why.
Status restart(const AppHandle& app, const std::string& program);

}  // namespace vesmire::platform
