// Starts where the pages' storage could not be kept, and a disk that fills
// while the program runs: the user's home is a small file system of its own
// (tmpfs in a private mount namespace). A chart is saved there by a run with
// room; the disk is then filled to the last byte, or the data folder made
// read-only, and the program started again. It must say so in the pages'
// script and end, leaving every file of its data folder as it was; once room
// is made, the chart is there. A run whose disk fills while its page shows
// is told within seconds. Each run is a child copy of this test, so that
// each is a new start of the engine. Runs under xvfb-run.
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../own_mounts.hpp"
#include "../scratch_home.hpp"
#include "assets/app_config.hpp"
#include "base/script_flag.hpp"
#include "main/storage_room.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/menu_probe.hpp"
#include "proxy/shell_window.hpp"

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;
using shell_window::page;
namespace fs = std::filesystem;

namespace {

// Set in the runs' copies of this program, so that the phases run there only.
constexpr const char* PHASE = "FULL_DISK_PHASE";
// The home the runs share (the small file system's mount point).
constexpr const char* HOME = "FULL_DISK_HOME";

const char* STORED_NAMES = "return JSON.parse(localStorage.getItem('bazi.charts.v1') ?? '[]').map((r) => r.name)";

std::optional<Window> open_shell(std::string& failure) {
  AppBuilder builder;
  builder.plugin(Plugin::Dialogs);
  return shell_window::open(std::move(builder), ClientSettings{}, "/bazi.html", failure);
}

// Switches the pages to Traditional, as a user does with the language switcher.
void switch_to_traditional(const Window& window) {
  ASSERT_EQ(page(window, "localStorage.setItem('shared.language.v1', 'zh-Hant'); return 1"), "1");
  int before = shell_window::loads;
  window.load_url(APP_ORIGIN + "/bazi.html");
  ASSERT_TRUE(pump_until([&] { return shell_window::loads > before && TRADITIONAL.load() == 1; }, LOAD_LIMIT))
      << "the page did not report its script";
}

bool in_phase() { return std::getenv(PHASE) != nullptr; }

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file under `dir` with what it holds.
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_text(entry.path());
  return files;
}

// Names that differ between two such maps.
std::vector<std::string> changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> names;
  for (const auto& [name, text] : before)
    if (!after.contains(name) || after.at(name) != text) names.push_back(name);
  for (const auto& [name, text] : after)
    if (!before.contains(name)) names.push_back(name);
  return names;
}

struct Ended {
  int status = -1;
  std::string out, err;
};

// One run: this program, only `phase_test`, on the shared home, its output kept.
Ended run_phase(const fs::path& home, const std::string& phase_test) {
  const fs::path out = home.parent_path() / (home.filename().string() + ".out");
  const fs::path err = home.parent_path() / (home.filename().string() + ".err");
  std::vector<std::string> env_text = {
      std::string(PHASE) + "=1",
      "XDG_DATA_HOME=" + (home / "data").string(),
      "XDG_CACHE_HOME=" + (home / "cache").string(),
      "MESA_SHADER_CACHE_DISABLE=true",
      // A bus that leads nowhere: no other run of the program is reached.
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home.parent_path() / "no-bus").string(),
  };
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_CACHE_HOME=") &&
        !entry.starts_with("DBUS_SESSION_BUS_ADDRESS="))
      env_text.emplace_back(entry);
  }
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe"), filter = "--gtest_filter=" + phase_test;
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Ended run;
  pid_t pid;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  if (spawned == 0)
    while (waitpid(pid, &run.status, 0) == -1 && errno == EINTR) {
    }
  posix_spawn_file_actions_destroy(&actions);
  run.out = read_text(out);
  run.err = read_text(err);
  if (spawned != 0) run.err += std::string("not started: ") + std::strerror(spawned) + "\n";
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Whether a process still has a file under `dir` open: the engine's
// processes end a moment after the run that started them. Processes come and
// go meanwhile, and others' are not ours to read: what cannot be read is
// passed over.
bool held_open_under(const fs::path& dir) {
  std::error_code e;
  for (fs::directory_iterator process("/proc", e), end; !e && process != end; process.increment(e)) {
    std::error_code f;
    for (fs::directory_iterator fd(process->path() / "fd", f); !f && fd != end; fd.increment(f)) {
      std::error_code ignored;
      if (fs::read_symlink(fd->path(), ignored).string().starts_with(dir.string() + "/")) return true;
    }
  }
  return false;
}

// The rest of the line of `text` that begins with `start`; empty when none does.
std::string line_after(const std::string& text, const std::string& start) {
  std::size_t at = text.find(start);
  if (at == std::string::npos) return {};
  at += start.size();
  return text.substr(at, text.find('\n', at) - at);
}

bool exited_with(const Ended& run, int code) { return WIFEXITED(run.status) && WEXITSTATUS(run.status) == code; }

// Fills the file system of `file` to its last byte, and then leaves `left` free.
void fill(const fs::path& file, off_t left = 0) {
  const std::string block(1 << 16, 'x');
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  for (std::size_t size = block.size(); size > 0;) {
    if (::write(fd, block.data(), size) < 0) {
      ASSERT_EQ(errno, ENOSPC) << std::strerror(errno);
      size /= 2;
    }
  }
  ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, ::lseek(fd, 0, SEEK_END) - left)), 0) << std::strerror(errno);
  ::close(fd);
}

}  // namespace

// With room: a chart is saved and the pages are switched to Traditional, as a
// user does; then the window is closed.
TEST(FullDiskPhase, SaveWithRoom) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  ASSERT_EQ(page(*window, "localStorage.setItem('bazi.charts.v1', JSON.stringify([{ id: 'c1', name: '先存的', sex: 1,"
                          " type: 'birth', year: 1990, month: 5, day: 17, hour: 8, minute: 30, tz: 480 }])); return 1"),
            "1");
  switch_to_traditional(*window);
  if (HasFatalFailure()) return;
  ASSERT_EQ(page(*window, STORED_NAMES), R"(["先存的"])");
  EXPECT_TRUE(loop_ends_after([&] { close_as_window_manager(*window); }, LOAD_LIMIT)) << "the program did not end";
}

// On the full disk: a notice is answered as a user does, and written out as
// "notice: <title> | <text> | <button>". Where the start goes on, a chart is
// saved as the user did then, and the window is closed.
TEST(FullDiskPhase, StartOnTheFullDisk) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  g_timeout_add(
      20,
      [](gpointer) -> gboolean {
        auto shown = shown_message_dialog();
        if (!shown || shown->buttons.empty()) return G_SOURCE_CONTINUE;
        std::cout << "notice: " << shown->title << " | " << shown->text << " | " << shown->buttons.front() << std::endl;
        click_dialog_button(shown->buttons.front());
        return G_SOURCE_REMOVE;
      },
      nullptr);
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  std::cout << "stored: " << page(*window, STORED_NAMES) << std::endl;
  ASSERT_TRUE(pump_until([&] { return page(*window, "return Boolean(document.querySelector('#grid .zi'))") == "true"; },
                         LOAD_LIMIT));
  std::cout << "saving: "
            << page(*window, "document.getElementById('newSavedChart').click();"
                             "document.querySelector('#savedName').value = '满盘时存的';"
                             "document.querySelector('#saveChart').click();"
                             "const told = document.querySelector('#savedMessage');"
                             "while (told.hidden || !told.textContent) await new Promise((ok) => setTimeout(ok, 20));"
                             "return told.textContent")
            << std::endl;
  EXPECT_TRUE(loop_ends_after([&] { close_as_window_manager(*window); }, LOAD_LIMIT)) << "the program did not end";
}

// The disk fills while the pages show, in the script FILL_SCRIPT names
// ("hant" or else Simplified): the notice is written out as in the phase
// above, once it shows.
constexpr const char* FILL_SCRIPT = "FULL_DISK_FILL_SCRIPT";

TEST(FullDiskPhase, FillWhileRunning) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  if (std::string(std::getenv(FILL_SCRIPT)) == "hant") switch_to_traditional(*window);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(shown_message_dialog()) << "told before the disk filled";
  // A megabyte left: the engine still writes, but not what the storage may need.
  fill(fs::path(std::getenv(HOME)) / "runaway.log", 1 << 20);
  std::optional<ShownDialog> shown;
  EXPECT_TRUE(pump_until([&] { return (shown = shown_message_dialog()).has_value(); }, LOAD_LIMIT)) << "nothing told";
  if (shown) {
    std::cout << "notice: " << shown->title << " | " << shown->text << " | "
              << (shown->buttons.empty() ? "" : shown->buttons.front()) << std::endl;
    click_dialog_button(shown->buttons.front());
  }
  fs::remove(fs::path(std::getenv(HOME)) / "runaway.log");
  EXPECT_TRUE(loop_ends_after([&] { close_as_window_manager(*window); }, LOAD_LIMIT)) << "the program did not end";
}

TEST(FullDiskPhase, StartWithRoomAgain) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  EXPECT_EQ(page(*window, STORED_NAMES), R"(["先存的"])");
}

namespace {

// In the test's own mount namespace: a small file system of its own on the
// home, and a chart saved there by a run with room, in Traditional; what the
// data folder then holds, once the engine let go of every file.
void save_on_a_small_disk(const fs::path& home, std::map<std::string, std::string>& held) {
  ASSERT_EQ(::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  const fs::path data = home / "data";
  Ended saved = run_phase(home, "FullDiskPhase.SaveWithRoom");
  ASSERT_TRUE(exited_with(saved, 0)) << saved.out << saved.err;
  // As after a run that ended long ago: its engine has let go of every file.
  const auto limit = std::chrono::steady_clock::now() + LOAD_LIMIT;
  while (held_open_under(data) && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(50ms);
  ASSERT_FALSE(held_open_under(data)) << "the engine kept its files open";
  held = files_under(data);
}

// Runs the test again in a child with mount and user namespaces of its own,
// on a home made for it; false where this is that child.
bool ran_in_own_mounts() {
  if (own_mounts::in_child()) return false;
  if (!own_mounts::available()) {
    if (std::getenv("CI")) ADD_FAILURE() << "no user and mount namespaces on this machine";
    [] { GTEST_SKIP() << "no user and mount namespaces on this machine"; }();
    return true;
  }
  const fs::path home = fs::temp_directory_path() / ("full-disk-" + std::to_string(getpid()));
  remove_home(home);
  fs::create_directories(home);
  EXPECT_EQ(own_mounts::run_this_test({std::string(HOME) + "=" + home.string()}), "exit 0");
  remove_home(home);
  return true;
}

// A start that must open no page: it says `told` (the start of its text) in
// Traditional, in a notice and as the last line on standard error, ends with
// `code`, and leaves every file of the data folder as it was.
void refused_start(const fs::path& home, const std::map<std::string, std::string>& before, const std::string& told,
                   int code) {
  Ended run = run_phase(home, "FullDiskPhase.StartOnTheFullDisk");
  EXPECT_TRUE(exited_with(run, code)) << "wait status " << run.status << "\n" << run.out << run.err;
  const std::string notice = line_after(run.out, "notice: Vesmire | ");
  EXPECT_TRUE(notice.starts_with(told) && notice.ends_with(" | 確定")) << run.out;
  EXPECT_TRUE(run.err.ends_with(notice.substr(0, notice.rfind(" | ")) + "\n")) << run.err;
  EXPECT_EQ(changed(before, files_under(home / "data")), std::vector<std::string>{});
}

}  // namespace

// Mended fault: the engine could not open the page storage on the full disk,
// showed the pages an empty one and removed the stored file as the window
// closed; every chart was gone once room was made.
TEST(FullDisk, AStartOnAFullDiskSaysSoInThePagesScriptAndLeavesTheSavedRecords) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME);
  std::map<std::string, std::string> before;
  save_on_a_small_disk(home, before);
  if (HasFatalFailure()) return;

  fill(home / "runaway.log");
  ASSERT_EQ(fs::space(home).available, 0u);
  const fs::path folder = home / "data" / std::string(config::identifier);
  refused_start(home, before, "磁碟空間不足：" + folder.string() + " 所在的磁碟已滿", FULL_DISK_EXIT);

  fs::remove(home / "runaway.log");
  Ended again = run_phase(home, "FullDiskPhase.StartWithRoomAgain");
  EXPECT_TRUE(exited_with(again, 0)) << again.out << again.err;
}

// Mended fault: on a read-only data folder the program started, the pages
// found an empty storage, and a save said it was kept when nothing was.
TEST(FullDisk, AStartOnAReadOnlyDataFolderSaysSoInThePagesScriptAndLeavesTheSavedRecords) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME);
  std::map<std::string, std::string> before;
  save_on_a_small_disk(home, before);
  if (HasFatalFailure()) return;

  const fs::path folder = home / "data" / std::string(config::identifier);
  ASSERT_EQ(::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  refused_start(home, before, "無法寫入資料夾：" + folder.string() + " 是唯讀的", UNWRITABLE_FOLDER_EXIT);
  EXPECT_NE(UNWRITABLE_FOLDER_EXIT, 0);

  ASSERT_EQ(::umount(folder.c_str()), 0) << std::strerror(errno);
  Ended again = run_phase(home, "FullDiskPhase.StartWithRoomAgain");
  EXPECT_TRUE(exited_with(again, 0)) << again.out << again.err;
}

// Mended fault: a chart saved after the disk filled was said to be saved and
// was gone after the next start; nothing told the user. Each script in a run
// of its own.
TEST(FullDisk, ADiskThatFillsWhileTheProgramRunsIsToldAtOnceInThePagesScript) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME);
  ASSERT_EQ(::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  const fs::path folder = home / "data" / std::string(config::identifier);
  const std::pair<const char*, std::string> scripts[] = {
      {"hans", "磁盘空间不足：" + folder.string() + " 所在的磁盘剩余不到 16 MB。腾出空间之前，新保存的记录可能无法保留。 | 确定"},
      {"hant", "磁碟空間不足：" + folder.string() + " 所在的磁碟剩餘不到 16 MB。騰出空間之前，新儲存的紀錄可能無法保留。 | 確定"},
  };
  for (const auto& [script, told] : scripts) {
    SCOPED_TRACE(script);
    ::setenv(FILL_SCRIPT, script, 1);
    Ended run = run_phase(home, "FullDiskPhase.FillWhileRunning");
    EXPECT_TRUE(exited_with(run, 0)) << "wait status " << run.status << "\n" << run.out << run.err;
    EXPECT_EQ(line_after(run.out, "notice: Vesmire | "), told) << run.out;
    EXPECT_NE(run.err.find(told.substr(0, told.rfind(" | ")) + "\n"), std::string::npos) << run.err;
  }
}
