// Saved-record sync in a real window with the built-in pages, through the
// program's forwarding (15 s for a whole request) over a slow line: a throttled
// mobile line of 16 kB/s both ways that, as real lines do, still delivers a
// request's body after the forwarding gave up on it. Forty six-line cases of
// some 9 kB each, far more than one exchange can carry up and back within the
// forwarding's limit, all reach the account. The run of the shell is a child
// process of this test, with a home of its own. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "../scratch_home.hpp"
#include "fake_service.hpp"
#include "phase_child.hpp"
#include "probe/probe.hpp"
#include "shell_window.hpp"
#include "slow_line.hpp"
#include "sync_window.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace sync_window;
using namespace std::chrono_literals;

namespace {

constexpr const char* STORE = "liuyao.records.v1";
constexpr int CASES = 40;
constexpr double LINE_RATE = 16000;  // bytes per second, each way

// The cases as the six-line page saves them, each with a note of 3,000
// characters (9 kB as sent).
nlohmann::json cases() {
  nlohmann::json out = nlohmann::json::array();
  std::string note;
  for (int i = 0; i < 3000; ++i) note += "爻";
  for (int i = 0; i < CASES; ++i)
    out.push_back({{"id", "case" + std::to_string(i)}, {"time", "2026-10-29T15:20"}, {"values", {7, 8, 9, 6, 6, 7}},
                   {"question", "卦" + std::to_string(i)}, {"note", note}, {"use", "妻财"}, {"method", "铜钱摇卦"}});
  return out;
}

// How many of `sent` the service holds as they were sent.
int held_as_sent(const nlohmann::json& state, const nlohmann::json& sent) {
  int same = 0;
  for (const auto& r : state.value("records", nlohmann::json::array())) {
    if (r["store"] != STORE || r["deleted"] == true) continue;
    auto data = nlohmann::json::parse(r["data"].get<std::string>());
    for (const auto& s : sent)
      if (s["id"] == r["id"] && s == data) ++same;
  }
  return same;
}

// Page script: from now on, a note of each sync exchange of the page as it is
// answered (when it started, in ms since the page loaded; bytes up; records
// pushed; status; bytes down; how long it took).
const char* NOTING_EXCHANGES =
    "const fetch = window.fetch; window.exchanges = [];"
    "window.fetch = async (input, init) => {"
    " if (!String(input?.url ?? input).includes('api/records/sync')) return fetch(input, init);"
    " const body = String(init?.body ?? ''); const at = performance.now();"
    " const note = { at: Math.round(at), up: new TextEncoder().encode(body).length,"
    "  pushed: (() => { try { return JSON.parse(body).changes?.length ?? 0; } catch { return -1; } })() };"
    " window.exchanges.push(note);"
    " try { const res = await fetch(input, init); note.status = res.status;"
    "  note.ms = Math.round(performance.now() - at);"
    "  res.clone().arrayBuffer().then((b) => { note.down = b.byteLength; }, () => {}); return res; }"
    " catch (error) { note.status = String(error); note.ms = Math.round(performance.now() - at); throw error; } };"
    "return 1";

}  // namespace

// The run of the shell; it only runs as a child of the test below.
TEST(SlowLineWindowPhase, FortyLargeCases) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside SlowLineWindow.FortyLargeCasesReachTheAccount";
  fake::SlowLine line(std::atoi(std::getenv(PORT)), LINE_RATE, LINE_RATE);
  // The program reaches the service over the line, with its own limit for a whole request.
  std::string remote = "https://" + std::string(config::service_host) + ":" + std::to_string(line.port());
  setenv("VESMIRE_REMOTE", remote.c_str(), 1);
  ClientSettings client = client_settings("", line.port());
  client.total_timeout = ClientSettings{}.total_timeout;
  std::string failure;
  auto window = shell_window::open(AppBuilder{}, client, "/liuyao.html", failure);
  ASSERT_TRUE(window) << failure;
  auto account = sign_in(*window, "/liuyao.html", "slow@example.com", "password 1");
  ASSERT_TRUE(account);

  const nlohmann::json sent = cases();
  ASSERT_EQ(shell_window::page(*window, NOTING_EXCHANGES), "1");
  ASSERT_EQ(shell_window::page(*window, saving(STORE, sent.dump())), "1");

  // A hang detector only: the line needs some 45 s to carry the cases up and back.
  auto start = std::chrono::steady_clock::now();
  auto end = start + 10min;
  int arrived = -1;
  bool agreed = false;
  while (!agreed && std::chrono::steady_clock::now() < end) {
    auto held = dump(*account);
    int now_held = held_as_sent(held, sent);
    if (now_held != arrived) {
      arrived = now_held;
      auto after = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
      std::cout << "after " << after.count() << " s: " << arrived << " of " << CASES << " cases on the service"
                << std::endl;
    }
    agreed = arrived == CASES && agrees(*window, STORE, held.value("version", -1));
    if (!agreed) pump_until([] { return false; }, 1s);
  }
  std::string exchanges = shell_window::page(*window, "return window.exchanges");
  std::cout << "exchanges: " << exchanges << std::endl;
  EXPECT_EQ(arrived, CASES) << "the cases on the service";
  EXPECT_TRUE(agreed) << "the device and the account did not come to agree";
  auto stored =
      nlohmann::json::parse(shell_window::page(*window, "return localStorage.getItem('" + std::string(STORE) + "')"));
  EXPECT_EQ(nlohmann::json::parse(stored.get<std::string>()), sent) << "the device's cases";
}

TEST(SlowLineWindow, FortyLargeCasesReachTheAccount) {
  fake::Service service;
  auto home = fresh_folder("slow-line-window");
  EXPECT_EQ(fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home,
                                                  "SlowLineWindowPhase.FortyLargeCases")),
            "exit 0");
  remove_home(home);
}
