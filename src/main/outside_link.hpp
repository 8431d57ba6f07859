#pragma once
// Links meant for a window of their own open outside the program: the window
// never opens a second one.
#include "platform/window.hpp"

namespace vesmire {

// True for a link click that goes to the system's default handler: an http,
// https, mailto or tel address, followed by a plain left click on a link that
// asks for a new window, or by any click with Ctrl or Shift held.
bool opens_outside(const platform::LinkClick& click);

}  // namespace vesmire
