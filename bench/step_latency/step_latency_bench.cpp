// Prints, for each step a person takes on the tool pages (a time step, a
// palace, a tab, a cast, a search), the time from a real input event to the
// first changed pixels of the real window: median and slowest of several
// tries. Beside them stands the yardstick: the same click on a bare WebKitGTK
// window whose page changes one line of text, measured the same way in the
// same run; then the ratio, and the load average. Where the program paints
// plainly (no GPU), the bare window painted the same way follows, once for
// the line and once for a change of the whole view: the floor under the
// steps on this machine. The control's own box (its pressed look, a typed
// letter) and the page's endless animations are left out of the comparison:
// they are no answer of the page to the step. Then, for each step, where its
// time went by marks the page notes.
// The program runs its real start-up in a child process; the only additions
// are a window-event handler and a line protocol on its standard input that
// move the window to a page and ask the page where its controls are.
// Run under a display: xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/step_latency_bench [tries] [page ...]
// To try what a change to the pages would do, --with=SCRIPT runs SCRIPT (one
// line: the protocol's) as a page function on each page as it arrives (a
// style sheet added, say).
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/navigation_policy.hpp"
#include "main/start_up.hpp"
#include "platform/gtk/painting.hpp"
#include "probe/menu_probe.hpp"
#include "probe/probe.hpp"
#include "url/app_origin.hpp"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

const vesmire::FileTable& web_file_table();

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// A step whose pixels have not changed after this long counts as lost.
constexpr auto GIVE_UP = 5s;
// Before each try the window must stand still this long (caret, hover and
// transitions of the try before), but no longer than SETTLE_AT_MOST.
constexpr auto STILL = 400ms;
constexpr auto SETTLE_AT_MOST = 8s;
constexpr int REPLY_FD = 3;
// Tries of a step not counted, made first on each page and on the yardstick.
constexpr int WARM_UP = 3;

// ---- the child: the real program, steered over its standard input ----

std::optional<vesmire::platform::Window> shown;

void reply(const std::string& line) {
  std::string text = line + "\n";
  if (write(REPLY_FD, text.data(), text.size()) < 0) _exit(1);
}

gboolean on_command(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* read = nullptr;
  if (g_io_channel_read_line(channel, &read, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL || !read) _exit(0);
  std::string line(read);
  g_free(read);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.rfind("go ", 0) == 0) {
    shown->load_url(vesmire::APP_ORIGIN + line.substr(3));  // answered by "loaded"
  } else if (line.rfind("js ", 0) == 0) {
    auto result = vesmire::platform::run_page_function(*shown, line.substr(3), vesmire::platform::SCRIPT_LIMIT);
    std::string value = result.value;
    std::replace(value.begin(), value.end(), '\n', ' ');
    reply((result.ok ? "ok " : "err ") + value);
  } else if (line == "origin") {
    auto at = vesmire::platform::page_origin(*shown);
    reply("ok " + std::to_string(at.x) + " " + std::to_string(at.y));
  }
  return G_SOURCE_CONTINUE;
}

[[noreturn]] void run_child() {
  run_program(web_file_table(), [](vesmire::platform::Window& window, const vesmire::platform::WindowEvent& event) {
    vesmire::relay_window_focus(window, event);
    if (event.kind != vesmire::platform::WindowEvent::Kind::LoadFinished) return;
    if (!shown) {
      // A blinking caret would read as a change that no step made.
      g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
      g_io_add_watch(g_io_channel_unix_new(STDIN_FILENO), GIOCondition(G_IO_IN | G_IO_HUP), on_command, nullptr);
    }
    shown = window;
    reply("loaded");
  });
}

// ---- the parent: input from the display server, pixels read back ----

struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
};

// `env`, when given, is one more "NAME=value" for the child's environment.
Child start(const std::vector<std::string>& argv, const fs::path& home, const char* env = nullptr) {
  int in[2], out[2];
  if (pipe(in) || pipe(out)) return {};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], REPLY_FD);
    close(in[1]);
    close(out[0]);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    if (env) putenv(const_cast<char*>(env));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, fdopen(in[1], "w"), fdopen(out[0], "r")};
}

void stop(Child& child) {
  if (child.pid <= 0) return;
  if (child.to) std::fclose(child.to);
  kill(child.pid, SIGTERM);
  int status;
  waitpid(child.pid, &status, 0);
  if (child.from) std::fclose(child.from);
  child = {};
  std::this_thread::sleep_for(500ms);  // the web processes end with the program
}

// The next reply line that starts with `prefix` ("loaded", "ok"/"err").
std::optional<std::string> expect(Child& child, const std::string& prefix) {
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, child.from)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind(prefix, 0) == 0) return line;
    if (prefix == "ok" && line.rfind("err", 0) == 0) return line;
  }
  return std::nullopt;
}

std::optional<std::string> ask(Child& child, const std::string& command, const std::string& answer = "ok") {
  std::fprintf(child.to, "%s\n", command.c_str());
  std::fflush(child.to);
  auto line = expect(child, answer);
  if (!line || line->rfind("err", 0) == 0) return std::nullopt;
  return line->size() > answer.size() ? line->substr(answer.size() + 1) : std::string();
}

std::optional<std::string> page_js(Child& child, const std::string& body) { return ask(child, "js " + body); }

// Reads a rectangle of the screen into shared memory, so that a poll costs
// a copy and not a round trip of the pixels through the socket.
class ScreenArea {
 public:
  ScreenArea(Display* display, int x, int y, int width, int height) : display_(display), x_(x), y_(y) {
    int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, nullptr,
                             &shm_, width, height);
    shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * image_->height, IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display, &shm_);
    XSync(display, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }
  ~ScreenArea() {
    XShmDetach(display_, &shm_);
    XSync(display_, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  ScreenArea(const ScreenArea&) = delete;
  ScreenArea& operator=(const ScreenArea&) = delete;

  const std::string& grab() {
    XShmGetImage(display_, DefaultRootWindow(display_), image_, x_, y_, AllPlanes);
    pixels_.assign(image_->data, static_cast<size_t>(image_->bytes_per_line) * image_->height);
    int bytes = image_->bits_per_pixel / 8;
    for (const Rect& r : masked_) {
      int left = std::clamp(r.x, 0, image_->width), right = std::clamp(r.x + r.width, 0, image_->width);
      for (int row = std::clamp(r.y, 0, image_->height); row < std::clamp(r.y + r.height, 0, image_->height); ++row)
        std::fill_n(pixels_.begin() + row * image_->bytes_per_line + left * bytes, (right - left) * bytes, '\0');
    }
    return pixels_;
  }

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Left out of every reading: what moves on its own (page coordinates).
  void mask(std::vector<Rect> rects) { masked_ = std::move(rects); }

 private:
  Display* display_;
  int x_, y_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  std::string pixels_;
  std::vector<Rect> masked_;
};

// The boxes of the page's endless animations (a turning ring, a breathing
// seal): their own steps are no step of the person's.
const char* const ENDLESS =
    "return document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations === Infinity)"
    ".map((a) => { const r = a.effect.target.getBoundingClientRect();"
    " return [Math.floor(r.x) - 2, Math.floor(r.y) - 2, Math.ceil(r.width) + 4, Math.ceil(r.height) + 4]; }).flat()";

std::vector<ScreenArea::Rect> rects_in(const std::string& json) {
  std::vector<ScreenArea::Rect> out;
  std::vector<int> numbers;
  for (const char* at = json.c_str(); *at; ++at) {
    if (*at == '-' || (*at >= '0' && *at <= '9')) {
      char* end = nullptr;
      numbers.push_back(static_cast<int>(std::strtol(at, &end, 10)));
      at = end - 1;
    }
  }
  for (size_t i = 0; i + 3 < numbers.size(); i += 4) out.push_back({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
  return out;
}

// Waits until the screen stands still for STILL; returns what it shows.
std::string settled(ScreenArea& screen) {
  std::string last = screen.grab();
  auto still_since = Clock::now(), give_up = Clock::now() + SETTLE_AT_MOST;
  while (Clock::now() - still_since < STILL && Clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
    const std::string& now = screen.grab();
    if (now != last) {
      last = now;
      still_since = Clock::now();
    }
  }
  return last;
}

struct Input {
  int x = 0, y = 0;             // screen coordinates of the control
  const char* key = nullptr;    // X key-symbol name; none: a left click
  ScreenArea::Rect box;         // the control's own box, in page coordinates
};

double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Change {
  double sent = 0;           // ms of the wall clock, as the page's marks
  std::optional<double> ms;  // to the first changed pixels; nothing after GIVE_UP
};

// Sends the input and waits for the screen to differ from `before`.
Change time_to_change(Display* display, ScreenArea& screen, const std::string& before, const Input& input) {
  Clock::time_point sent;
  Change change;
  if (input.key) {
    KeyCode code = XKeysymToKeycode(display, XStringToKeysym(input.key));
    change.sent = epoch_ms();
    sent = Clock::now();
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
  } else {
    change.sent = epoch_ms();
    sent = Clock::now();
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
  }
  XFlush(display);
  while (Clock::now() - sent < GIVE_UP) {
    if (screen.grab() != before) {
      change.ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
      break;
    }
  }
  return change;
}

// Marks the page notes of a step, by the wall clock: the input reaches the
// page, the page's own handlers are done, the style and layout they call for
// are done, the next frame starts, and that frame's paint is done (a task
// queued from the frame runs after it). What follows until the pixels change
// is compositing and the window's drawing. The layout is asked for at the end
// of the handlers so that it is timed apart: WebKit runs it in a task of its
// own before the frame anyway, where it would pass for a wait for the frame.
const char* const MARKS =
    "if (!window.__stepMarks) {"
    " const m = window.__stepMarks = []; const at = () => performance.timeOrigin + performance.now();"
    " const first = () => { if (!m.length) m.push(at()); };"
    " const done = () => { if (m.length !== 1) return; m.push(at());"
    "  document.body.offsetHeight; m.push(at());"
    "  requestAnimationFrame(() => { m.push(at()); const c = new MessageChannel();"
    "   c.port1.onmessage = () => m.push(at()); c.port2.postMessage(0); }); };"
    " for (const type of ['mousedown', 'keydown']) addEventListener(type, first, true);"
    " for (const type of ['click', 'keydown']) addEventListener(type, done, false);"
    "}"
    "window.__stepMarks.length = 0";

constexpr int PARTS = 6;
const char* const PART_NAMES[PARTS] = {"input", "handlers", "layout", "to frame", "paint", "to pixels"};

// The step's time split at the page's marks; nothing when a mark is missing.
std::optional<std::array<double, PARTS>> split(const std::string& marks, const Change& change) {
  double m[5];
  if (!change.ms ||
      std::sscanf(marks.c_str(), "[%lf,%lf,%lf,%lf,%lf]", &m[0], &m[1], &m[2], &m[3], &m[4]) != 5)
    return std::nullopt;
  return std::array<double, PARTS>{m[0] - change.sent, m[1] - m[0], m[2] - m[1], m[3] - m[2], m[4] - m[3],
                                   change.sent + *change.ms - m[4]};
}

struct Figures {
  double median = 0, max = 0;
  int lost = 0;
};

Figures figures_of(std::vector<double> ms, int lost) {
  std::sort(ms.begin(), ms.end());
  Figures f;
  f.lost = lost;
  if (!ms.empty()) {
    f.median = ms[ms.size() / 2];
    f.max = ms.back();
  }
  return f;
}

struct Step {
  const char* page;
  const char* name;
  std::string target;  // a CSS selector: what is clicked, or focused for a key
  const char* key;     // X key-symbol name; none: a click on the target
  std::string before;  // page function run before each try (another tab chosen, a cast undone)
};

// A nudge of a dial's day or month, which stop at their ends, where a nudge
// changes nothing: before each try the field is turned back from an end it
// would reach, by the other nudge of the same cell, so that every try times a
// change whatever the date of the run.
Step field_nudge(const char* page, const char* name, const std::string& cell, int dir, int end) {
  const std::string toward = dir > 0 ? "up" : "dn", back = dir > 0 ? "dn" : "up";
  const std::string reached = (dir > 0 ? "v >= " : "v <= ") + std::to_string(end);
  return {page, name, cell + " .cell__nudge--" + toward, nullptr,
          "const c = document.querySelector('" + cell + "'); const v = Number(c.querySelector('.cell__val').value);"
          " if (" + reached + ") for (let i = 0; i < " + std::to_string(dir > 0 ? 14 : 6) + "; i++)"
          " c.querySelector('.cell__nudge--" + back + "').click()"};
}

// What a person does on each tool page. The time steps are the dial's nudges
// and the pages' own step buttons and keys.
const std::vector<Step> STEPS = {
    {"/bazi.html", "时 +1", "#cells .cell[data-key=\"h\"] .cell__nudge--up", nullptr, {}},
    field_nudge("/bazi.html", "日 +1", "#cells .cell[data-key=\"d\"]", 1, 28),
    field_nudge("/bazi.html", "月 -1", "#cells .cell[data-key=\"m\"]", -1, 1),
    {"/bazi.html", "年 +1", "#cells .cell[data-key=\"y\"] .cell__nudge--up", nullptr, {}},
    {"/bazi.html", "命盘 tab", "#modeMing", nullptr, "document.getElementById('modePin').click()"},
    {"/ziwei.html", "加时辰", "#increaseShichen", nullptr, {}},
    {"/ziwei.html", "palace", ".palace:not(.is-selected)", nullptr, {}},
    {"/ziwei.html", "排盘 tab", "#modePan", nullptr, "document.getElementById('modeShi').click()"},
    {"/qimen.html", "后一时辰", "#next", nullptr, {}},
    field_nudge("/qimen.html", "日 +1", ".cell[data-key=\"d\"]", 1, 28),
    field_nudge("/qimen.html", "月 -1", ".cell[data-key=\"m\"]", -1, 1),
    {"/qimen.html", "年 +1", ".cell[data-key=\"y\"] .cell__nudge--up", nullptr, {}},
    {"/qimen.html", "日家", "[role=radio][data-v=\"日\"]", nullptr,
     "document.querySelector('[role=radio][data-v=\"时\"]').click()"},
    {"/liuren.html", "后一时辰", "#next", nullptr, {}},
    field_nudge("/liuren.html", "日 +1", ".cell[data-key=\"d\"]", 1, 28),
    field_nudge("/liuren.html", "月 -1", ".cell[data-key=\"m\"]", -1, 1),
    {"/liuren.html", "年 +1", ".cell[data-key=\"y\"] .cell__nudge--up", nullptr, {}},
    {"/liuren.html", "已存 tab", "#recordsTab", nullptr, "document.getElementById('chartTab').click()"},
    {"/xuankong.html", "年 +1", "#yearVal", "Up", {}},
    {"/xuankong.html", "宅盘 tab", ".mode__btn[data-mode=\"zhai\"]", nullptr,
     "document.querySelector('.mode__btn[data-mode=\"shi\"]').click()"},
    {"/ganzhili.html", "日 +1", "#grid button[aria-selected=\"true\"], #grid button[tabindex=\"0\"]", "Right", {}},
    {"/ganzhili.html", "下一月", "#nextMonth", nullptr, {}},
    {"/ganzhili.html", "年 +1", "#yearVal", "Up", {}},
    {"/meihua.html", "cast", "#cast", nullptr, "document.getElementById('tabShi').click()"},
    {"/meihua.html", "时辰 tab", "#tabShi", nullptr, "document.getElementById('tabXiang').click()"},
    {"/liuyao.html", "toss", "#toss", nullptr,
     "document.getElementById('coinTab').click();"
     "const r = document.getElementById('resetToss'); if (!r.disabled) r.click()"},
    {"/liuyao.html", "铜钱 tab", "#coinTab", nullptr, "document.getElementById('manualTab').click()"},
    {"/zhiyingbi.html", "toss", "#toss", nullptr, {}},
    {"/zhouyi.html", "search key", "#q", "q", "const q = document.getElementById('q'); q.value = ''; q.dispatchEvent(new Event('input'))"},
    {"/zhouyi.html", "hexagram", "#deck [data-n=\"2\"]", nullptr, "document.querySelector('#deck [data-n=\"1\"]').click()"},
};

// `text` padded with spaces to `columns`; a CJK character takes two.
std::string padded(const std::string& text, size_t columns) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    width += byte >= 0xE0 ? 2 : 1;
  }
  return text + std::string(width < columns ? columns - width : 1, ' ');
}

// The yardstick: a bare window whose page changes a line of text on a click.
const char* const YARDSTICK_PAGE =
    "data:text/html;charset=utf-8,<!doctype html><meta charset=utf-8>"
    "<body style='margin:0;background:%23f4efe6;font:16px sans-serif'>"
    "<button id=b style='position:fixed;left:40px;top:40px;width:240px;height:80px'"
    " onclick='t.textContent=++n'>step</button><p id=t style='position:fixed;left:40px;top:160px'>0</p>"
    "<script>let n=0</script>";

// The same button over a view-filling block of Chinese text on a ground that
// both change with each click: a step that repaints the whole view, as most
// steps of the tools do, with no page work to speak of. (%25 is a percent
// sign in the address.)
const char* const WHOLE_VIEW_PAGE =
    "data:text/html;charset=utf-8,<!doctype html><meta charset=utf-8>"
    "<body style='margin:0;font:16px serif;line-height:20px'>"
    "<button id=b style='position:fixed;left:40px;top:40px;width:240px;height:80px;z-index:1'"
    " onclick='draw(++n)'>step</button><div id=v style='position:fixed;inset:0;padding:140px 40px 0'></div>"
    "<script>let n=0;const t='\u7532\u4e59\u4e19\u4e01\u620a\u5df1\u5e9a\u8f9b\u58ec\u7678\u5b50\u4e11';"
    "function draw(k){let h='';for(let r=0;r<32;r++){let l='';for(let i=0;i<70;i++)l+=t[(i+r+k)%2512];"
    "h+='<div>'+l+'</div>'}v.innerHTML=h;v.style.background=k&1?'%23f4efe6':'%23efe8da'}draw(0)</script>";

// The middle of the target on the screen, or nothing when the page has none.
std::optional<Input> locate(Child& child, int ox, int oy, const Step& step) {
  std::string selector = step.target;
  std::string escaped;
  for (char c : selector) escaped += c == '\'' ? std::string("\\'") : std::string(1, c);
  auto at = page_js(child, "const e = document.querySelector('" + escaped +
                               "'); if (!e) return null; e.scrollIntoView({block: 'nearest'});"
                               "const r = e.getBoundingClientRect();" +
                               (step.key ? std::string("e.focus();") : std::string()) +
                               "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2),"
                               " Math.floor(r.x) - 2, Math.floor(r.y) - 2, Math.ceil(r.width) + 4, Math.ceil(r.height) + 4]");
  Input input;
  if (!at || std::sscanf(at->c_str(), "[%d,%d,%d,%d,%d,%d]", &input.x, &input.y, &input.box.x, &input.box.y,
                         &input.box.width, &input.box.height) != 6)
    return std::nullopt;
  input.x += ox;
  input.y += oy;
  input.key = step.key;
  return input;
}

// Windows of a program that is ending may go while they are looked at.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

std::optional<::Window> window_of(Display* display, pid_t pid) {
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  ::Window root_return, parent;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::optional<::Window> found;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                             &data) == Success &&
          data && n == 1 && *reinterpret_cast<long*>(data) == pid)
        found = children[i];
      if (data) XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

// Adds the bare window's tries on `page` to `ms`; counts those without a change
// in `lost`. `env` goes to the bare window's environment.
void yardstick(Display* display, const fs::path& home, int tries, std::vector<double>& ms, int& lost,
               const char* page = YARDSTICK_PAGE, const char* env = nullptr) {
  Child bare = start({BARE_WINDOW, page}, home, env);
  std::optional<::Window> window;
  for (auto give_up = Clock::now() + 60s; !window && Clock::now() < give_up; std::this_thread::sleep_for(100ms))
    window = window_of(display, bare.pid);
  if (!window) lost += tries;
  if (window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, *window, &attributes);
    int x = 0, y = 0;
    ::Window ignored;
    XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
    ScreenArea screen(display, x, y, attributes.width, attributes.height);
    screen.mask({{38, 38, 244, 84}});  // the button's own pressed look
    XTestFakeMotionEvent(display, -1, x + 160, y + 80, 0);
    XFlush(display);
    settled(screen);
    // Its first clicks are slower (caches, code compiled on first use): not counted.
    for (int i = 0; i < WARM_UP; ++i) time_to_change(display, screen, settled(screen), Input{x + 160, y + 80, nullptr, {}});
    for (int i = 0; i < tries; ++i) {
      std::string before = settled(screen);
      if (auto t = time_to_change(display, screen, before, Input{x + 160, y + 80, nullptr, {}}).ms) ms.push_back(*t);
      else ++lost;
    }
  }
  stop(bare);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") run_child();
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: xvfb-run -a -s '-screen 0 1600x1000x24' %s\n", argv[0]);
    return 2;
  }
  int tries = 9;
  std::vector<std::string> pages;
  std::string with;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--with=", 0) == 0) with = arg.substr(7);
    else if (arg[0] == '/') pages.push_back(arg);
    else tries = std::max(1, std::atoi(arg.c_str()));
  }
  Display* display = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (!display || !XTestQueryExtension(display, &event_base, &error_base, &major, &minor) || !XShmQueryExtension(display)) {
    std::fprintf(stderr, "the display lacks XTest or MIT-SHM\n");
    return 2;
  }
  XSetErrorHandler(ignore_x_error);
  fs::path home = fs::temp_directory_path() / ("step-latency-bench-" + std::to_string(getpid()));
  std::error_code ignored;
  fs::create_directories(home / "cache", ignored);  // else WebKit's shader cache is off

  // The yardstick is measured before the program and again after it.
  std::vector<double> bare_ms;
  int bare_lost = 0;
  yardstick(display, home, tries, bare_ms, bare_lost);
  double load_before[3] = {};
  getloadavg(load_before, 3);

  Child program = start({fs::canonical("/proc/self/exe").string(), "--child"}, home);
  if (!expect(program, "loaded")) {
    std::fprintf(stderr, "the program did not load its first page\n");
    return 1;
  }
  auto origin = ask(program, "origin");
  auto size = page_js(program, "return [innerWidth, innerHeight]");
  int ox = 0, oy = 0, width = 0, height = 0;
  if (!origin || !size || std::sscanf(origin->c_str(), "%d %d", &ox, &oy) != 2 ||
      std::sscanf(size->c_str(), "[%d,%d]", &width, &height) != 2) {
    std::fprintf(stderr, "cannot find the page on the screen\n");
    return 1;
  }
  auto screen = std::make_unique<ScreenArea>(display, ox, oy, width, height);

  struct Row {
    const Step* step;
    std::optional<Figures> figures;  // nothing: the page has no such control
    std::array<double, PARTS> parts;  // medians of the split tries
    size_t split_tries;
  };
  std::vector<Row> rows;
  std::string at;
  for (const Step& step : STEPS) {
    if (!pages.empty() && std::find(pages.begin(), pages.end(), step.page) == pages.end()) continue;
    if (at != step.page) {
      if (!ask(program, std::string("go ") + step.page, "loaded")) break;
      at = step.page;
      // Figures of the pages as they are would pass for the change's.
      if (!with.empty() && !page_js(program, with)) {
        std::fprintf(stderr, "%s: the --with script failed\n", step.page);
        stop(program);
        fs::remove_all(home, ignored);
        return 1;
      }
      std::this_thread::sleep_for(1s);  // its fonts and first paints
    }
    std::vector<double> ms;
    std::array<std::vector<double>, PARTS> part_ms;
    int lost = 0;
    bool found = true;
    for (int i = -WARM_UP; i < tries && found; ++i) {
      if (!step.before.empty()) page_js(program, step.before);
      auto input = locate(program, ox, oy, step);
      if (!input) {
        found = false;
        break;
      }
      // The pointer rests on the control first: its hover is not the step.
      XTestFakeMotionEvent(display, -1, input->x, input->y, 0);
      XFlush(display);
      page_js(program, MARKS);
      // The control's own look (pressed, a typed letter) is the browser's echo
      // of the input, not the page's answer to it: left out too.
      auto masked = rects_in(page_js(program, ENDLESS).value_or(""));
      masked.push_back(input->box);
      screen->mask(masked);
      std::string before = settled(*screen);
      Change change = time_to_change(display, *screen, before, *input);
      if (i < 0) continue;
      if (change.ms) ms.push_back(*change.ms);
      else ++lost;
      if (auto marks = page_js(program, "return window.__stepMarks"))
        if (auto parts = split(*marks, change))
          for (int k = 0; k < PARTS; ++k) part_ms[k].push_back((*parts)[k]);
    }
    std::array<double, PARTS> parts{};
    for (int k = 0; k < PARTS; ++k) parts[k] = figures_of(part_ms[k], 0).median;
    rows.push_back({&step, found ? std::optional<Figures>(figures_of(ms, lost)) : std::nullopt, parts,
                    part_ms[0].size()});
    std::fprintf(stderr, "%s %s: %s\n", step.page, step.name, found ? "measured" : "no such control");
  }
  double load_after[3] = {};
  getloadavg(load_after, 3);
  stop(program);
  screen.reset();
  yardstick(display, home, tries, bare_ms, bare_lost);
  Figures bare = figures_of(bare_ms, bare_lost);
  // Without a GPU the program paints plainly (as WebKit does with compositing
  // off): what a bare window painted so takes, for a line and for the whole
  // view, is the floor the steps stand on here.
  struct Floor {
    const char* name;
    const char* page;
    std::vector<double> ms;
    int lost = 0;
  };
  std::vector<Floor> floors;
  if (!vesmire::platform::has_render_node("/dev/dri")) {
    floors = {{"text change", YARDSTICK_PAGE, {}}, {"whole view", WHOLE_VIEW_PAGE, {}}};
    for (Floor& floor : floors)
      yardstick(display, home, tries, floor.ms, floor.lost, floor.page, "WEBKIT_DISABLE_COMPOSITING_MODE=1");
  }

  std::printf("first changed pixels after a real input event, %d tries a step (ms)\n", tries);
  std::printf("%-15s %-16s %8s %8s %9s\n", "page", "step", "median", "max", "ratio");
  std::printf("%-15s %-16s %8.1f %8.1f %9s  (%zu tries, before and after the program)\n", "bare window",
              "text change", bare.median, bare.max, "1.00x", bare_ms.size());
  int failures = bare_lost > 0;
  for (const Floor& floor : floors) {
    Figures f = figures_of(floor.ms, floor.lost);
    std::printf("%-15s %s %8.1f %8.1f %8.2fx  (painted plainly, like the program here)\n", "bare, plain",
                padded(floor.name, 16).c_str(), f.median, f.max, bare.median > 0 ? f.median / bare.median : 0.0);
    failures += floor.lost > 0;
  }
  for (const Row& row : rows) {
    std::printf("%-15s %s", row.step->page, padded(row.step->name, 16).c_str());
    if (!row.figures) {
      std::printf("   no such control (%s)\n", row.step->target.c_str());
      ++failures;
      continue;
    }
    const Figures& f = *row.figures;
    std::printf(" %8.1f %8.1f %8.2fx", f.median, f.max, bare.median > 0 ? f.median / bare.median : 0.0);
    if (f.lost) std::printf("  %d without a change", f.lost);
    std::printf("\n");
  }
  std::printf("\nwhere the time goes, medians of the tries the page marked (ms from the input event):\n%-15s %-16s",
              "page", "step");
  for (const char* name : PART_NAMES) std::printf(" %9s", name);
  std::printf("\n");
  for (const Row& row : rows) {
    if (!row.figures || !row.split_tries) continue;
    std::printf("%-15s %s", row.step->page, padded(row.step->name, 16).c_str());
    for (double part : row.parts) std::printf(" %9.1f", part);
    std::printf("\n");
  }
  std::printf("load average (1 min): %.2f before, %.2f after; %ld processors\n", load_before[0], load_after[0],
              sysconf(_SC_NPROCESSORS_ONLN));
  XCloseDisplay(display);
  fs::remove_all(home, ignored);
  return failures ? 1 : 0;
}
