#pragma once
// What of a process group still runs: the program's and its engine's
// processes end a moment after it, and nothing of them may outlive that.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace group_processes {

// Processes of the group `group` that still run (a zombie has ended), each as
// "pid (name)".
inline std::vector<std::string> running_in_group(pid_t group) {
  std::vector<std::string> found;
  std::error_code e;
  for (std::filesystem::directory_iterator process("/proc", e), end; !e && process != end; process.increment(e)) {
    const std::string name = process->path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(process->path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    // pid (name) state ppid pgrp ...: the name may hold blanks and brackets.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') found.push_back(stat.substr(0, close + 1));
  }
  return found;
}

}  // namespace group_processes
