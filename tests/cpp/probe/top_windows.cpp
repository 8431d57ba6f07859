/*
 * Looks at windows from outside the toolkit: it finds a top-level window by exact title over an X
 * connection of its own, and has ImageMagick's command-line tools take its picture and count the
 * colours. The window id from the search is what the capture takes. Capturing repeats until the
 * picture looks painted or time runs out.
 */
#include "probe/top_windows.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Colours of the picture below its top 80 rows, where a menu bar lies.
int distinct_colours(const std::filesystem::path& png) {
  // The %k format prints the number of unique colours. A tool that is missing, fails or exceeds
  // its ten seconds prints no number, which counts as 0.
  std::string command = "timeout 10 convert '" + png.string() + "' -crop +0+80 +repage -format %k info: 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  int colours = 0;
  if (std::fscanf(pipe, "%d", &colours) != 1) colours = 0;
  pclose(pipe);
  return colours;
}

std::string title_of(Display* display, Window window) {
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return title;
}

// A window may close between listing it and reading it; Xlib's own handler
// would end the test process for that.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<TopWindow> shown_top_window(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  auto previous = XSetErrorHandler(ignore_x_error);
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  std::optional<TopWindow> found;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {  // bottom to top
      XWindowAttributes a;
      if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable) continue;
      if (title_of(display, children[i]) != title) continue;
      // No break here: children come bottom to top, so of two windows with the same title the
      // upper one overwrites the lower.
      found = TopWindow{children[i], title, a.x, a.y, a.width, a.height};
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  // The handler is process-wide, so it is put back, but only after closing the display, which can
  // still bring in late errors.
  XSetErrorHandler(previous);
  return found;
}

bool keep_picture(unsigned long window, const std::filesystem::path& png, std::chrono::seconds limit) {
  std::string command = "timeout 10 import -window " + std::to_string(window) + " '" + png.string() + "' 2>/dev/null";
  auto deadline = std::chrono::steady_clock::now() + limit;
  bool kept = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // Once a capture has succeeded, a later failed attempt does not undo it.
    kept = std::system(command.c_str()) == 0 || kept;
    // With 16 colours or fewer the window may not be painted yet, so another try follows; at the
    // limit a plain picture still returns true.
    if (kept && distinct_colours(png) > 16) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return kept;
}
