// One run of the program per home: the real program started again while a
// run's window is open on the same home ends, saying so in Chinese (where a
// session bus reaches the running window, it brings that window to the front
// first); the running one goes on, and the charts saved in its window are
// still stored after it quits. The running one is a child copy of this test
// with the test service and a home of its own. Runs under xvfb-run.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../run_program.hpp"
#include "../scratch_home.hpp"
#include "assets/app_config.hpp"
#include "base/script_flag.hpp"
#include "main/main_window.hpp"
#include "main/single_run.hpp"
#include "platform/folder_lock.hpp"
#include "proxy/fake_service.hpp"
#include "proxy/phase_child.hpp"
#include "proxy/shell_window.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* PHASE = "SINGLE_RUN_PHASE";
constexpr const char* CA = "SINGLE_RUN_CA";
constexpr const char* PORT = "SINGLE_RUN_PORT";
// "1" when the test gave the runs a session bus of their own.
constexpr const char* ON_BUS = "SINGLE_RUN_ON_BUS";
// "1" when the running window shows the pages in Traditional.
constexpr const char* IN_TRADITIONAL = "SINGLE_RUN_IN_TRADITIONAL";

constexpr const char* STORE = "bazi.charts.v1";

ClientSettings client_settings() {
  ClientSettings client;
  client.ca_file = std::getenv(CA);
  client.resolve.push_back(std::string(config::service_host) + ":" + std::getenv(PORT) + ":127.0.0.1");
  client.connect_timeout = 60s;
  client.total_timeout = 120s;
  return client;
}

std::optional<Window> open_shell(std::string& failure) {
  return shell_window::open(AppBuilder{}, client_settings(), "/bazi.html", failure);
}

using shell_window::page;

// A chart as the Four Pillars page saves it.
nlohmann::json chart(const std::string& id, const std::string& name) {
  return {{"id", id}, {"name", name}, {"sex", 1}, {"type", "birth"}, {"year", 1990}, {"month", 5},
          {"day", 17}, {"hour", 8}, {"minute", 30}, {"tz", 480}};
}

// Page script: adds the chart to the stored list, as the page's save does.
std::string saving(const nlohmann::json& record) {
  return "const list = JSON.parse(localStorage.getItem('" + std::string(STORE) + "') ?? '[]');"
         "list.push(" + record.dump() + ");"
         "localStorage.setItem('" + std::string(STORE) + "', JSON.stringify(list));"
         "(await import('/shared/membership.js')).recordsSaved(); return list.length";
}

const char* STORED_NAMES = "return JSON.parse(localStorage.getItem('bazi.charts.v1') ?? '[]').map((r) => r.name)";

// The home the parent gave this child (its data folder's parent).
fs::path phase_home() { return fs::path(std::getenv("XDG_DATA_HOME")).parent_path(); }

GtkWindow* main_gtk_window(GtkWindow* besides) {
  GList* all = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = all; item; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (window != besides && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        gtk_widget_get_visible(GTK_WIDGET(window)) && !GTK_IS_OFFSCREEN_WINDOW(window))
      found = window;
  }
  g_list_free(all);
  return found;
}

// A session bus of the test's own, which starts no services.
class Bus {
 public:
  explicit Bus(const fs::path& home) {
    const fs::path config = home / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << (home / "bus").string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                             "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>";
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string config_option = "--config-file=" + config.string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), config_option.data(), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // Printed once it listens; the pipe closes if it ends first.
    char c;
    while (pid_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
  }
  ~Bus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

bool dbus_daemon_installed() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (access((std::string(dir) + "/dbus-daemon").c_str(), X_OK) == 0) return true;
  return false;
}

// Both phases in one home: the run with its window and the second start,
// then the program again once both have ended.
void run_both_phases(const std::string& name, const std::optional<std::string>& bus_address,
                     bool in_traditional = false) {
  fake::Service service;
  const fs::path home = fresh_folder("single-run-" + name);
  setenv(ON_BUS, bus_address ? "1" : "0", 1);
  setenv(IN_TRADITIONAL, in_traditional ? "1" : "0", 1);
  // A bus address that leads nowhere: GLib then runs each start as if alone.
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.value_or("unix:path=" + (home / "no-bus").string()).c_str(), 1);
  EXPECT_EQ(fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home,
                                                  "SingleRunWindowPhase.ASecondStartEnds")),
            "exit 0");
  EXPECT_EQ(fake::ending_of(fake::run_phase_child({PHASE, CA, PORT}, service, home,
                                                  "SingleRunWindowPhase.TheChartsAreStored")),
            "exit 0");
  remove_home(home);
}

}  // namespace

// The run whose window is open when the program is started again.
TEST(SingleRunWindowPhase, ASecondStartEnds) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside the SingleRunWindow tests";
  const bool on_bus = std::string(std::getenv(ON_BUS)) == "1";
  const bool in_traditional = std::string(std::getenv(IN_TRADITIONAL)) == "1";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  ASSERT_EQ(page(*window, saving(chart("c1", "先存的"))), "1");
  if (in_traditional) {
    // The user chose Traditional; the page tells the program as it loads again.
    ASSERT_EQ(page(*window, "localStorage.setItem('shared.language.v1', 'zh-Hant'); return 1"), "1");
    int before = shell_window::loads;
    window->load_url(APP_ORIGIN + "/bazi.html");
    ASSERT_TRUE(pump_until([&] { return shell_window::loads > before && TRADITIONAL.load() == 1; }, 60s))
        << "the page did not report its script";
    // Noted for a later start apart from the window's thread, a moment after.
    const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / std::string(config::identifier);
    ASSERT_TRUE(pump_until([&] { return platform::script_noted_in(folder) == 1; }, 60s)) << "the script was not noted";
  }

  // Another window has the focus: bringing ours to the front shows.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "别的窗口");
  // Shown first: only a window already shown is given the focus (there is no
  // window manager to give it).
  gtk_widget_show(other);
  gtk_window_present(GTK_WINDOW(other));
  ASSERT_TRUE(pump_until([&] { return gtk_window_is_active(GTK_WINDOW(other)); }, 60s)) << "no focus to move";
  GtkWindow* main = main_gtk_window(GTK_WINDOW(other));
  ASSERT_NE(main, nullptr);
  ASSERT_FALSE(gtk_window_is_active(main));

  // The program as a user starts it, on the same home; this run answers the
  // bus while it waits. (GTK may warn on standard error before the line.)
  program_run::Outcome second = program_run::run_program(
      VESMIRE_PROGRAM, phase_home(), {"VESMIRE_REMOTE=" + std::string(std::getenv("VESMIRE_REMOTE"))},
      phase_home(), [] { return pump_until([] { return false; }, 20ms); });
  if (on_bus) {
    EXPECT_EQ(second.code, BROUGHT_FORWARD_EXIT) << second.stderr_text;
    EXPECT_TRUE(second.stderr_text.ends_with("Vesmire 已经打开了，已把它的窗口调到前面。\n")) << second.stderr_text;
    EXPECT_TRUE(pump_until([&] { return gtk_window_is_active(main); }, 60s)) << "the window was not brought forward";
  } else {
    // It speaks the open window's script.
    EXPECT_EQ(second.code, ALREADY_OPEN_EXIT) << second.stderr_text;
    EXPECT_TRUE(second.stderr_text.ends_with(in_traditional ? "Vesmire 已經打開了，請使用已打開的視窗。\n"
                                                            : "Vesmire 已经打开了，请使用已打开的窗口。\n"))
        << second.stderr_text;
  }
  gtk_widget_destroy(other);

  // This run goes on, and saves.
  EXPECT_EQ(page(*window, saving(chart("c2", "后存的"))), "2");
  EXPECT_EQ(page(*window, STORED_NAMES), R"(["先存的","后存的"])");
}

// The program started again once the first run has ended.
TEST(SingleRunWindowPhase, TheChartsAreStored) {
  if (!std::getenv(PHASE)) GTEST_SKIP() << "runs only inside the SingleRunWindow tests";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  EXPECT_EQ(page(*window, STORED_NAMES), R"(["先存的","后存的"])");
}

TEST(SingleRunWindow, ASecondStartWithoutASessionBusSaysSoAndEnds) { run_both_phases("alone", std::nullopt); }

TEST(SingleRunWindow, ASecondStartWithoutASessionBusSpeaksTheOpenWindowsScript) {
  run_both_phases("alone-traditional", std::nullopt, true);
}

TEST(SingleRunWindow, ASecondStartBringsTheWindowForwardOverTheSessionBus) {
  ASSERT_TRUE(dbus_daemon_installed()) << "dbus-daemon is not installed";
  const fs::path home = fresh_folder("single-run-bus-daemon");
  {
    Bus bus(home);
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    run_both_phases("bus", bus.address());
  }
  remove_home(home);
}
