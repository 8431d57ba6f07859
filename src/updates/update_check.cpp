/*
 * Takes the user through an update: check, question, download, second question, install, restart.
 * start_update_check() claims the shared running flag and hands a task to a thread of its own;
 * check_for_updates() works through the steps there and gives the flag back when it ends. Errors
 * from the check itself are shown only for a manual task, while those after the user has agreed to
 * download are shown in both cases.
 */
#include "updates/update_check.hpp"

#include "platform/dialog.hpp"
#include "updates/updater.hpp"

namespace vesmire {

namespace {

using namespace update_text;

// Every way out of a task, an exception among them, lets the next check run;
// all but a failed restart, after which the new version waits for the next
// start and a further check would only install it again.
struct RunningFlagRelease {
  bool keep = false;
  ~RunningFlagRelease() {
    if (!keep) UPDATE_CHECK_RUNNING.exchange(0);
  }
};

bool ask(const platform::AppHandle& app, const std::string& text, const ScriptText& accept) {
  platform::MessageDialog dialog{in_current_script(TITLE), text, {}, {}};
  dialog.accept_label = in_current_script(accept);
  dialog.decline_label = in_current_script(LATER);
  return platform::show_message_blocking(app, std::move(dialog));
}

std::string with_error(const ScriptText& first_line, const Error& error) {
  return in_current_script(first_line) + "\n" + error.message;
}

updates::UpdaterSettings settings_of(const platform::AppHandle& app) {
  // Settings in the state store, such as run-time overrides, win over those of the configuration.
  if (auto* settings = app.try_state<updates::UpdaterSettings>()) return *settings;
  return updates::settings_from(app.context());
}

}  // namespace

std::string found_message(std::string_view version, std::string_view current) {
  return in_current_script(FOUND) + " " + std::string(version) + "（" + in_current_script(CURRENT) + " " +
         std::string(current) + "）。\n" + in_current_script(IN_BACKGROUND);
}

void show_update_notice(const platform::AppHandle& app, const std::string& text) {
  (void)platform::show_message_blocking(app, {in_current_script(TITLE), text, {}, {}});
}

void start_update_check(const platform::AppHandle& app, bool manual) {
  // The flag is claimed before the thread starts, so two quick calls cannot both spawn a task. A
  // manual request made during an automatic check is dropped without a notice.
  if (UPDATE_CHECK_RUNNING.exchange(1) == 1) return;
  // A thread of its own: the task waits on dialogs for as long as the user likes.
  app.spawn_long([task = UpdateTask{app, manual}]() mutable { check_for_updates(std::move(task)); });
}

void check_for_updates(UpdateTask task) {
  // Declared first and so destroyed last: the flag stays taken while a dialog or closing notice is
  // still open.
  RunningFlagRelease release;
  const platform::AppHandle& app = task.app;

  auto made = updates::Updater::make(settings_of(app));
  if (auto* error = error_of(made)) {
    if (task.manual) show_update_notice(app, with_error(CHECK_FAILED, *error));
    return;
  }
  const updates::Updater& updater = std::get<updates::Updater>(made);

  auto checked = updater.check();
  if (auto* error = error_of(checked)) {
    if (task.manual) show_update_notice(app, with_error(CHECK_FAILED, *error));
    return;
  }
  const auto& found = std::get<std::optional<updates::Update>>(checked);
  if (!found) {
    if (task.manual) show_update_notice(app, in_current_script(UP_TO_DATE));
    return;
  }

  // Declining ends the task with nothing stored, so a later check asks again.
  if (!ask(app, found_message(found->version, found->current_version), DOWNLOAD)) return;

  auto downloaded = updater.download(*found);
  if (auto* error = error_of(downloaded)) {
    show_update_notice(app, with_error(DOWNLOAD_FAILED, *error));
    return;
  }
  auto& package = std::get<std::vector<std::uint8_t>>(downloaded);

  if (!ask(app, in_current_script(DOWNLOADED), INSTALL)) return;

  auto installed = updater.install(*found, package);
  if (auto* error = error_of(installed)) {
    show_update_notice(app, with_error(INSTALL_FAILED, *error));
    return;
  }
  // An error returned here means the old program is still running although its file has been
  // replaced.
  if (auto error = platform::restart(app, std::get<std::string>(installed))) {
    // Set before the notice, so that even an exception while showing it leaves the flag taken.
    release.keep = true;
    show_update_notice(app, with_error(RESTART_FAILED, *error));
  }
}

}  // namespace vesmire
