#pragma once
// The display-free backend the tests drive the shell through: UI-thread work
// runs at once, as it does when a handler is called on the UI thread, and is
// counted; there is no display, so windows, menus and the opener fail as
// they do when none can be opened. Message dialogs are recorded and answered
// by `answer` (declined when it is not set); a restart is recorded and fails
// when `restart_failure` is set.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "assets/app_context.hpp"
#include "platform/app_handle.hpp"
#include "platform/dialog.hpp"
#include "platform/menu.hpp"
#include "platform/window.hpp"

const vesmire::FileTable& shell_fixture_files();

struct FakeEngine final : vesmire::platform::Engine {
  std::atomic<int> dispatched{0};
  std::atomic<bool> accepting{true};

  bool dispatch(std::function<void()> work) override {
    if (!accepting) return false;
    ++dispatched;
    work();
    return true;
  }
  vesmire::Result<vesmire::platform::Window> open_window(const vesmire::platform::AppHandle&,
                                                         vesmire::platform::WindowOptions) override {
    return vesmire::Error{"the application has no display"};
  }
  std::optional<vesmire::platform::Window> window(std::string_view) const override { return std::nullopt; }
  vesmire::Status set_menu(vesmire::platform::Menu) override { return vesmire::Error{"the application has no display"}; }
  bool has_menu() const override { return false; }
  void on_menu_event(vesmire::platform::MenuEventHandler) override {}
  bool open_url(const std::string&, std::function<void()>) override { return false; }

  std::mutex mutex;
  std::vector<vesmire::platform::MessageDialog> dialogs;
  std::function<bool(const vesmire::platform::MessageDialog&)> answer;
  std::vector<std::string> restarts;
  std::optional<vesmire::Error> restart_failure;  // what a failed restart says

  void show_message(vesmire::platform::MessageDialog dialog, std::function<void(bool)> done) override {
    bool accepted = answer ? answer(dialog) : false;
    {
      std::lock_guard lock(mutex);
      dialogs.push_back(std::move(dialog));
    }
    done(accepted);
  }
  std::vector<std::vector<std::string>> languages;  // each list set, in order
  void set_languages(std::vector<std::string> list) override {
    std::lock_guard lock(mutex);
    languages.push_back(std::move(list));
  }
  vesmire::Status restart(const std::string& program) override {
    std::lock_guard lock(mutex);
    restarts.push_back(program);
    return restart_failure;
  }
};

// An application on the fake backend with `context`, by default the fixture's.
inline vesmire::platform::AppHandle fake_app_handle(std::shared_ptr<FakeEngine> engine,
                                                    vesmire::AppContext context, unsigned workers = 8) {
  return vesmire::platform::AppHandle(
      std::make_shared<vesmire::platform::AppCore>(std::move(context), std::move(engine), workers));
}

struct FakeApp {
  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  vesmire::platform::AppHandle handle =
      fake_app_handle(engine, std::get<vesmire::AppContext>(vesmire::build_app_context(shell_fixture_files())));
};
