/*
 * Shows dialogs through the engine, and for callers off the UI thread turns its callback into a
 * wait for the answer. Both ways of showing one fill in a notice's missing button label first.
 */
#include "platform/dialog.hpp"

#include <future>
#include <memory>

namespace vesmire::platform {

namespace {

void label_notice(const AppHandle& app, MessageDialog& dialog) {
  const bool notice = !dialog.decline_label;
  if (notice && !dialog.accept_label)
    if (const auto* button = app.try_state<NoticeButton>(); button && button->label) dialog.accept_label = button->label();
}

}  // namespace

bool show_message_blocking(const AppHandle& app, MessageDialog dialog) {
  // Shared because std::function needs a closure that can be copied, which a promise cannot.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  label_notice(app, dialog);
  std::shared_ptr<AppCore> core = app.shared_core();
  bool queued = app.run_on_main_thread([core, answer, dialog = std::move(dialog)]() mutable {
    core->engine->show_message(std::move(dialog), [answer](bool accepted) { answer->set_value(accepted); });
  });
  // Nobody would ever set the promise then, and get() would wait forever.
  if (!queued) return false;
  return answered.get();
}

void show_message(const AppHandle& app, MessageDialog dialog) {
  label_notice(app, dialog);
  app.core().engine->show_message(std::move(dialog), [](bool) {});
}

Status restart(const AppHandle& app, const std::string& program) { return app.core().engine->restart(program); }

}  // namespace vesmire::platform
