// The display-free parts of the application framework and start-up.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "main/context_thread.hpp"
#include "platform/https_form.hpp"
#include "platform/scheme.hpp"
#include "platform/state_store.hpp"
#include "platform/task_runtime.hpp"
#include "proxy/utf8.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

TEST(Responder, AnswersOnceAndADroppedOneEndsTheRequest) {
  int replies = 0, drops = 0;
  auto sink = [&](std::optional<SchemeResponse> reply) { reply ? ++replies : ++drops; };
  {
    Responder responder(sink);
    responder.respond(SchemeResponse{});
    responder.respond(SchemeResponse{});
  }
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(drops, 0);
  {
    Responder first(sink);
    Responder moved = std::move(first);
  }
  EXPECT_EQ(drops, 1);
  {
    Responder target(sink);
    target = Responder(sink);  // the replaced one is dropped
  }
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
  auto result = dropped.get_future();
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(result.get());
  // The worker survived the exception.
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

TEST(TaskRuntime, LongTasksNeverHoldThePoolWorkers) {
  TaskRuntime runtime(1);
  std::promise<void> release;
  auto released = release.get_future().share();
  for (int i = 0; i < 3; ++i) runtime.spawn_long([released] { released.wait(); });
  std::promise<void> short_done;
  runtime.spawn([&] { short_done.set_value(); });
  EXPECT_EQ(short_done.get_future().wait_for(10s), std::future_status::ready);
  release.set_value();
}

TEST(StateStore, HoldsOneValuePerType) {
  StateStore store;
  EXPECT_EQ(store.try_get<int>(), nullptr);
  EXPECT_TRUE(store.manage(7));
  EXPECT_FALSE(store.manage(8));
  EXPECT_TRUE(store.manage(std::string("text")));
  ASSERT_NE(store.try_get<int>(), nullptr);
  EXPECT_EQ(*store.try_get<int>(), 7);
  EXPECT_EQ(*store.try_get<std::string>(), "text");
}

TEST(HttpsForm, OnlyExactlyTheServiceHostMapsOntoTheAppOrigin) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://vesmire.app/bazi.html?d=1#top", "vesmire://app/bazi.html?d=1#top"},
      {"https://vesmire.app", "vesmire://app/"},
      {"https://vesmire.app?auth=ok", "vesmire://app/?auth=ok"},
      {"https://vesmire.app#x", "vesmire://app/#x"},
      {"https://vesmire.app:8443/", std::nullopt},
      {"https://www.vesmire.app/", std::nullopt},
      {"https://vesmire.apps/", std::nullopt},
      {"https://evilvesmire.app/", std::nullopt},
      {"https://user@vesmire.app/", std::nullopt},
      {"http://vesmire.app/", std::nullopt},
      {"vesmire://app/", std::nullopt},
  };
  for (const auto& [url, mapped] : cases) EXPECT_EQ(app_origin_form(url, "vesmire", "app"), mapped) << url;
}

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"找不到这个页面", true},
      {"\xc2\x80", true},
      {"\xf0\x9f\x80\x84", true},
      {"\xf4\x8f\xbf\xbf", true},
      {"\xc0\x80", false},          // overlong
      {"\xe0\x80\x80", false},      // overlong
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xe6\x89", false},          // cut short
      {"\x80", false},              // lone continuation
      {"\xe6\x89\x41", false},
      {"\xff", false},
  };
  for (const auto& [text, valid] : cases) {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_EQ(is_valid_utf8(bytes), valid) << testing::PrintToString(text);
  }
}

namespace {
std::size_t current_stack_size() {
  pthread_attr_t attr;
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
  pthread_setattr_default_np(&small);
  pthread_attr_destroy(&small);

  std::size_t seen = 0;
  char name[16] = {};
  int error = run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] {
    seen = current_stack_size();
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  EXPECT_EQ(error, 0);
  EXPECT_EQ(seen, 8u * 1024 * 1024);
  EXPECT_STREQ(name, CONTEXT_THREAD_NAME);
}

TEST(ContextThread, AFailureLeavesNoResult) {
  std::optional<int> slot;
  int error = run_on_thread_with_stack(CONTEXT_STACK_SIZE, CONTEXT_THREAD_NAME, [&] {
    throw std::runtime_error("bad configuration");
    slot = 1;
  });
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(slot);
}
