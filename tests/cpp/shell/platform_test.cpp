// The display-free parts of the application framework and start-up.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "fake_app.hpp"
#include "main/context_thread.hpp"
#include "main/main_window.hpp"
#include "main/navigation_policy.hpp"
#include "main/sign_in_return.hpp"
#include "platform/application.hpp"
#include "platform/menu.hpp"
#include "platform/window.hpp"
#include "url/app_origin.hpp"
#include "platform/scheme.hpp"
#include "platform/state_store.hpp"
#include "platform/task_runtime.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

// The sink counts an answer when the optional holds a response and a drop when it is empty, which
// is how a responder destroyed unanswered reports itself.
TEST(Responder, AnswersOnceAndADroppedOneEndsTheRequest) {
  int replies = 0, drops = 0;
  auto sink = [&](std::optional<SchemeResponse> reply) { reply ? ++replies : ++drops; };
  {
    Responder responder(sink);
    responder.respond(SchemeResponse{});
    // The second answer must be swallowed: the sink has already run once, and the destructor at
    // the end of this block must not add a drop either.
    responder.respond(SchemeResponse{});
  }
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(drops, 0);
  {
    Responder first(sink);
    // Moving hands over the duty to report, so two objects are destroyed here but only `moved`
    // counts a drop.
    Responder moved = std::move(first);
  }
  EXPECT_EQ(drops, 1);
  {
    Responder target(sink);
    target = Responder(sink);  // the replaced one is dropped
  }
  // One drop came from the block before; the assignment adds one for the responder it replaces,
  // and the end of the scope one for the responder moved in. The emptied temporary adds none,
  // hence 3.
  EXPECT_EQ(drops, 3);
  EXPECT_EQ(replies, 1);
}

TEST(TaskRuntime, AFailingTaskStillEndsItsRequest) {
  TaskRuntime runtime(2);
  std::promise<bool> dropped;
  auto responder =
      std::make_shared<Responder>([&](std::optional<SchemeResponse> reply) { dropped.set_value(!reply.has_value()); });
  // The task holds the only reference and fails before answering.
  runtime.spawn([held = std::move(responder)] { throw std::runtime_error("task failed"); });
  // The sink fulfils the promise with true only for an empty reply, so a ready future holding true
  // means the request ended as dropped, not answered.
  auto result = dropped.get_future();
  ASSERT_EQ(result.wait_for(60s), std::future_status::ready);
  EXPECT_TRUE(result.get());
  // The worker survived the exception.
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(60s), std::future_status::ready);
}

// With a pool of one worker, a single long task run on it would block the short task until
// `release` is set, and the wait below would time out.
TEST(TaskRuntime, LongTasksNeverHoldThePoolWorkers) {
  TaskRuntime runtime(1);
  std::promise<void> release;
  // A shared future can be copied, so each of the three tasks waits on its own copy of the same
  // signal.
  auto released = release.get_future().share();
  for (int i = 0; i < 3; ++i) runtime.spawn_long([released] { released.wait(); });
  std::promise<void> short_done;
  runtime.spawn([&] { short_done.set_value(); });
  EXPECT_EQ(short_done.get_future().wait_for(60s), std::future_status::ready);
  release.set_value();
}

TEST(StateStore, HoldsOneValuePerType) {
  StateStore store;
  EXPECT_EQ(store.try_get<int>(), nullptr);
  EXPECT_TRUE(store.manage(7));
  // A second value of a type already held is refused and the first one stays, so the lookup below
  // still finds 7.
  EXPECT_FALSE(store.manage(8));
  EXPECT_TRUE(store.manage(std::string("text")));
  ASSERT_NE(store.try_get<int>(), nullptr);
  EXPECT_EQ(*store.try_get<int>(), 7);
  EXPECT_EQ(*store.try_get<std::string>(), "text");
}

TEST(HttpsForm, OnlyTheServiceHostMapsOntoTheAppOrigin) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://vesmire.app/bazi.html?d=1#top", "vesmire://app/bazi.html?d=1#top"},
      {"https://vesmire.app", "vesmire://app/"},
      {"https://vesmire.app?auth=ok", "vesmire://app/?auth=ok"},
      {"https://vesmire.app#x", "vesmire://app/#x"},
      // Any port and any user information: the window never loads the service.
      {"https://vesmire.app:8443/x?y", "vesmire://app/x?y"},
      {"https://user@vesmire.app/", "vesmire://app/"},
      {"HTTPS://VESMIRE.APP/Case%2F", "vesmire://app/Case%2F"},
      {"https://www.vesmire.app/", std::nullopt},
      {"https://vesmire.apps/", std::nullopt},
      {"https://evilvesmire.app/", std::nullopt},
      {"https://vesmire.app@example.com/", std::nullopt},
      {"https://vesmire.app./", std::nullopt},
      {"https://vesmire.app:99999/", std::nullopt},
      {"http://vesmire.app/", std::nullopt},
      {"vesmire://app/", std::nullopt},
  };
  for (const auto& [url, mapped] : cases) EXPECT_EQ(app_origin_form(url, "vesmire", "app"), mapped) << url;
}

namespace {
std::size_t current_stack_size() {
  pthread_attr_t attr;
  // Reads the attributes of the running thread, not the defaults for new ones; the filled object
  // has to be destroyed afterwards.
  pthread_getattr_np(pthread_self(), &attr);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}
}  // namespace

TEST(ContextThread, HasAnEightMebibyteStackWhateverTheDefault) {
  // A small default, so that a thread started without its own size shows up.
  pthread_attr_t small;
  pthread_attr_init(&small);
  pthread_attr_setstacksize(&small, 256 * 1024);
  // This default is process-wide and applies to threads created without attributes of their own.
  pthread_setattr_default_np(&small);
  pthread_attr_destroy(&small);

  std::size_t seen = 0;
  // Linux limits a thread name to 16 bytes, the closing null included.
  char name[16] = {};
  Status error = run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] {
    seen = current_stack_size();
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  EXPECT_FALSE(error);
  EXPECT_EQ(seen, 8u * 1024 * 1024);
  EXPECT_STREQ(name, CONTEXT_THREAD_NAME);
}

TEST(ContextThread, AFailureEndsOnlyTheThread) {
  bool reached = false;
  Status error = run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] {
    reached = true;
    throw std::runtime_error("bad configuration");
  });
  // The status stays empty although the body threw, so a failure inside the body is not reported
  // through it.
  EXPECT_FALSE(error);
  // The caller waited for the body, which ran up to its failure; the process
  // is still here to say so.
  EXPECT_TRUE(reached);
}

TEST(NoDisplay, WindowMenuAndOpenerCallsFailCleanly) {
  FakeApp app;
  EXPECT_FALSE(get_window(app.handle, "main"));
  EXPECT_FALSE(open_url(app.handle, "https://example.com/"));
  Result<Window> built = WebviewWindowBuilder(app.handle, "main", "vesmire://app/").build();
  // Stops the test here if a window was built, since the next line reads the error's message.
  ASSERT_TRUE(error_of(built));
  EXPECT_EQ(error_of(built)->message, "the application has no display");
  // A status that tests true carries an error: setting the menu fails, and the next line checks
  // that no menu is recorded.
  EXPECT_TRUE(set_app_menu(app.handle, Menu{}));
  EXPECT_FALSE(has_app_menu(app.handle));
  // The main window's own helpers go through the same calls.
  EXPECT_TRUE(open_main_window(app.handle));
  // Gives no result to check; the call only has to return without a window to reload.
  reload_main_with_auth(app.handle, "ok");
  EXPECT_FALSE(navigation_policy(app.handle, "https://vesmire.app/x"));
}
