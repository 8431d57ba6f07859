#pragma once
// What of a process group still runs: the program's and its engine's
// processes end a moment after it, and nothing of them may outlive that.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace group_processes {

// What /proc tells of a process: "pid (name)", its state, parent and group;
// nothing when it is gone.
struct Stat {
  std::string named;
  char state = 0;
  pid_t parent = 0, group = 0;
};

inline std::optional<Stat> stat_of(const std::filesystem::path& process) {
  std::ifstream in(process / "stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // pid (name) state ppid pgrp ...: the name may hold blanks and brackets.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  Stat found{stat.substr(0, close + 1)};
  if (!(rest >> found.state >> found.parent >> found.group)) return std::nullopt;
  return found;
}

// The parent of process `pid`; 0 when it is gone.
inline pid_t parent_of(pid_t pid) {
  const auto stat = stat_of("/proc/" + std::to_string(pid));
  return stat ? stat->parent : 0;
}

// Processes of the group `group` that still run (a zombie has ended), each as
// "pid (name)".
inline std::vector<std::string> running_in_group(pid_t group) {
  std::vector<std::string> found;
  std::error_code e;
  for (std::filesystem::directory_iterator process("/proc", e), end; !e && process != end; process.increment(e)) {
    const std::string name = process->path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto stat = stat_of(process->path());
    if (stat && stat->group == group && stat->state != 'Z') found.push_back(stat->named);
  }
  return found;
}

}  // namespace group_processes
