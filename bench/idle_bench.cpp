// Prints the processor time that the program (shell and web processes) uses
// while its window sits idle on each root page, beside a bare WebKitGTK window
// of our own serving the same page on the same scheme, the two started
// alternately in one run; then the same for the Four Pillars page with the
// windows minimised. A shown window has the keyboard focus, in the page's
// first text field where it has one, so a blinking caret counts. Figures are
// processor time, not wall time: on a busy machine compare each with its
// yardstick in the same run. The program runs its real start-up in a child
// process; the only addition is a window-event handler that moves the window
// to the page to measure and focuses the field.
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

#include "../tests/cpp/proc_files.hpp"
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

// Start-up (fonts, first paints, the page's own start-up timers and its first
// requests to the service) is over once three seconds in a row each use less
// than QUIET of one core, and no sooner than SETTLE_AT_LEAST after the page has
// loaded: the program's pages still work in bursts several seconds after their
// load. A page that never quietens is measured after SETTLE_AT_MOST all the same.
constexpr double QUIET = 20.0;
constexpr int QUIET_SECONDS = 3;
constexpr auto SETTLE_AT_LEAST = 10s;
constexpr auto SETTLE_AT_MOST = 40s;
constexpr auto WINDOW = 10s;  // the idle span measured
constexpr double AIM = 3.0;   // % of one core

struct Proc {
  pid_t ppid = 0;
  long ticks = 0;  // utime + stime
  std::string name;
};

std::map<pid_t, Proc> processes() {
  std::map<pid_t, Proc> result;
  for (pid_t pid : proc_files::processes()) {
    // A process that ended while read is left out.
    const std::string text = proc_files::text_of(proc_files::folder_of(pid) / "stat").value_or("");
    auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt
    // cminflt majflt cmajflt utime stime.
    std::string field;
    std::vector<std::string> fields;
    while (fields.size() < 13 && rest >> field) fields.push_back(field);
    if (fields.size() < 13) continue;
    result[pid] =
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

// Run in the page once it has loaded, in the program and in the bare window
// alike: the keyboard focus goes to the page's first visible text field,
// unless the page has already put it into one.
constexpr const char* FOCUS_FIELD = R"js((() => {
  const typed = new Set(['text', 'search', 'number', 'tel', 'email', 'url', 'password']);
  const field = (e) => !!e && (e.tagName === 'TEXTAREA' || (e.tagName === 'INPUT' && typed.has(e.type)))
    && !e.disabled && e.getClientRects().length > 0 && !e.closest('dialog:not([open])');
  if (field(document.activeElement)) return;
  const first = [...document.querySelectorAll('input, textarea')].find(field);
  if (first) first.focus({ preventScroll: true });
})())js";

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
    window.eval(FOCUS_FIELD);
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

// The top-level windows that the process shows.
std::vector<::Window> windows_of(Display* display, pid_t pid) {
  std::vector<::Window> found;
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      if (window_pid(display, children[i]) == pid) found.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return found;
}

// The virtual display runs no window manager, so the benchmark does its part:
// shown, the window gets the keyboard focus and the pointer rests outside it
// (no hover); minimised, the window is unmapped.
bool arrange(pid_t pid, bool minimised) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XSetErrorHandler(ignore_x_error);
  auto found = windows_of(display, pid);
  for (::Window window : found) {
    if (minimised) {
      XUnmapWindow(display, window);
      continue;
    }
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  }
  Screen* screen = DefaultScreenOfDisplay(display);
  XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, WidthOfScreen(screen) - 1,
               HeightOfScreen(screen) - 1);
  XSync(display, False);
  XCloseDisplay(display);
  return !found.empty();
}

enum class Subject { Program, Bare };

pid_t start(Subject subject, const std::string& self, const std::string& path, const fs::path& home, int out) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  dup2(out, STDOUT_FILENO);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  if (subject == Subject::Program) {
    execl(self.c_str(), self.c_str(), "--page", path.c_str(), static_cast<char*>(nullptr));
  } else {
    std::string address = vesmire::APP_ORIGIN + path;
    execl(BARE_WINDOW, BARE_WINDOW, address.c_str(), FOCUS_FIELD, static_cast<char*>(nullptr));
  }
  _exit(127);
}

std::optional<Share> measure(Subject subject, const std::string& self, const std::string& path, bool minimised,
                             const fs::path& home) {
  std::error_code ignored;
  fs::remove_all(home, ignored);                    // each start alike: nothing stored, no caches of the last page
  fs::create_directories(home / "cache", ignored);  // else WebKit's shader cache is off
  int out[2];
  if (pipe(out)) return std::nullopt;
  pid_t pid = start(subject, self, path, home, out[1]);
  close(out[1]);
  std::string text;
  char buffer[64];
  ssize_t n;
  while (text.find("ready") == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, n);
  std::optional<Share> result;
  if (text.find("ready") != std::string::npos && arrange(pid, minimised)) {
    auto loaded = std::chrono::steady_clock::now();
    for (int quiet = 0; quiet < QUIET_SECONDS && std::chrono::steady_clock::now() < loaded + SETTLE_AT_MOST;) {
      Ticks before = ticks_of(pid);
      auto start = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(1s);
      Share second = share(pid, before, ticks_of(pid), std::chrono::steady_clock::now() - start);
      quiet = second.own + second.web < QUIET ? quiet + 1 : 0;
      if (std::chrono::steady_clock::now() < loaded + SETTLE_AT_LEAST) quiet = 0;
    }
    Ticks before = ticks_of(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(WINDOW);
    Ticks after = ticks_of(pid);
    result = share(pid, before, after, std::chrono::steady_clock::now() - start);
  }
  close(out[0]);
  // The web processes end with the process that started them.
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::this_thread::sleep_for(500ms);
  return result;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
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
    std::string path;
    bool minimised;
  };
  // Every root page, then one with the window minimised; pages given as
  // arguments are measured shown, in place of these.
  std::vector<Case> cases;
  for (const char* page : {"/", "/meihua.html", "/liuyao.html", "/bazi.html", "/ziwei.html", "/xuankong.html",
                           "/qimen.html", "/liuren.html", "/ganzhili.html", "/zhouyi.html", "/zhiyingbi.html",
                           "/shuoming.html", "/xiazai.html"})
    cases.push_back({page, false});
  cases.push_back({"/bazi.html", true});
  if (argc > 1) {
    cases.clear();
    for (int i = 1; i < argc; ++i) cases.push_back({argv[i], false});
  }
  std::printf("Idle processor time, %% of one core over %.0f s: the program (shell + web processes) beside a bare\n"
              "WebKitGTK window serving the same page, started alternately; shown windows have the keyboard focus,\n"
              "in the page's first text field where it has one. Aim: the program under %.0f%%.\n",
              std::chrono::duration<double>(WINDOW).count(), AIM);
  std::printf("load average at the start: %s\n", load_average().c_str());
  std::printf("%-15s %-9s %8s %8s %8s %8s %7s %6s %6s\n", "page", "window", "program", "(shell", "web)", "bare",
              "ratio", "aim", "load");
  int failures = 0, missed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Alternate which goes first, so that a change in the machine's load
    // falls on both alike.
    std::optional<Share> program, bare;
    if (i % 2 == 0) {
      program = measure(Subject::Program, self, c.path, c.minimised, home);
      bare = measure(Subject::Bare, self, c.path, c.minimised, home);
    } else {
      bare = measure(Subject::Bare, self, c.path, c.minimised, home);
      program = measure(Subject::Program, self, c.path, c.minimised, home);
    }
    const char* shown = c.minimised ? "minimised" : "shown";
    if (!program || !bare) {
      std::printf("%-15s %-9s %s did not become ready\n", c.path.c_str(), shown, !program ? "program" : "bare window");
      std::fflush(stdout);
      ++failures;
      continue;
    }
    double mine = program->own + program->web, theirs = bare->own + bare->web;
    bool met = mine < AIM;
    std::string load = load_average();
    missed += !met;
    std::printf("%-15s %-9s %7.1f%% %7.1f%% %7.1f%% %7.1f%% %7.2f %6s %6s\n", c.path.c_str(), shown, mine,
                program->own, program->web, theirs, theirs > 0 ? mine / theirs : 0.0, met ? "met" : "MISSED",
                load.substr(0, load.find(' ')).c_str());
    std::fflush(stdout);
  }
  std::printf("load average at the end: %s\n", load_average().c_str());
  std::error_code ignored;
  fs::remove_all(home, ignored);
  return failures || missed ? 1 : 0;
}
