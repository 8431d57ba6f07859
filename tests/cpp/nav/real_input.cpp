/*
 * Sends pointer and key events through the X server, which delivers them as it does a device's.
 * Each call opens its own connection, queues its events without delays, waits for the server to
 * take them and closes again. When no display can be opened, the call returns without sending or
 * reporting anything.
 */
#include "real_input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The display with its keys' repeat off: a key pressed and released at once
// would repeat where a busy machine holds the server between the two for
// longer than the repeat delay, and a digit would be typed twice.
Display* open_for_input() {
  Display* display = XOpenDisplay(nullptr);
  if (display) XAutoRepeatOff(display);
  return display;
}

// Moves once, then queues the pairs with no sync between them, so that they count as one gesture:
// a count of 2 sends press, release, press, release.
void real_clicks(int x, int y, int count) {
  Display* display = open_for_input();
  if (!display) return;
  // Screen -1 means the screen the pointer is on now.
  XTestFakeMotionEvent(display, -1, x, y, 0);
  for (int k = 0; k < count; ++k) {
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
  }
  // Returns once the server has processed the requests; the page may still have to handle the
  // events.
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace

void real_click(int x, int y, bool ctrl, bool shift) {
  Display* display = open_for_input();
  if (!display) return;
  // XTest takes key codes, so the symbol is looked up in the server's current keyboard map.
  auto key = [&](KeySym sym, bool down) { XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, 0); };
  // Modifiers go down before the button and come up after it, so that both button events carry
  // them.
  if (ctrl) key(XK_Control_L, true);
  if (shift) key(XK_Shift_L, true);
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  if (shift) key(XK_Shift_L, false);
  if (ctrl) key(XK_Control_L, false);
  XSync(display, False);
  XCloseDisplay(display);
}

void real_double_click(int x, int y) { real_clicks(x, y, 2); }

void real_triple_click(int x, int y) { real_clicks(x, y, 3); }

void real_right_click(int x, int y) {
  Display* display = open_for_input();
  if (!display) return;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XTestFakeButtonEvent(display, 3, True, 0);
  XTestFakeButtonEvent(display, 3, False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

// No click is sent, so the key goes to whatever holds the keyboard focus.
void real_key(int x, int y, const char* name) {
  Display* display = open_for_input();
  if (!display) return;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

void real_chord(int x, int y, const std::vector<const char*>& names) {
  Display* display = open_for_input();
  if (!display || names.empty()) return;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  auto code = [&](const char* name) { return XKeysymToKeycode(display, XStringToKeysym(name)); };
  for (const char* name : names) XTestFakeKeyEvent(display, code(name), True, 0);
  // Released in reverse: {"Control_L", "z"} gives Control_L down, z down, z up, Control_L up.
  for (auto name = names.rbegin(); name != names.rend(); ++name) XTestFakeKeyEvent(display, code(*name), False, 0);
  XSync(display, False);
  XCloseDisplay(display);
}

void real_wheel(int x, int y, int notches) {
  Display* display = open_for_input();
  if (!display) return;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  // X reports a wheel notch as a button click: 3 sends three clicks of button 5, -2 two of button
  // 4, and 0 just moves the pointer.
  unsigned button = notches > 0 ? 5 : 4;
  for (int k = 0; k < (notches > 0 ? notches : -notches); ++k) {
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
  }
  XSync(display, False);
  XCloseDisplay(display);
}
