/*
 * Joins the platform's download handling to the page: it supplies the chooser's texts and turns
 * each outcome into a script that the window runs to fire an event on the document.
 */
#include "main/downloads.hpp"

#include <nlohmann/json.hpp>

#include "base/system_failure.hpp"

namespace vesmire {

platform::SaveChooserTexts save_chooser_texts() {
  using namespace download_text;
  return {in_current_script(TITLE), in_current_script(SAVE), in_current_script(CANCEL)};
}

std::string download_event_script(const platform::DownloadOutcome& outcome) {
  using Kind = platform::DownloadOutcome::Kind;
  nlohmann::json detail;
  switch (outcome.kind) {
    case Kind::Saved: detail = {{"state", "saved"}, {"path", outcome.path}}; break;
    case Kind::Cancelled: detail = {{"state", "cancelled"}}; break;
    case Kind::Failed:
      detail = {{"state", "failed"}, {"error", system_failure_text(outcome.error_number, outcome.error)}};
      break;
  }
  // A path or a system message need not be valid UTF-8: replaced, never refused.
  std::string json = detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The name and the detail both go in as JSON, so a quote or line feed in a path is escaped and
  // stays inside its string.
  return "document.dispatchEvent(new CustomEvent(" + nlohmann::json(std::string(DOWNLOAD_EVENT)).dump() +
         ", { detail: " + json + " }))";
}

platform::DownloadHandler page_downloads() {
  // save_chooser_texts is handed over uncalled, so its texts are not fixed in the script that is
  // current at set-up.
  return {save_chooser_texts, [](platform::Window& window, const platform::DownloadOutcome& outcome) {
            window.eval(download_event_script(outcome));
          }};
}

}  // namespace vesmire
