#pragma once
// What /proc tells of processes. A process may end at any moment, also
// between the open of one of its files and the read: what it took with it
// reads as gone (nothing), never as an error.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace proc_files {

// The whole of a file /proc shows; nothing when it cannot be read to its end.
inline std::optional<std::string> text_of(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char block[4096];
  ssize_t got;
  while ((got = ::read(fd, block, sizeof block)) != 0) {
    if (got > 0) {
      text.append(block, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

inline std::filesystem::path folder_of(pid_t pid) { return "/proc/" + std::to_string(pid); }

// The processes /proc lists now; some may be gone by the time they are read.
inline std::vector<pid_t> processes() {
  std::vector<pid_t> found;
  std::error_code e;
  for (std::filesystem::directory_iterator entry("/proc", e), end; !e && entry != end; entry.increment(e)) {
    const std::string name = entry->path().filename();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

// Of a process's stat: "pid (name)", its state, parent and group.
struct Stat {
  std::string named;
  char state = 0;
  pid_t parent = 0, group = 0;

  // The name alone, as the kernel keeps it (15 characters at most).
  std::string name() const { return named.substr(named.find('(') + 1, named.size() - named.find('(') - 2); }
};

// A stat line as the kernel writes it; nothing where it tells of a process
// being released. The kernel shows that in more than one form: state X, or
// the state it read before the release (Z) with the parent and group it read
// after, 0 and -1. A process not yet released always has a group.
inline std::optional<Stat> stat_from(const std::string& stat) {
  // pid (name) state ppid pgrp ...: the name may hold blanks and brackets.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || stat.find('(') > close) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  Stat found{stat.substr(0, close + 1)};
  if (!(rest >> found.state >> found.parent >> found.group)) return std::nullopt;
  if (found.state == 'X' || found.group < 0) return std::nullopt;
  return found;
}

inline std::optional<Stat> stat_of(pid_t pid) {
  const std::optional<std::string> stat = text_of(folder_of(pid) / "stat");
  if (!stat) return std::nullopt;
  return stat_from(*stat);
}

// The parent of process `pid`; 0 when it is gone.
inline pid_t parent_of(pid_t pid) {
  const auto stat = stat_of(pid);
  return stat ? stat->parent : 0;
}

// The program file a process runs; nothing when it is gone.
inline std::optional<std::filesystem::path> program_of(pid_t pid) {
  std::error_code gone;
  std::filesystem::path program = std::filesystem::read_symlink(folder_of(pid) / "exe", gone);
  if (gone) return std::nullopt;
  return program;
}

// What a process has open, as far as it could be read before it ended.
inline std::vector<std::filesystem::path> open_files_of(pid_t pid) {
  std::vector<std::filesystem::path> found;
  std::error_code e;
  for (std::filesystem::directory_iterator fd(folder_of(pid) / "fd", e), end; !e && fd != end; fd.increment(e)) {
    std::error_code closed;
    std::filesystem::path target = std::filesystem::read_symlink(fd->path(), closed);
    if (!closed) found.push_back(std::move(target));
  }
  return found;
}

// `root` and every process below it, as far as /proc shows them now.
inline std::vector<pid_t> tree_of(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (pid_t pid : processes())
    if (const auto stat = stat_of(pid)) children.emplace(stat->parent, pid);
  std::vector<pid_t> tree{root};
  for (std::size_t at = 0; at < tree.size(); ++at) {
    const auto [first, last] = children.equal_range(tree[at]);
    for (auto child = first; child != last; ++child) tree.push_back(child->second);
  }
  return tree;
}

// How long each thread of process `pid` has waited for a processor while it
// could run, by thread; nothing of a thread that is gone.
inline std::map<pid_t, std::chrono::nanoseconds> waits_of(pid_t pid) {
  std::map<pid_t, std::chrono::nanoseconds> waits;
  std::error_code e;
  for (std::filesystem::directory_iterator task(folder_of(pid) / "task", e), end; !e && task != end; task.increment(e)) {
    // "time on a processor, time waiting for one, time slices", in nanoseconds.
    std::istringstream stat(text_of(task->path() / "schedstat").value_or(""));
    long long ran = 0, waited = 0;
    if (stat >> ran >> waited) waits[std::stoi(task->path().filename())] = std::chrono::nanoseconds(waited);
  }
  return waits;
}

}  // namespace proc_files
