#pragma once
// An application handle without a display: UI-thread work runs at once, as it
// does when the handler is called on the UI thread, and is counted.
#include <atomic>
#include <memory>

#include "assets/app_context.hpp"
#include "platform/app_handle.hpp"

const vesmire::FileTable& shell_fixture_files();

struct FakeApp {
  std::shared_ptr<std::atomic<int>> dispatched = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> accepting = std::make_shared<std::atomic<bool>>(true);
  vesmire::platform::AppHandle handle{std::make_shared<vesmire::platform::AppCore>(
      std::get<vesmire::AppContext>(vesmire::build_app_context(shell_fixture_files())), [d = dispatched, a = accepting](std::function<void()> work) {
        if (!*a) return false;
        ++*d;
        work();
        return true;
      })};
};
