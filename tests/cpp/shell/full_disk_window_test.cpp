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
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../child_group.hpp"
#include "../group_processes.hpp"
#include "../proc_files.hpp"
#include "../own_mounts.hpp"
#include "../scratch_home.hpp"
#include "../stalling_fuse.hpp"
#include "assets/app_config.hpp"
#include "base/script_flag.hpp"
#include "main/storage_room.hpp"
#include "platform/folder_lock.hpp"
#include "probe/dialog_probe.hpp"
#include "probe/hang_limit.hpp"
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

// The script the pages report is noted for a later start apart from the
// window's thread, a moment after: waits until Traditional is.
void noted_in_traditional() {
  const fs::path folder = fs::path(std::getenv("XDG_DATA_HOME")) / std::string(config::identifier);
  ASSERT_TRUE(pump_until([&] { return TRADITIONAL.load() == 1 && script_noted_in(folder) == 1; }, LOAD_LIMIT))
      << "Traditional was not noted";
}

// Switches the pages to Traditional, as a user does with the language switcher.
void switch_to_traditional(const Window& window) {
  ASSERT_EQ(page(window, "localStorage.setItem('shared.language.v1', 'zh-Hant'); return 1"), "1");
  int before = shell_window::loads;
  window.load_url(APP_ORIGIN + "/bazi.html");
  ASSERT_TRUE(pump_until([&] { return shell_window::loads > before && TRADITIONAL.load() == 1; }, LOAD_LIMIT))
      << "the page did not report its script";
  noted_in_traditional();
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

// A run under way: this program, only one phase test, on the shared home.
struct PhaseRun {
  ChildGroup child;  // ended with its group, where it leads one, on every way out
  fs::path out, err;
  std::string not_started;
};

// Starts `phase_test`, its output kept; in a process group of its own where
// `own_group`, as a session's programs are.
PhaseRun start_phase(const fs::path& home, const std::string& phase_test, bool own_group = false) {
  PhaseRun run;
  run.out = home.parent_path() / (home.filename().string() + ".out");
  run.err = home.parent_path() / (home.filename().string() + ".err");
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
  posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, &attributes, argv, env.data());
  if (spawned == 0)
    run.child = ChildGroup(pid);
  else
    run.not_started = std::string("not started: ") + std::strerror(spawned) + "\n";
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Waits for the run to end, at most `limit` (then it is killed with its
// group), and takes its output.
Ended wait_phase(PhaseRun& run, std::chrono::milliseconds limit = std::chrono::hours(1)) {
  Ended ended;
  if (run.not_started.empty()) {
    std::optional<int> status = run.child.wait(limit);
    if (!status) {
      status = run.child.end_all();
      ended.err = "still running after the limit, killed\n";
    }
    ended.status = status.value_or(-1);
  }
  ended.out = read_text(run.out);
  ended.err += read_text(run.err) + run.not_started;
  fs::remove(run.out);
  fs::remove(run.err);
  return ended;
}

Ended run_phase(const fs::path& home, const std::string& phase_test) {
  PhaseRun run = start_phase(home, phase_test);
  return wait_phase(run);
}

// Whether a process still has a file under `dir` open: the engine's
// processes end a moment after the run that started them. Processes come and
// go meanwhile, and others' are not ours to read: what cannot be read is
// passed over.
bool held_open_under(const fs::path& dir) {
  for (pid_t pid : proc_files::processes())
    for (const fs::path& file : proc_files::open_files_of(pid))
      if (file.string().starts_with(dir.string() + "/")) return true;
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

// A trouble comes to the disk while the pages show, in the script
// TROUBLE_SCRIPT names ("hant" or else Simplified), as TROUBLE says: "fill"
// fills it; "hover" fills it, and then frees and fills it again and again;
// a path of a disk's trigger_fs_error makes its file system fail, as after a
// write error, and turn read-only. The first notice is written out as in the
// phase above once it shows, and with "hover" how many stood at once.
constexpr const char* TROUBLE_SCRIPT = "FULL_DISK_TROUBLE_SCRIPT";
constexpr const char* TROUBLE = "FULL_DISK_TROUBLE";

// The program's message dialogs on screen.
int notices_shown() {
  int shown = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* item = all; item; item = item->next)
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) ++shown;
  g_list_free(all);
  return shown;
}

TEST(FullDiskPhase, TroubleWhileRunning) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  if (std::string(std::getenv(TROUBLE_SCRIPT)) == "hant") switch_to_traditional(*window);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(shown_message_dialog()) << "told before the trouble";
  const std::string trouble = std::getenv(TROUBLE);
  const fs::path runaway = fs::path(std::getenv(HOME)) / "runaway.log";
  if (trouble == "fill" || trouble == "hover") {
    // A megabyte left: the engine still writes, but not what the storage may need.
    fill(runaway, 1 << 20);
  } else {
    std::ofstream(trouble) << "1" << std::flush;
  }
  std::optional<ShownDialog> shown;
  EXPECT_TRUE(pump_until([&] { return (shown = shown_message_dialog()).has_value(); }, LOAD_LIMIT)) << "nothing told";
  if (trouble == "hover") {
    // The room comes back and runs out again, for longer than a look takes to come.
    for (int again = 0; again < 4; ++again) {
      fs::remove(runaway);
      pump_until([] { return false; }, ROOM_WATCH_INTERVAL * 2 / 3);
      fill(runaway, 1 << 20);
      pump_until([] { return false; }, ROOM_WATCH_INTERVAL * 2 / 3);
    }
    std::cout << "notices at once: " << notices_shown() << std::endl;
  }
  if (shown) {
    std::cout << "notice: " << shown->title << " | " << shown->text << " | "
              << (shown->buttons.empty() ? "" : shown->buttons.front()) << std::endl;
    click_dialog_button(shown->buttons.front());
  }
  fs::remove(runaway);
  EXPECT_TRUE(loop_ends_after([&] { close_as_window_manager(*window); }, LOAD_LIMIT)) << "the program did not end";
}

// The data folder's file system stops answering statfs while a page shows
// (the test holds it once the file "shown" of FLAGS is there, and makes the
// file "held" once the program's look waits on it). The page must go on
// answering and saving for longer than the looks come; the file "answered"
// then says so, and the program waits for the signal that ends it.
constexpr const char* FLAGS = "FULL_DISK_FLAGS";

TEST(FullDiskPhase, StallWhileRunning) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  // As the program starts: its threads keep the signals that end it blocked.
  hold_ending_signals();
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  ASSERT_TRUE(pump_until([&] { return page(*window, "return Boolean(document.querySelector('#grid .zi'))") == "true"; },
                         LOAD_LIMIT));
  const fs::path flags = std::getenv(FLAGS);
  std::ofstream(flags / "shown").flush();
  ASSERT_TRUE(pump_until([&] { return fs::exists(flags / "held"); }, LOAD_LIMIT)) << "the disk was never held";
  const auto until = std::chrono::steady_clock::now() + ROOM_WATCH_INTERVAL * 2;
  while (std::chrono::steady_clock::now() < until) ASSERT_EQ(page(*window, "return 1 + 1"), "2");
  std::cout << "saving: "
            << page(*window, "document.getElementById('newSavedChart').click();"
                             "document.querySelector('#savedName').value = '停顿时存的';"
                             "document.querySelector('#saveChart').click();"
                             "const told = document.querySelector('#savedMessage');"
                             "while (told.hidden || !told.textContent) await new Promise((ok) => setTimeout(ok, 20));"
                             "return told.textContent")
            << std::endl;
  std::ofstream(flags / "answered").flush();
  EXPECT_TRUE(loop_ends_after([] {}, LOAD_LIMIT)) << "the signal did not end the program";
}

TEST(FullDiskPhase, StartWithRoomAgain) {
  if (!in_phase()) GTEST_SKIP() << "runs only inside the FullDisk test";
  std::string failure;
  auto window = open_shell(failure);
  ASSERT_TRUE(window) << failure;
  EXPECT_EQ(page(*window, STORED_NAMES), R"(["先存的"])");
  // As the pages were last shown, for a start after this one.
  noted_in_traditional();
}

namespace {

// Waits until `done` holds; the limit only ends a hang.
bool waited_for(const std::function<bool()>& done) { return wait_until(done, LOAD_LIMIT); }

// As after a run that ended long ago: its engine has let go of every file
// under `dir`.
void let_go_under(const fs::path& dir) {
  ASSERT_TRUE(waited_for([&] { return !held_open_under(dir); })) << "the engine kept its files open";
}

// In the test's own mount namespace: a small file system of its own on the
// home, and a chart saved there by a run with room, in Traditional; what the
// data folder then holds, once the engine let go of every file.
void save_on_a_small_disk(const fs::path& home, std::map<std::string, std::string>& held) {
  ASSERT_EQ(::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  const fs::path data = home / "data";
  Ended saved = run_phase(home, "FullDiskPhase.SaveWithRoom");
  ASSERT_TRUE(exited_with(saved, 0)) << saved.out << saved.err;
  let_go_under(data);
  held = files_under(data);
}

// Runs the test again in a child with mount and user namespaces of its own
// (only a mount namespace as the machine's root), on a home made for it;
// false where this is that child.
bool ran_in_own_mounts(own_mounts::As as = own_mounts::As::User) {
  if (own_mounts::in_child()) return false;
  if (own_mounts::unavailable(as)) return true;
  const fs::path home = fresh_folder("full-disk");
  EXPECT_EQ(own_mounts::run_this_test({std::string(HOME) + "=" + home.string()}, as), "exit 0");
  remove_home(home);
  return true;
}

// Runs `args` to its end; whether it succeeded.
bool ran(const std::vector<std::string>& args) {
  const int status = own_mounts::run_waiting(args);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The source of the file system mounted at `at`, as /proc/self/mounts has it.
std::string mounted_from(const fs::path& at) {
  std::ifstream mounts("/proc/self/mounts");
  std::string source, target, rest, found;
  while (mounts >> source >> target && std::getline(mounts, rest))
    if (target == at.string()) found = source;
  return found;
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
// found an empty storage, and a save said it was kept when nothing was. The
// same where only the engine's storage folder was read-only: the check tried
// only the top of the data folder.
TEST(FullDisk, AStartOnAReadOnlyDataFolderSaysSoInThePagesScriptAndLeavesTheSavedRecords) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME);
  std::map<std::string, std::string> before;
  save_on_a_small_disk(home, before);
  if (HasFatalFailure()) return;

  const fs::path folder = home / "data" / std::string(config::identifier);
  for (const fs::path& read_only : {folder, folder / "localstorage"}) {
    SCOPED_TRACE(read_only);
    ASSERT_TRUE(fs::is_directory(read_only));
    own_mounts::make_read_only(read_only);
    if (HasFatalFailure()) return;
    refused_start(home, before, "無法寫入資料夾：" + read_only.string() + " 是唯讀的", UNWRITABLE_FOLDER_EXIT);
    EXPECT_NE(UNWRITABLE_FOLDER_EXIT, 0);

    ASSERT_EQ(::umount(read_only.c_str()), 0) << std::strerror(errno);
    Ended again = run_phase(home, "FullDiskPhase.StartWithRoomAgain");
    EXPECT_TRUE(exited_with(again, 0)) << again.out << again.err;
    // That run wrote the storage as it opened it: what the next start must leave.
    let_go_under(home / "data");
    if (HasFatalFailure()) return;
    before = files_under(home / "data");
  }
}

namespace {

// A run whose disk meets `trouble` (see TroubleWhileRunning) while its page
// shows, in `script`: it tells `told` (notice and button) and on standard
// error, and ends as the window closes.
Ended told_while_running(const fs::path& home, const std::string& trouble, const char* script,
                         const std::string& told) {
  ::setenv(TROUBLE, trouble.c_str(), 1);
  ::setenv(TROUBLE_SCRIPT, script, 1);
  Ended run = run_phase(home, "FullDiskPhase.TroubleWhileRunning");
  EXPECT_TRUE(exited_with(run, 0)) << "wait status " << run.status << "\n" << run.out << run.err;
  EXPECT_EQ(line_after(run.out, "notice: Vesmire | "), told) << run.out;
  EXPECT_NE(run.err.find(told.substr(0, told.rfind(" | ")) + "\n"), std::string::npos) << run.err;
  return run;
}

}  // namespace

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
    told_while_running(home, "fill", script, told);
  }
}

// Mended fault: the room hovering about what the storage needs stacked one
// identical notice over another.
TEST(FullDisk, ARoomThatRunsOutAgainAndAgainShowsOneNoticeAtATime) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME);
  ASSERT_EQ(::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  const fs::path folder = home / "data" / std::string(config::identifier);
  Ended run = told_while_running(
      home, "hover", "hans",
      "磁盘空间不足：" + folder.string() + " 所在的磁盘剩余不到 16 MB。腾出空间之前，新保存的记录可能无法保留。 | 确定");
  EXPECT_EQ(line_after(run.out, "notices at once: "), "1") << run.out;
}

// Mended fault: a disk turned read-only after a write error (ext4 with
// errors=remount-ro; statvfs does not flag it) took saves that were gone
// after the next start, and nothing told the user. A disk of the test's own
// on a loop device, new for each script.
TEST(FullDisk, ADiskThatTurnsReadOnlyWhileTheProgramRunsIsToldAtOnceInThePagesScript) {
  if (ran_in_own_mounts(own_mounts::As::MachineRoot)) return;
  const fs::path home = std::getenv(HOME), image = home.string() + ".ext4";
  const fs::path folder = home / "data" / std::string(config::identifier);
  const std::pair<const char*, std::string> scripts[] = {
      {"hans", "无法写入数据文件夹：" + folder.string() + " 所在的磁盘已变为只读。在它恢复可写之前，新保存的记录无法保留。 | 确定"},
      {"hant", "無法寫入資料夾：" + folder.string() + " 所在的磁碟已變為唯讀。在它恢復可寫之前，新儲存的紀錄無法保留。 | 確定"},
  };
  for (const auto& [script, told] : scripts) {
    SCOPED_TRACE(script);
    fs::remove(image);
    ASSERT_TRUE(ran({"truncate", "-s", "64M", image.string()}));
    ASSERT_TRUE(ran({"mkfs.ext4", "-q", "-F", image.string()}));
    ASSERT_TRUE(ran({"mount", "-o", "loop,errors=remount-ro", image.string(), home.string()}));
    const std::string device = fs::path(mounted_from(home)).filename();
    ASSERT_FALSE(device.empty()) << "the loop device is not in the mounts";
    told_while_running(home, "/sys/fs/ext4/" + device + "/trigger_fs_error", script, told);
    // Free once the engine's processes, which end a moment after the run, let go of it.
    ASSERT_TRUE(waited_for([&] { return ::umount(home.c_str()) == 0; })) << std::strerror(errno);
  }
  fs::remove(image);
}

// Mended fault: the room was looked at on the window's thread, so a data
// folder whose file system stopped answering (a network home whose server
// went) froze the window, and no signal ended the program until it answered
// again. Here the file system takes every call but holds statfs unanswered.
TEST(FullDisk, AFileSystemThatStopsAnsweringHoldsNeitherTheWindowNorTheEndOfTheProgram) {
  if (ran_in_own_mounts()) return;
  const fs::path home = std::getenv(HOME), flags = home / "flags";
  for (const char* made : {"backing", "data", "flags"}) fs::create_directories(home / made);
  stalling_fuse::Mount disk(home / "backing", home / "data");
  ASSERT_TRUE(disk.mounted()) << "FUSE did not mount";
  ::setenv(FLAGS, flags.c_str(), 1);
  PhaseRun run = start_phase(home, "FullDiskPhase.StallWhileRunning", true);

  // What the run said, where it is given up on: a call that waits on the
  // held disk ends only once it answers.
  auto given_up = [&] {
    disk.answer_statfs();
    const Ended ended = wait_phase(run, 0ms);
    return ended.out + ended.err;
  };

  // Once the page shows, the next look at the disk waits on it.
  ASSERT_TRUE(waited_for([&] { return fs::exists(flags / "shown"); })) << given_up();
  disk.hold_statfs();
  // The program's looks: children of its own program that wait on the disk
  // (the engine's processes may ask too).
  auto looks_waiting = [&] {
    const std::vector<pid_t> callers = disk.statfs_waiting();
    return std::count_if(callers.begin(), callers.end(), [&](pid_t caller) {
      return proc_files::parent_of(caller) == run.child.pid() && proc_files::program_of(caller) == proc_files::program_of(getpid());
    });
  };
  ASSERT_TRUE(waited_for([&] { return looks_waiting() > 0; })) << "no look came\n" << given_up();
  std::ofstream(flags / "held").flush();
  ASSERT_TRUE(waited_for([&] { return fs::exists(flags / "answered"); })) << "the window stopped answering\n"
                                                                          << given_up();
  EXPECT_EQ(looks_waiting(), 1) << "another look started while one waited";

  run.child.signal(SIGTERM);
  const bool ended_by_itself = waited_for([&] {
    siginfo_t info{};
    return waitid(P_PID, run.child.pid(), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
  });
  // A run still held is killed, which ends it only once the disk answers.
  if (!ended_by_itself) disk.answer_statfs();
  const Ended done = wait_phase(run, 0ms);
  EXPECT_TRUE(ended_by_itself) << "the signal did not end the program";
  EXPECT_TRUE(exited_with(done, 0)) << "wait status " << done.status << "\n" << done.out << done.err;
  EXPECT_EQ(line_after(done.out, "saving: "), "\"命盘已保存。\"") << done.out;
  // The look that still waits holds no file of the program's: a new start
  // could take the folder.
  const int lock = ::open((home / "data" / std::string(config::identifier) / "running.lock").c_str(), O_RDWR);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  ::close(lock);
  EXPECT_FALSE(disk.statfs_waiting().empty()) << "the look no longer waited as the program ended";

  // Once the file system answers, nothing of the program is left.
  disk.answer_statfs();
  std::vector<std::string> left;
  EXPECT_TRUE(waited_for([&] { return (left = group_processes::running_in_group(run.child.pid())).empty(); }))
      << left.size() << " processes left, the first " << left.front();
}
