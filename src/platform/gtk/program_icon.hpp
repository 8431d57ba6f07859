#pragma once
// The program's own icon, compiled in from icons/, as the default icon of
// every window.

namespace vesmire::platform {

// False when no picture of the icon could be read; windows then show the
// window manager's default.
bool set_program_icon();

}  // namespace vesmire::platform
