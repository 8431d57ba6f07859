#pragma once
// Test support: the windows another process shows, seen through the display
// server (no window manager runs under the virtual display).
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

struct TopWindow {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen
};

// A mapped top-level window with this title, the last one stacked if several.
std::optional<TopWindow> shown_top_window(const std::string& title);

// Keeps a PNG picture of a window (by its id) once it shows more than a plain
// background, or whatever it shows at `limit`; false when no picture was kept.
bool keep_picture(unsigned long window, const std::filesystem::path& png, std::chrono::seconds limit);
