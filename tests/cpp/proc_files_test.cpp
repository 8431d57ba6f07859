// What /proc tells of a process that is alive, gone before the read, or
// ending while it is read: the last reads as gone, never as an error.
#include "proc_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "group_processes.hpp"
#include "probe/hang_limit.hpp"
#include "scratch_home.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A child of this process in a group of its own, holding `file` open; it
// ends at once where `at_once`, else when killed.
pid_t child(const fs::path& file, bool at_once) {
  const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    while (!at_once) ::pause();
    ::_exit(0);
  }
  // Both sides set the group, so that it holds whichever runs first.
  if (pid > 0) ::setpgid(pid, pid);
  ::close(held);
  return pid;
}

// Everything the helpers tell of one process, as the tests read it.
struct Told {
  std::optional<proc_files::Stat> stat;
  pid_t parent = 0;
  std::optional<fs::path> program;
  std::vector<fs::path> open;
  std::optional<std::string> comm;
  std::vector<std::string> in_group;
  bool listed = false;
};

Told told_of(pid_t pid) {
  Told told;
  told.stat = proc_files::stat_of(pid);
  told.parent = proc_files::parent_of(pid);
  told.program = proc_files::program_of(pid);
  told.open = proc_files::open_files_of(pid);
  told.comm = proc_files::text_of(proc_files::folder_of(pid) / "comm");
  told.in_group = group_processes::running_in_group(pid);
  const std::vector<pid_t> all = proc_files::processes();
  told.listed = std::find(all.begin(), all.end(), pid) != all.end();
  return told;
}

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

class ProcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_folder("proc-files");
    file_ = folder_ / "held";
    std::ofstream(file_) << "held";
    self_ = *proc_files::program_of(::getpid());
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_, file_, self_;
};

TEST_F(ProcFiles, AProcessAliveIsToldWhole) {
  const pid_t pid = child(file_, false);
  ASSERT_GT(pid, 0);
  const Told told = told_of(pid);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  ASSERT_TRUE(told.stat.has_value());
  EXPECT_EQ(told.stat->named, std::to_string(pid) + " (" + told.stat->name() + ")");
  EXPECT_EQ(told.stat->name() + "\n", told.comm.value_or("gone"));
  EXPECT_EQ(told.stat->parent, ::getpid());
  EXPECT_EQ(told.stat->group, pid);
  EXPECT_NE(told.stat->state, 'Z');
  EXPECT_EQ(told.parent, ::getpid());
  EXPECT_EQ(told.program, self_);
  EXPECT_NE(std::find(told.open.begin(), told.open.end(), file_), told.open.end()) << file_;
  EXPECT_EQ(told.in_group, std::vector<std::string>{told.stat->named});
  EXPECT_TRUE(told.listed);
}

TEST_F(ProcFiles, AProcessGoneBeforeTheReadIsToldAsGone) {
  // Its number may be taken by a new process meanwhile: then once more.
  for (int tries = 0; tries < 100; ++tries) {
    const pid_t pid = child(file_, true);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    const Told told = told_of(pid);
    if (alive(pid)) continue;
    EXPECT_FALSE(told.stat.has_value());
    EXPECT_EQ(told.parent, 0);
    EXPECT_FALSE(told.program.has_value());
    EXPECT_TRUE(told.open.empty());
    EXPECT_FALSE(told.comm.has_value());
    EXPECT_TRUE(told.in_group.empty());
    EXPECT_FALSE(told.listed);
    return;
  }
  FAIL() << "every number was taken again at once";
}

// Stat lines as the kernel writes them, the forms of a process being released
// among them: the kernel reads the state first and the parent and group after,
// so that a release in between shows a zombie with parent 0 and group -1.
TEST(ProcStat, ALineTellsTheProcessOrThatItIsBeingReleased) {
  struct Case {
    const char* line;
    std::optional<proc_files::Stat> read;
  };
  using S = proc_files::Stat;
  const std::vector<Case> cases = {
      {"4100 (test_helper_tes) S 4000 4100 4000 34816 4000 4194560 90 0 0 0\n", S{"4100 (test_helper_tes)", 'S', 4000, 4100}},
      {"4101 (a) b (c)) R 4000 4000 4000 0 -1 0\n", S{"4101 (a) b (c))", 'R', 4000, 4000}},
      // Ended, not yet waited for: it still has its parent and group.
      {"4102 (sh) Z 4000 4102 4000 0 -1 4227084\n", S{"4102 (sh)", 'Z', 4000, 4102}},
      // A kernel thread and a namespace's first process have no parent, a kernel thread no group either.
      {"2 (kthreadd) S 0 0 0 0 -1 2129984\n", S{"2 (kthreadd)", 'S', 0, 0}},
      {"1 (init) S 0 1 1 0 -1 4194560\n", S{"1 (init)", 'S', 0, 1}},
      // Being released.
      {"28755 (test_helper_tes) Z 0 -1 -1 0 -1 4227148\n", std::nullopt},
      {"28756 (test_helper_tes) X 0 -1 -1 0 -1 4227148\n", std::nullopt},
      {"28757 (test_helper_tes) X 4000 28757 4000 0 -1 4227148\n", std::nullopt},
      // Cut short.
      {"28758 (test_helper_tes", std::nullopt},
      {"28759 (test_helper_tes) Z 4000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<S> read = proc_files::stat_from(c.line);
    ASSERT_EQ(read.has_value(), c.read.has_value()) << c.line;
    if (!read) continue;
    EXPECT_EQ(read->named, c.read->named) << c.line;
    EXPECT_EQ(read->state, c.read->state) << c.line;
    EXPECT_EQ(read->parent, c.read->parent) << c.line;
    EXPECT_EQ(read->group, c.read->group) << c.line;
  }
  EXPECT_EQ(proc_files::stat_from("4101 (a) b (c)) R 4000 4000 4000")->name(), "a) b (c)");
}

// Children start and are reaped in a loop beside the reads, so that some end
// between the open of a file and its read: each read tells the child as it
// was or as gone, and never throws.
TEST_F(ProcFiles, AProcessEndingWhileReadIsToldAsItWasOrAsGone) {
  std::atomic<pid_t> latest{0};
  std::atomic<bool> done{false};
  std::thread churn([&] {
    while (!done) {
      const pid_t pid = child(file_, true);
      if (pid <= 0) continue;
      latest = pid;
      ::waitpid(pid, nullptr, 0);
    }
  });
  int seen = 0, gone = 0, reads = 0;
  std::vector<std::string> wrong;
  // At least 3 s, and on until the reads met children both as they were and as
  // gone: on a busy machine the loop beside may not run for a while.
  const auto until = std::chrono::steady_clock::now() + 3s;
  vesmire::platform::HangLimit hang(60s);
  while (std::chrono::steady_clock::now() < until || seen == 0 || gone == 0) {
    if (hang.passed()) break;
    const pid_t pid = latest;
    if (pid == 0) continue;
    ++reads;
    Told told;
    try {
      told = told_of(pid);
    } catch (const std::exception& e) {
      wrong.push_back(std::string("threw: ") + e.what());
      continue;
    }
    // Only a number taken again since by a process still alive could tell of another.
    const bool ours = !told.stat || (told.stat->parent == ::getpid() && told.stat->group == pid);
    if (!ours && !alive(pid)) wrong.push_back("stat of another process: " + told.stat->named);
    if (told.parent != 0 && told.parent != ::getpid() && !alive(pid)) wrong.push_back("another parent");
    if (told.program && *told.program != self_ && !alive(pid)) wrong.push_back("another program " + told.program->string());
    if (told.in_group.size() > 1) wrong.push_back("a group of " + std::to_string(told.in_group.size()));
    (told.stat ? seen : gone) += 1;
  }
  done = true;
  churn.join();
  EXPECT_EQ(wrong, std::vector<std::string>{}) << "of " << reads << " reads";
  // Both states came, so the reads met children as they ended.
  EXPECT_GT(seen, 0);
  EXPECT_GT(gone, 0);
}

}  // namespace
