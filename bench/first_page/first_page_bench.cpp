// Prints the first page's own timing in the real program (first contentful
// paint and the end of its load event, by the page's clock), how long the
// program takes from its start to asking for that page, and the resident
// memory of the program and its web processes once the page's load event has
// ended, beside a bare WebKitGTK window of our own that serves the same page
// by the same scheme rules (bare_window.cpp), started alternately in the same
// run; then the ratios and the load average. A preloaded library notes the
// figures in both (probe.c), so the program runs unchanged.
// Run under a display: xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/first_page_bench [rounds]
// With --requests instead of a number it starts the program once and lists the
// first page's requests with their start and end, in ms from the start.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/cpp/proc_files.hpp"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto GIVE_UP = 60s;
// Memory is read this long after the page's load event, once what the load
// event started has run.
constexpr auto AFTER_LOAD = 1s;

double monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

std::map<std::string, double> stamps_in(const fs::path& file) {
  std::map<std::string, double> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double at = 0;
    if (fields >> name >> at && name != "request") out.emplace(name, at);
  }
  return out;
}

struct Request {
  double started = 0, finished = 0;
  std::string address;
};

std::vector<Request> requests_in(const fs::path& file) {
  std::vector<Request> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    Request request;
    if (fields >> name >> request.started >> request.finished >> request.address && name == "request")
      out.push_back(request);
  }
  std::sort(out.begin(), out.end(), [](const Request& a, const Request& b) { return a.started < b.started; });
  return out;
}

// Resident kilobytes of a process and every process below it; with `each`,
// also by process name.
long resident_kb(pid_t top, std::map<std::string, long>* each = nullptr) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, long> rss;
  std::map<pid_t, std::string> names;
  for (pid_t pid : proc_files::processes()) {
    // A process that ended while read is left out.
    std::istringstream status(proc_files::text_of(proc_files::folder_of(pid) / "status").value_or(""));
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) names[pid] = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("PPid:", 0) == 0) parent[pid] = std::stoi(line.substr(5));
      if (line.rfind("VmRSS:", 0) == 0) rss[pid] = std::stol(line.substr(6));
    }
  }
  long total = 0;
  for (const auto& [pid, kb] : rss) {
    bool below = pid == top;
    for (pid_t up = parent.count(pid) ? parent[pid] : 0; up > 1 && !below; up = parent.count(up) ? parent[up] : 0)
      below = up == top;
    if (!below) continue;
    total += kb;
    if (each) (*each)[names[pid]] += kb;
  }
  return total;
}

struct Run {
  double display = 0, loop = 0, asked = 0;  // seconds from the start: the display opened, the loop entered, the page asked for
  double paint = 0, load = 0;               // the page's own: first contentful paint, load event ended (ms from its navigation)
  double finished = 0;                      // seconds from the start to the webview's load-finished, if before the memory reading
  double mb = 0;                            // resident, program and web processes
};

std::optional<Run> run_once(const std::string& program, const fs::path& home, bool list_requests = false) {
  std::error_code ignored;
  fs::remove_all(home, ignored);
  fs::create_directories(home / "cache", ignored);  // else WebKit's shader cache is off
  fs::create_directories(home / "data", ignored);
  fs::path stamps = home / "stamps";

  std::fflush(stdout);
  double start = monotonic_now();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("FIRST_PAGE_STAMPS", stamps.c_str(), 1);
    setenv("LD_PRELOAD", FIRST_PAGE_PROBE, 1);
    if (list_requests) setenv("FIRST_PAGE_REQUESTS", "1", 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::optional<Run> result;
  std::map<std::string, double> seen;
  for (auto give_up = std::chrono::steady_clock::now() + GIVE_UP; std::chrono::steady_clock::now() < give_up;) {
    seen = stamps_in(stamps);
    if (seen.count("page-load-seen")) break;
    std::this_thread::sleep_for(2ms);
  }
  if (seen.count("page-load-seen") && seen.count("asked") && seen.count("display") && seen.count("loop")) {
    std::this_thread::sleep_for(AFTER_LOAD);
    double mb = resident_kb(pid) / 1024.0;
    seen = stamps_in(stamps);
    result = Run{seen["display"] - start, seen["loop"] - start, seen["asked"] - start, seen["page-paint"],
                 seen["page-load"], seen.count("load-finished") ? seen["load-finished"] - start : 0, mb};
  }
  if (list_requests && result) {
    std::map<std::string, long> each;
    resident_kb(pid, &each);
    for (const auto& [name, kb] : each) std::printf("resident %-20s %7.1f MB\n", name.c_str(), kb / 1024.0);
    std::printf("display %.0f, loop %.0f, asked %.0f, load-finished %.0f ms from start; page's paint %.0f, load %.0f ms\n",
                result->display * 1000, result->loop * 1000, result->asked * 1000, result->finished * 1000,
                result->paint, result->load);
    for (const Request& r : requests_in(stamps))
      std::printf("%7.0f %7.0f  %s\n", (r.started - start) * 1000, (r.finished - start) * 1000, r.address.c_str());
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::this_thread::sleep_for(300ms);  // the web processes end with the program
  fs::remove_all(home, ignored);
  return result;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: xvfb-run -a -s '-screen 0 1600x1000x24' %s\n", argv[0]);
    return 2;
  }
  fs::path home = fs::temp_directory_path() / ("first-page-bench-" + std::to_string(getpid()));
  if (argc > 1 && std::string(argv[1]) == "--requests") {
    run_once(VESMIRE_PROGRAM, home);
    std::printf("program\n");
    bool shown = run_once(VESMIRE_PROGRAM, home, true).has_value();
    std::printf("bare window\n");
    return run_once(BARE_WINDOW, home, true) && shown ? 0 : 1;
  }
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::vector<std::pair<std::string, std::string>> subjects = {{"program", VESMIRE_PROGRAM},
                                                                     {"bare window", BARE_WINDOW}};
  std::map<std::string, std::vector<Run>> runs;
  // One start of each first, not counted: it fills the system's file cache.
  for (const auto& [name, path] : subjects) run_once(path, home);
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [name, path] : subjects) {
      if (auto run = run_once(path, home)) runs[name].push_back(*run);
      else std::fprintf(stderr, "%s: no first page within %lld s\n", name.c_str(), static_cast<long long>(GIVE_UP.count()));
    }
  }
  auto figure = [&](const std::string& name, double Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs[name]) values.push_back(run.*field);
    return median(values);
  };
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("first page (the portal), median of %d alternated starts each\n", rounds);
  std::printf("  asked: ms from start until the page is asked for; paint, load: the page's own first contentful paint\n"
              "  and end of its load event, ms from its navigation; MB: resident, program and web processes, %.0f s\n"
              "  after the load event\n",
              std::chrono::duration<double>(AFTER_LOAD).count());
  std::printf("%-12s %9s %9s %9s %9s\n", "", "asked", "paint", "load", "MB");
  for (const auto& [name, path] : subjects)
    std::printf("%-12s %9.0f %9.0f %9.0f %9.1f\n", name.c_str(), figure(name, &Run::asked) * 1000,
                figure(name, &Run::paint), figure(name, &Run::load), figure(name, &Run::mb));
  auto ratio = [&](double Run::*field) { return figure("program", field) / figure("bare window", field); };
  std::printf("%-12s %8.2fx %8.2fx %8.2fx %8.2fx\n", "ratio", ratio(&Run::asked), ratio(&Run::paint), ratio(&Run::load),
              ratio(&Run::mb));
  std::printf("load average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
  return runs["program"].empty() || runs["bare window"].empty() ? 1 : 0;
}
