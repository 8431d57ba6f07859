// Prints the processor time that the program and its web processes use while
// the window sits idle on each root page, as a share of one core over ten
// seconds; then the same for the Four Pillars page with the window minimised.
// The program runs its real start-up in a child process; the only addition is
// a window-event handler that moves the window to the page to measure, since
// no page links there yet.
// Run under a display: xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/idle_bench [page ...]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

#include "url/app_origin.hpp"
#include "main/navigation_policy.hpp"
#include "main/start_up.hpp"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

const vesmire::FileTable& web_file_table();

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Start-up (fonts, first paints, the page's own scripts) is over once a second
// passes in which the program uses less than QUIET of one core; on a loaded
// machine that takes several seconds after the page reports it has loaded.
// A page that never quietens is measured after SETTLE_AT_MOST all the same.
constexpr double QUIET = 20.0;
constexpr auto SETTLE_AT_MOST = 20s;
constexpr auto WINDOW = 10s;  // the idle span measured

struct Proc {
  pid_t ppid = 0;
  long ticks = 0;  // utime + stime
  std::string name;
};

std::map<pid_t, Proc> processes() {
  std::map<pid_t, Proc> result;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime.
    std::string field;
    std::vector<std::string> fields;
    while (fields.size() < 13 && rest >> field) fields.push_back(field);
    if (fields.size() < 13) continue;
    result[std::stoi(name)] =
        Proc{std::stoi(fields[1]), std::stol(fields[11]) + std::stol(fields[12]), text.substr(open + 1, close - open - 1)};
  }
  return result;
}

// Ticks of the program itself and of every process below it.
struct Ticks {
  long own = 0, web = 0;
  std::map<pid_t, long> each;  // to leave out processes that came or went
};

Ticks ticks_of(pid_t program) {
  auto all = processes();
  Ticks ticks;
  for (const auto& [pid, proc] : all) {
    bool below = false;
    for (pid_t up = proc.ppid; up > 1 && !below; up = all.count(up) ? all[up].ppid : 0) below = up == program;
    if (pid == program || below) ticks.each[pid] = proc.ticks;
  }
  return ticks;
}

struct Share {
  double own = 0, web = 0;
};

// Percent of one core over the span between the two readings.
Share share(pid_t program, const Ticks& before, const Ticks& after, std::chrono::duration<double> span) {
  double per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  Share out;
  for (const auto& [pid, end] : after.each) {
    auto start = before.each.find(pid);
    long used = end - (start == before.each.end() ? 0 : start->second);
    double percent = used / per_second / span.count() * 100.0;
    (pid == program ? out.own : out.web) += percent;
  }
  return out;
}

// Child: the program's real start-up; says "ready" once the page has loaded.
[[noreturn]] void run_child(std::string path) {
  static std::string target = path;
  run_program(web_file_table(), [](vesmire::platform::Window& window, const vesmire::platform::WindowEvent& event) {
    vesmire::relay_window_focus(window, event);
    if (event.kind != vesmire::platform::WindowEvent::Kind::LoadFinished) return;
    std::string want = vesmire::APP_ORIGIN + target;
    if (window.url() != want) {
      window.load_url(want);
      return;
    }
    std::printf("ready\n");
    std::fflush(stdout);
  });
}

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

std::optional<long> window_pid(Display* display, ::Window window) {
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

// Minimises the program's window the way a window manager does: by unmapping
// it (the virtual display runs none).
bool minimise(pid_t pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetErrorHandler(ignore_x_error);
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned int count = 0;
  bool done = false;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (window_pid(display, children[i]) != pid) continue;
      XUnmapWindow(display, children[i]);
      done = true;
    }
  }
  if (children) XFree(children);
  XSync(display, False);
  XCloseDisplay(display);
  return done;
}

std::optional<Share> measure(const std::string& self, const std::string& path, bool minimised, const fs::path& home) {
  std::error_code ignored;
  fs::create_directories(home / "cache", ignored);  // else WebKit's shader cache is off
  int out[2];
  if (pipe(out)) return std::nullopt;
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    execl(self.c_str(), self.c_str(), "--page", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[64];
  ssize_t n;
  while (text.find("ready") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, n);
  std::optional<Share> result;
  if (text.find("ready") != std::string::npos && (!minimised || minimise(pid))) {
    auto give_up = std::chrono::steady_clock::now() + SETTLE_AT_MOST;
    for (;;) {
      Ticks before = ticks_of(pid);
      auto start = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(1s);
      Share second = share(pid, before, ticks_of(pid), std::chrono::steady_clock::now() - start);
      if (second.own + second.web < QUIET || std::chrono::steady_clock::now() > give_up) break;
    }
    Ticks before = ticks_of(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(WINDOW);
    Ticks after = ticks_of(pid);
    result = share(pid, before, after, std::chrono::steady_clock::now() - start);
  }
  close(out[0]);
  // The web processes end with the program that started them.
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::this_thread::sleep_for(500ms);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--page") run_child(argv[2]);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no display: run under xvfb-run -a\n");
    return 1;
  }
  std::string self = fs::canonical("/proc/self/exe");
  fs::path home = fs::temp_directory_path() / ("idle-bench-" + std::to_string(getpid()));
  struct Case {
    const char* path;
    bool minimised;
  };
  // Pages given as arguments are measured shown, in place of the usual cases.
  std::vector<Case> cases{{"/", false},           {"/bazi.html", false},     {"/qimen.html", false},
                          {"/zhouyi.html", false}, {"/ganzhili.html", false}, {"/xuankong.html", false},
                          {"/bazi.html", true}};
  if (argc > 1) {
    cases.clear();
    for (int i = 1; i < argc; ++i) cases.push_back({argv[i], false});
  }
  int failures = 0;
  for (Case c : cases) {
    auto result = measure(self, c.path, c.minimised, home);
    if (!result) {
      std::printf("%-14s %-9s did not become ready\n", c.path, c.minimised ? "minimised" : "shown");
      ++failures;
      continue;
    }
    std::printf("%-14s %-9s idle %2.0f s: program %5.1f%%, web processes %5.1f%%, together %5.1f%% of one core\n",
                c.path, c.minimised ? "minimised" : "shown", std::chrono::duration<double>(WINDOW).count(),
                result->own, result->web, result->own + result->web);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return failures ? 1 : 0;
}
