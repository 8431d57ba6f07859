#include "probe/kept_app.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vesmire::platform {

namespace {

// Never destroyed: a static destructor would tear the application down after
// the libraries it uses, with its pages still loaded.
std::vector<App*>& kept() {
  static auto* apps = new std::vector<App*>;
  return *apps;
}

class EndKeptApps : public testing::Environment {
 public:
  void TearDown() override {
    for (App* app : kept()) app->handle().core().shut_down();
  }
};

// Before main, as the test framework asks of its environments.
const testing::Environment* const end_kept_apps = testing::AddGlobalTestEnvironment(new EndKeptApps);

}  // namespace

App& keep_until_exit(App app) {
  kept().push_back(new App(std::move(app)));
  return *kept().back();
}

}  // namespace vesmire::platform
