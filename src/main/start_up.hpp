#pragma once
#include "assets/file_table.hpp"
#include "platform/application.hpp"
#include "platform/window.hpp"

namespace vesmire {

// What the program does as its loop starts and ends.
void on_run_event(platform::AppHandle app, platform::RunEvent event);

// Assembles the application, builds its context on the context thread and
// runs the event loop until the last window closes. Never returns; fatal
// start-up failures end the process with exit code 101.
[[noreturn]] void run_program(const FileTable& files, platform::WindowEventHandler on_window_event);

}  // namespace vesmire
