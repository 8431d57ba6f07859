/*
 * Fills in the title, text and button labels of the dialogs the platform shows. page_dialog
 * answers what a page asks for, and the other functions serve the shell's own notices. Labels are
 * picked when a dialog is built, so one already built keeps its script after a switch.
 */
#include "main/shell_dialogs.hpp"

#include "main/main_window.hpp"

namespace vesmire {

platform::MessageDialog page_dialog(const platform::PageDialog& asked) {
  using namespace dialog_text;
  using Kind = platform::PageDialog::Kind;
  // Starts as an alert with a single button; each case below changes only what differs.
  platform::MessageDialog dialog{std::string(MAIN_WINDOW_TITLE), asked.message, in_current_script(OK), std::nullopt};
  switch (asked.kind) {
    case Kind::Alert: break;
    case Kind::Confirm: dialog.decline_label = in_current_script(CANCEL); break;
    case Kind::Prompt:
      dialog.decline_label = in_current_script(CANCEL);
      dialog.entry = asked.default_text;
      break;
    case Kind::Print:
      dialog.accept_label = in_current_script(PRINT);
      dialog.decline_label = in_current_script(CANCEL);
      break;
    case Kind::Notice:
      // Replaces the whole dialog, title included; without a notice the alert form stays.
      if (asked.notice) dialog = *asked.notice;
      break;
    case Kind::BeforeUnload:
      dialog.text = in_current_script(LEAVE_QUESTION);
      dialog.accept_label = in_current_script(LEAVE);
      dialog.decline_label = in_current_script(STAY);
      break;
  }
  // With the limit at 3, a page's fourth dialog (earlier is 3) is the first to carry the offer.
  if (asked.earlier >= DIALOGS_BEFORE_STOP_OFFER) dialog.stop_offer = in_current_script(STOP_DIALOGS);
  return dialog;
}

std::string notice_button_label() { return in_current_script(dialog_text::OK); }

platform::MessageDialog shell_notice(const std::string& text) {
  return {std::string(MAIN_WINDOW_TITLE), text, in_current_script(dialog_text::OK), std::nullopt};
}

platform::MessageDialog page_ended_notice(bool reloaded) {
  return shell_notice(in_current_script(reloaded ? dialog_text::PAGE_RELOADED : dialog_text::PAGE_ENDED_AGAIN));
}

platform::MessageDialog browser_failed_notice(const std::string& address) {
  return {std::string(MAIN_WINDOW_TITLE), in_current_script(dialog_text::BROWSER_FAILED),
          in_current_script(dialog_text::OK), std::nullopt, address};
}

}  // namespace vesmire
