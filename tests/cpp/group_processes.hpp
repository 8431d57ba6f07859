#pragma once
// What of a process group still runs: the program's and its engine's
// processes end a moment after it, and nothing of them may outlive that.
#include <sys/types.h>

#include <string>
#include <vector>

#include "proc_files.hpp"

namespace group_processes {

// Processes of the group `group` that still run (a zombie has ended, and one
// gone while read is not counted), each as "pid (name)".
inline std::vector<std::string> running_in_group(pid_t group) {
  std::vector<std::string> found;
  for (pid_t pid : proc_files::processes()) {
    const auto stat = proc_files::stat_of(pid);
    if (stat && stat->group == group && stat->state != 'Z') found.push_back(stat->named);
  }
  return found;
}

}  // namespace group_processes
