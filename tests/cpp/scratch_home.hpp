#pragma once
// Window tests keep the webview's website data and caches in a folder of their
// own, never in the user's.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A new, empty folder `name`-XXXXXX under the temporary folder. Never one
// named by the process id: ids come round again, and an earlier process of
// the same id may have left its folder behind (its engine still writing as it
// went, or a mount of a child's own namespace in it).
inline std::filesystem::path fresh_folder(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw std::filesystem::filesystem_error("mkdtemp", pattern, std::error_code(errno, std::generic_category()));
  return pattern;
}

inline std::filesystem::path use_scratch_home(const std::string& name) {
  auto home = fresh_folder(name);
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
