#pragma once
// Window tests keep the webview's website data and caches in a folder of their
// own, never in the user's.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path use_scratch_home(const std::string& name) {
  auto home = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  // The folders go at the end while the web processes may still be running.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  return home;
}

// Removes a home the shell used. Its engine's processes may still be writing
// or removing files there as it goes: what they do meanwhile is no failure.
inline void remove_home(const std::filesystem::path& home) {
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
}
