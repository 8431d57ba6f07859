// Saved-record sync in a real window with the built-in pages, through the
// program's forwarding to the fake service: a chart renamed here while the
// program cannot reach the service, and renamed on another device meanwhile,
// keeps both names once the line is back, in the account and on the device.
// The run of the shell is a child process of this test, with a home of its
// own. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../scratch_home.hpp"
#include "fake_service.hpp"
#include "shell_window.hpp"
#include "sync_window.hpp"
#include "phase_child.hpp"
#include "probe/probe.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

using namespace sync_window;

constexpr const char* STORE = "bazi.charts.v1";
constexpr const char* EMAIL = "lan@example.com";
constexpr const char* PASSWORD = "password 1";

// The live charts of the account as [[id, name], …], sorted.
nlohmann::json charts_in(const nlohmann::json& state) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& r : state.value("records", nlohmann::json::array())) {
    if (r["store"] != STORE || r["deleted"] == true) continue;
    auto data = nlohmann::json::parse(r["data"].get<std::string>());
    out.emplace_back(r["id"], data["name"]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One run of the shell as the program sets it up, with the test certificate
// trusted and the service host sent to loopback; its main window shows `path`.
std::optional<Window> open_shell(const std::string& path, std::string& failure) {
  return shell_window::open(AppBuilder{}, client_settings(""), path, failure);
}

using shell_window::page;

// The Four Pillars page in the shell, signed in to a new account.
void open_signed_in(std::optional<Window>& window, std::string& account) {
  std::string failure;
  window = open_shell("/bazi.html", failure);
  ASSERT_TRUE(window) << failure;
  auto signed_in = sign_in(*window, "/bazi.html", EMAIL, PASSWORD);
  ASSERT_TRUE(signed_in);
  account = *signed_in;
}

// The version at which the service holds chart `id`; -1 where it holds none.
int version_of(const nlohmann::json& state, const std::string& id) {
  for (const auto& r : state.value("records", nlohmann::json::array()))
    if (r["store"] == STORE && r["id"] == id) return r["version"];
  return -1;
}

// Page script: true once the sync round under way has ended (it ends under
// the sync's lock: once this page has it, the page is done with the answer).
const char* ROUND_DONE = "const { SYNC_LOCK } = await import('/shared/account-sync.js');"
                         "return navigator.locks.request(SYNC_LOCK, () => true)";

// A chart as the Four Pillars page saves it.
std::string chart(const std::string& name) {
  return nlohmann::json{{"id", "c1"}, {"name", name}, {"sex", 1}, {"type", "birth"}, {"year", 1990}, {"month", 5},
                        {"day", 17}, {"hour", 8}, {"minute", 30}, {"tz", 480}}.dump();
}

// Page script: the device's charts as [[id, name], …], sorted.
const char* DEVICE_CHARTS = "return JSON.parse(localStorage.getItem('bazi.charts.v1') ?? '[]')"
                            ".map((r) => [r.id, r.name]).sort()";

// Waits until the device and the service agree (a hang detector of five minutes).
bool until_agreed(const Window& window, const std::string& account) {
  auto end = std::chrono::steady_clock::now() + 300s;
  while (std::chrono::steady_clock::now() < end) {
    if (agrees(window, STORE, dump(account).value("version", -1))) return true;
    pump_until([] { return false; }, 100ms);
  }
  return false;
}

}  // namespace

// The run of the shell; it only runs as a child of the test below.
TEST(SyncWindowPhase, RenamedOfflineAndElsewhere) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside SyncWindow.OfflineRenameMeetsARenameElsewhere";
  std::optional<Window> window;
  std::string account;
  open_signed_in(window, account);
  if (HasFatalFailure()) return;

  ASSERT_EQ(page(*window, saving(STORE, "[" + chart("原名") + "]")), "1");
  ASSERT_TRUE(until_agreed(*window, account)) << "the chart did not reach the account";
  ASSERT_EQ(charts_in(dump(account)).dump(), R"([["c1","原名"]])");

  // The program loses the service: it answers a forwarded request at once as for no connection.
  ASSERT_TRUE(post("/__cut", {{"agent", shell_user_agent()}}));
  EXPECT_EQ(page(*window, "const r = await fetch('api/me'); return [r.status, await r.text()]"),
            "[503,\"连不上服务器\"]");
  // The rename, and a record of the page's exchanges that carry changes, as they are answered.
  ASSERT_EQ(page(*window, "const fetch = window.fetch; window.exchanges = [];"
                          "window.fetch = async (input, init) => { const res = await fetch(input, init);"
                          " if (String(input?.url ?? input).includes('api/records/sync')"
                          " && /\"changes\":\\[\\{/.test(String(init?.body))) window.exchanges.push(res.status);"
                          " return res; };" +
                              saving(STORE, "[" + chart("本机改名") + "]")),
            "1");
  ASSERT_EQ(page(*window, waiting("window.exchanges.includes(503)")), "true") << "the rename was not sent";
  ASSERT_EQ(page(*window, ROUND_DONE), "true");

  // Meanwhile another device of the account renames the same chart.
  auto held = dump(account);
  const int base = version_of(held, "c1");
  ASSERT_TRUE(post("/api/records/sync",
                   {{"since", held["version"]},
                    {"changes", {{{"store", STORE}, {"id", "c1"}, {"base", base}, {"data", chart("他机改名")}}}}},
                   "sid=" + account));
  ASSERT_EQ(charts_in(dump(account)).dump(), R"([["c1","他机改名"]])");

  // The line comes back, and the page comes back into view.
  ASSERT_TRUE(post("/__cut", {{"agent", nullptr}}));
  ASSERT_EQ(page(*window, "document.dispatchEvent(new Event('visibilitychange')); return 1"), "1");
  ASSERT_TRUE(until_agreed(*window, account)) << "the device and the account did not come to agree";

  // Neither rename is lost: the other device's under the id, this one's as a copy beside it.
  const std::string both = R"([["c1","他机改名"],["c1~2","本机改名"]])";
  EXPECT_EQ(charts_in(dump(account)).dump(), both) << "in the account";
  EXPECT_EQ(page(*window, DEVICE_CHARTS), both) << "on the device";
}

// A chart saved while the program cannot reach the service: its push goes
// nowhere. Once the line is back, the service takes the next push of it and
// the answer is lost; another device then renames or deletes it (as
// ELSEWHERE says, "rename" or "delete"). The other device's change stands,
// with no copy and nothing brought back.
constexpr const char* ELSEWHERE = "SYNC_WINDOW_ELSEWHERE";

TEST(SyncWindowPhase, SavedOfflineThenAnswerLostThenChangedElsewhere) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside SyncWindow.ASavedOfflineChart…";
  const bool deleted = std::string(std::getenv(ELSEWHERE)) == "delete";
  std::optional<Window> window;
  std::string account;
  open_signed_in(window, account);
  if (HasFatalFailure()) return;
  // The account holds a chart from another device already, so that the device's copy has a version.
  ASSERT_TRUE(post("/api/records/sync",
                   {{"since", 0}, {"changes", {{{"store", STORE}, {"id", "c1"}, {"base", 0}, {"data", chart("早先的")}}}}},
                   "sid=" + account));
  ASSERT_EQ(page(*window, "document.dispatchEvent(new Event('visibilitychange')); return 1"), "1");
  ASSERT_TRUE(until_agreed(*window, account)) << "the device did not take the account's chart";

  // Offline, the chart is saved through the page as a user saves it; its push goes nowhere.
  ASSERT_TRUE(post("/__cut", {{"agent", shell_user_agent()}}));
  ASSERT_EQ(page(*window, "const fetch = window.fetch; window.exchanges = [];"
                          "window.fetch = async (input, init) => { try { const res = await fetch(input, init);"
                          " if (String(input?.url ?? input).includes('api/records/sync')"
                          " && /\"changes\":\\[\\{/.test(String(init?.body))) window.exchanges.push(res.status);"
                          " return res; } catch (e) { window.exchanges.push('broken'); throw e; } };"
                          "await new Promise((ok) => requestAnimationFrame(ok));"
                          "document.getElementById('newSavedChart').click();"
                          "document.querySelector('#savedName').value = '离线存的';"
                          "document.querySelector('#saveChart').click();"
                          "const told = document.querySelector('#savedMessage');"
                          "while (told.hidden || !told.textContent) await new Promise((ok) => setTimeout(ok, 20));"
                          "return told.textContent"),
            "\"命盘已保存。\"");
  ASSERT_EQ(page(*window, waiting("window.exchanges.length === 1")), "true") << "the push was not tried";
  const std::string made_here = "JSON.parse(localStorage.getItem('bazi.charts.v1')).find((r) => r.id !== 'c1')";
  const std::string id = page(*window, "return " + made_here + ".id");

  // The line is back: the service takes the next push of the chart, and its answer is lost (the
  // program's HTTP client sends a request again once, where a reused connection broke).
  ASSERT_TRUE(post("/__lose", {{"pushes", 1000}}));
  ASSERT_TRUE(post("/__cut", {{"agent", nullptr}}));
  ASSERT_EQ(page(*window, "document.dispatchEvent(new Event('visibilitychange'));" +
                              std::string(waiting("window.exchanges.length === 2"))),
            "true")
      << "the push was not sent again";
  ASSERT_TRUE(post("/__lose", {{"pushes", 0}}));
  ASSERT_NE(page(*window, "return window.exchanges[1]"), "200") << "the answer came";
  ASSERT_EQ(page(*window, ROUND_DONE), "true");
  auto held = dump(account);
  const int base = version_of(held, nlohmann::json::parse(id));
  ASSERT_GE(base, 0) << "the service did not take the push: " << held.dump();

  // Another device renames or deletes the chart before this one hears of it.
  nlohmann::json change = {{"store", STORE}, {"id", nlohmann::json::parse(id)}, {"base", base}};
  if (deleted) {
    change["data"] = nullptr;
  } else {
    auto record = nlohmann::json::parse(page(*window, "return " + made_here));
    record["name"] = "他机改名";
    change["data"] = record.dump();
  }
  ASSERT_TRUE(post("/api/records/sync", {{"since", held["version"]}, {"changes", {change}}}, "sid=" + account));

  ASSERT_EQ(page(*window, "document.dispatchEvent(new Event('visibilitychange')); return 1"), "1");
  ASSERT_TRUE(until_agreed(*window, account)) << "the device and the account did not come to agree";
  std::vector<std::pair<std::string, std::string>> left = {{"c1", "早先的"}};
  if (!deleted) left.emplace_back(nlohmann::json::parse(id), "他机改名");
  std::sort(left.begin(), left.end());
  const std::string ends = nlohmann::json(left).dump();
  EXPECT_EQ(charts_in(dump(account)).dump(), ends) << "in the account";
  EXPECT_EQ(page(*window, DEVICE_CHARTS), ends) << "on the device";
}

namespace {

// The phase above with the other device's change `elsewhere`.
void saved_offline_then_changed_elsewhere(const char* elsewhere) {
  fake::Service service;
  auto home = fresh_folder("sync-window-" + std::string(elsewhere));
  ::setenv(ELSEWHERE, elsewhere, 1);
  EXPECT_EQ(fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home,
                                                  "SyncWindowPhase.SavedOfflineThenAnswerLostThenChangedElsewhere")),
            "exit 0");
  remove_home(home);
}

}  // namespace

// Mended fault: the device made a copy of the chart nobody made, with the text it had pushed.
TEST(SyncWindow, ASavedOfflineChartWhosePushsAnswerWasLostEndsAsAnotherDeviceRenamedIt) {
  saved_offline_then_changed_elsewhere("rename");
}

// Mended fault: the device brought the deleted chart back.
TEST(SyncWindow, ASavedOfflineChartWhosePushsAnswerWasLostStaysDeletedAsAnotherDeviceDeletedIt) {
  saved_offline_then_changed_elsewhere("delete");
}

TEST(SyncWindow, OfflineRenameMeetsARenameElsewhere) {
  fake::Service service;
  auto home = fresh_folder("sync-window");
  EXPECT_EQ(fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home,
                                                  "SyncWindowPhase.RenamedOfflineAndElsewhere")),
            "exit 0");
  remove_home(home);
}
