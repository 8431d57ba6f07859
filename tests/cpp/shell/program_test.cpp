// Starts the real program: its window appears, a screenshot is kept for a
// person to look at, and closing the window ends the process with code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../scratch_home.hpp"
#include "child_group.hpp"
#include "group_processes.hpp"
#include "probe/hang_limit.hpp"
#include "probe/top_windows.hpp"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A copy of the program (or a start command) with all it started, ended on
// every way out of the test.
struct Child : ChildGroup {
  fs::path stderr_file;
};

// Starts the program with extra arguments (which it ignores) and its own data
// folders; or, given a start command, runs that from the project's folder.
// Given `waiting`, that signal is sent before the program starts, held
// until it unblocks it. The child leads a process group of its own, so that
// whatever it starts (a start command's build, the engine's processes) can
// be ended with it.
Child start_program(const fs::path& home, bool with_display, const char* start_command = nullptr,
                    const std::string& log = "stderr.txt", int waiting = 0) {
  fs::create_directories(home);
  const fs::path stderr_file = home / log;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a test that failed hard
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // Never the user's session bus: the user's own copy of the program would
    // answer there, or be answered.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    if (!with_display) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    FILE* err = std::fopen(stderr_file.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    if (start_command) {
      if (chdir(VESMIRE_SOURCE_DIR) != 0) _exit(127);
      // Its set-up and build talk on stdout; keep that out of the test's output.
      dup2(STDERR_FILENO, STDOUT_FILENO);
      execl("/bin/sh", "sh", "-c", (std::string("exec ") + start_command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (waiting) {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, waiting);
      sigprocmask(SIG_BLOCK, &held, nullptr);
      raise(waiting);
    }
    execl(VESMIRE_PROGRAM, VESMIRE_PROGRAM, "--ignored", "argument", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Both sides set the group, so that it holds whichever runs first.
  if (pid > 0) setpgid(pid, pid);
  return Child{ChildGroup(pid), stderr_file};
}

// The exit status, or nothing when the process is still running after `limit`.
std::optional<int> wait_exit(Child& child, std::chrono::milliseconds limit) {
  const std::optional<int> status = child.wait(limit);
  if (!status) return std::nullopt;
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// The exit status once the process ends within `limit`; one still running
// then is killed with all it started, and gives nothing.
std::optional<int> exit_within(Child& child, std::chrono::milliseconds limit) {
  std::optional<int> code = wait_exit(child, limit);
  if (!code) child.end_all();
  return code;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<long> window_pid(Display* display, Window window) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<long> pid;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// The icon pictures a window carries for the window manager (_NET_WM_ICON:
// width, height, then that many ARGB pixels, one picture after another), by width.
std::map<unsigned long, std::vector<unsigned long>> window_icons(Display* display, Window window) {
  std::map<unsigned long, std::vector<unsigned long>> icons;
  Atom icon_atom = XInternAtom(display, "_NET_WM_ICON", True);
  if (icon_atom == None) return icons;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, icon_atom, 0, 1 << 22, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i + 2 <= count;) {
      unsigned long w = items[i], h = items[i + 1];
      if (w == 0 || h == 0 || i + 2 + w * h > count) break;
      icons[w] = std::vector<unsigned long>(items + i, items + i + 2 + w * h);
      i += 2 + w * h;
    }
  }
  if (data) XFree(data);
  return icons;
}

// Windows of other tests come and go while we look; their errors are ignored.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The program's mapped top-level window titled "Vesmire".
std::optional<Window> find_window(Display* display, pid_t pid) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  std::optional<Window> found;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    char* name = nullptr;
    bool titled = XFetchName(display, children[i], &name) && name && std::string(name) == "Vesmire";
    if (name) XFree(name);
    if (titled && window_pid(display, children[i]) == pid) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user closes a window.
void close_window(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// A hang detector: under a virtual display on a busy machine a first window
// can take a minute.
constexpr auto WINDOW_LIMIT = 120s;

fs::path scratch(const std::string& name) {
  return fresh_folder("vesmire-program-" + name);
}

}  // namespace

// Starts the program, waits for its window, keeps a picture of it, closes it
// and expects the process to end with code 0.
void window_comes_and_goes(const std::string& name, const char* start_command, std::chrono::seconds limit) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no display (run under xvfb-run -a)";
  XSetErrorHandler(ignore_x_error);
  fs::path home = scratch(name);
  Child child = start_program(home, true, start_command);
  ASSERT_GT(child.pid(), 0);

  // The command execs the program as its last step: the process stays the same.
  std::optional<Window> window;
  vesmire::platform::wait_until(
      [&] { return wait_exit(child, 0ms).has_value() || (window = find_window(display, child.pid())).has_value(); },
      limit, 100ms);
  if (!window) {
    XCloseDisplay(display);
    FAIL() << "no window appeared; stderr: " << read_file(child.stderr_file);
  }

  XWindowAttributes attributes;
  XGetWindowAttributes(display, *window, &attributes);
  // The page gets 1200 × 820; the menu bar above it adds to the window.
  EXPECT_EQ(attributes.width, 1200);
  EXPECT_GT(attributes.height, 820);
  EXPECT_LT(attributes.height, 900);
  // The program's own icon: square pictures, the 32-pixel one with clear rounded
  // corners around the accent ground.
  auto icons = window_icons(display, *window);
  EXPECT_TRUE(icons.count(32) && icons.count(128) && icons.count(256)) << icons.size() << " icon pictures";
  for (const auto& [width, icon] : icons) EXPECT_EQ(icon[1], width);
  if (icons.count(32)) {
    const auto pixel = [&](int x, int y) { return icons[32][2 + y * 32 + x] & 0xFFFFFFFFul; };
    EXPECT_LT(pixel(0, 0) >> 24, 0x20ul) << "corner";
    EXPECT_EQ(pixel(3, 16), 0xFFCD3338ul) << "accent ground";
  }
  // For a person to look at.
  keep_picture(*window, fs::path(VESMIRE_SCREENSHOT_DIR) / (name == "window" ? "vesmire-window.png" : "vesmire-" + name + ".png"), 15s);

  close_window(display, *window);
  std::optional<int> code = exit_within(child, 60s);
  XCloseDisplay(display);
  ASSERT_TRUE(code) << "the program kept running after its window was closed";
  EXPECT_EQ(*code, 0) << read_file(child.stderr_file);
  remove_home(home);
}

TEST(Program, WindowAppearsAndClosingItEndsTheProcessWithCodeZero) {
  window_comes_and_goes("window", nullptr, WINDOW_LIMIT);
}

// The command the README gives a new user: set-up, build, start. Everything is
// in place when the tests run, so set-up and build have nothing to do; even
// that checking takes minutes on a busy machine.
TEST(Program, TheReadmeStartCommandStartsTheProgram) {
  std::ifstream readme(fs::path(VESMIRE_SOURCE_DIR) / "README.md");
  std::string text((std::istreambuf_iterator<char>(readme)), {});
  const std::string command = "bash scripts/start.sh";
  ASSERT_NE(text.find("    " + command + "\n"), std::string::npos) << "the README no longer gives " << command;
  // The command builds into the project's build/ folder; a test build elsewhere would start a second build.
  if (fs::weakly_canonical(VESMIRE_BINARY_DIR) != fs::weakly_canonical(fs::path(VESMIRE_SOURCE_DIR) / "build"))
    GTEST_SKIP() << "the start command builds into build/, not into " << VESMIRE_BINARY_DIR;
  window_comes_and_goes("start-command", command.c_str(), 480s);
}

// A start command given up on ends with all it started: a build it runs
// would go on relinking the binaries other tests run.
TEST(Program, AStartCommandGivenUpOnEndsWithAllItStarted) {
  fs::path home = scratch("given-up");
  const fs::path started = home / "started";
  // A shell that starts a long job in the background and waits for it, as a build does its compilers.
  const std::string command = "sh -c 'sleep 600 & echo $! > \"$0\"; wait' " + started.string();
  Child child = start_program(home, false, command.c_str());
  ASSERT_GT(child.pid(), 0);
  pid_t job = 0;
  ASSERT_TRUE(vesmire::platform::wait_until([&] {
    // Whole once the line ends.
    const std::string text = read_file(started);
    if (text.empty() || text.back() != '\n') return false;
    job = std::stoi(text);
    return true;
  }, 60s)) << read_file(child.stderr_file);
  ASSERT_TRUE(proc_files::stat_of(job)) << "the job is not running";

  child.end_all();
  // Killed processes end a moment later; one whose parent went is reaped by another.
  EXPECT_TRUE(vesmire::platform::wait_until([&] {
    const auto stat = proc_files::stat_of(job);
    return !stat || stat->state == 'Z';
  }, 60s)) << "the job still runs";
  EXPECT_TRUE(group_processes::running_in_group(child.pid()).empty());
  remove_home(home);
}

TEST(Program, WithoutADisplayItEndsWithCode101AndSaysWhy) {
  fs::path home = scratch("nodisplay");
  Child child = start_program(home, false);
  std::optional<int> code = exit_within(child, 60s);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 101);
  EXPECT_NE(read_file(child.stderr_file).find("Vesmire桌面端起不来: "), std::string::npos);
  remove_home(home);
}

namespace {

// The window of a copy of the program, or nothing when none came in time.
std::optional<Window> wait_window(Display* display, Child& child, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (wait_exit(child, 0ms)) return std::nullopt;
    if (auto window = find_window(display, child.pid())) return window;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

void end(Display* display, Child& child, std::optional<Window> window) {
  if (window) close_window(display, *window);
  if (!window || !wait_exit(child, 15s)) child.end_all();
}

}  // namespace

// A second copy started while the first one is in the middle of a cookie
// save ends without touching the first one's files: it says that the program
// is open, in a notice that closes as windows do. The next copy started once
// the first has ended clears what a save cut off long ago left behind.
TEST(Program, ASecondCopyEndsAndLeavesTheFirstCopysSaveInFlight) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no display (run under xvfb-run -a)";
  XSetErrorHandler(ignore_x_error);
  fs::path home = scratch("two-copies");
  Child first = start_program(home, true, nullptr, "first.txt");
  std::optional<Window> first_window = wait_window(display, first, WINDOW_LIMIT);
  ASSERT_TRUE(first_window) << read_file(first.stderr_file);

  // The first copy made the data folder; in it, what its save has written so
  // far, not yet renamed, and the leftover of a save killed an hour ago.
  fs::path data;
  for (const auto& entry : fs::directory_iterator(home / "data")) data = entry.path();
  const std::string stem = "cookies-" + std::string(VESMIRE_SERVICE_HOST);
  const fs::path in_flight = data / (stem + ".a1B2c3.tmp"), cut_off = data / (stem + ".old000.tmp");
  std::ofstream(in_flight) << "[]\n";
  std::ofstream(cut_off) << "[";
  fs::last_write_time(cut_off, fs::file_time_type::clock::now() - 1h);

  Child second = start_program(home, true, nullptr, "second.txt");
  std::optional<Window> notice = wait_window(display, second, WINDOW_LIMIT);
  EXPECT_TRUE(notice) << read_file(second.stderr_file);
  if (notice) close_window(display, *notice);
  EXPECT_EQ(wait_exit(second, WINDOW_LIMIT), 1) << read_file(second.stderr_file);
  EXPECT_TRUE(read_file(second.stderr_file).ends_with("Vesmire 已经打开了，请使用已打开的窗口。\n"))
      << read_file(second.stderr_file);
  EXPECT_TRUE(fs::exists(in_flight));
  EXPECT_TRUE(fs::exists(cut_off));
  // The first copy's save ends as saves do, and so does the first copy.
  EXPECT_EQ(::rename(in_flight.c_str(), (data / (stem + ".json")).c_str()), 0);
  end(display, first, first_window);

  Child third = start_program(home, true, nullptr, "third.txt");
  std::optional<Window> third_window = wait_window(display, third, WINDOW_LIMIT);
  EXPECT_TRUE(third_window) << read_file(third.stderr_file);
  EXPECT_FALSE(fs::exists(cut_off));
  EXPECT_TRUE(fs::exists(data / (stem + ".json")));
  end(display, third, third_window);
  XCloseDisplay(display);
  remove_home(home);
}

// A session that ends, `systemctl --user stop`, a terminal that closes or
// Ctrl+C in it: the program ends as 退出 ends it, with code 0; so it does
// when the signal comes as it starts, before it has a window.
TEST(Program, TheSignalsThatEndASessionEndItWithCodeZeroFromItsStartOn) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no display (run under xvfb-run -a)";
  XSetErrorHandler(ignore_x_error);
  struct Case {
    int signal;
    bool at_start;
  };
  for (const Case& c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
    const int signal = c.signal;
    SCOPED_TRACE(std::string(strsignal(signal)) + (c.at_start ? " at start" : ""));
    fs::path home = scratch("signal-" + std::to_string(signal) + (c.at_start ? "-at-start" : ""));
    Child child = start_program(home, true, nullptr, "stderr.txt", c.at_start ? signal : 0);
    if (!c.at_start) {
      EXPECT_TRUE(wait_window(display, child, WINDOW_LIMIT)) << read_file(child.stderr_file);
      child.signal(signal);
    }
    std::optional<int> code = exit_within(child, WINDOW_LIMIT);
    EXPECT_EQ(code, 0) << read_file(child.stderr_file);
    // Nothing was set up, not even the claim on the data folder.
    if (c.at_start)
      for (const auto& entry : fs::recursive_directory_iterator(home))
        EXPECT_NE(entry.path().filename(), "running.lock") << entry.path();
    remove_home(home);
  }
  XCloseDisplay(display);
}

// A second copy whose notice stands alone ends at a signal as when its
// notice is closed; the first goes on until a signal ends it too.
TEST(Program, ASecondCopyEndsAtASignalAsWhenItsNoticeIsClosed) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no display (run under xvfb-run -a)";
  XSetErrorHandler(ignore_x_error);
  fs::path home = scratch("two-copies-signal");
  Child first = start_program(home, true, nullptr, "first.txt");
  std::optional<Window> first_window = wait_window(display, first, WINDOW_LIMIT);
  ASSERT_TRUE(first_window) << read_file(first.stderr_file);
  Child second = start_program(home, true, nullptr, "second.txt");
  EXPECT_TRUE(wait_window(display, second, WINDOW_LIMIT)) << read_file(second.stderr_file);
  second.signal(SIGTERM);
  EXPECT_EQ(wait_exit(second, WINDOW_LIMIT), 1) << read_file(second.stderr_file);
  EXPECT_TRUE(read_file(second.stderr_file).ends_with("Vesmire 已经打开了，请使用已打开的窗口。\n"))
      << read_file(second.stderr_file);
  EXPECT_FALSE(wait_exit(first, 0ms)) << "the first copy ended";
  first.signal(SIGTERM);
  std::optional<int> code = exit_within(first, WINDOW_LIMIT);
  EXPECT_EQ(code, 0) << read_file(first.stderr_file);
  XCloseDisplay(display);
  remove_home(home);
}
