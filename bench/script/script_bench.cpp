// Prints, for each root page of the real program, how long after its first
// paint the page's text is final when it opens in Traditional, beside the same
// page opened in Simplified (the yardstick) and their ratio; and how long a
// script switch takes from the press on the switcher to the painted frame,
// beside a frame that changes nothing (the yardstick for a switch); and how
// long a page takes to fetch the Traditional dictionary, beside the small one
// that every page loads. One run of
// the program visits every page in both scripts, round after round, so the
// dictionary is as warm as it is for a user going from page to page; the
// figures are medians over the rounds. A preloaded library puts the page
// script visits.js into every page and collects its lines (probe.c); the
// program runs unchanged. The machine's load is printed before and after.
// Run under a display: xvfb-run -a -s '-screen 0 1600x1000x24' build/bench/script_bench [rounds] [--lines]
// With --lines it also prints each visit's line as the page script posts it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr double OPEN_AIM_MS = 300, SWITCH_AIM_MS = 250;
constexpr auto GIVE_UP_PER_VISIT = 60s;

const std::vector<std::string> PAGES = {"/",          "/bazi.html",  "/ziwei.html",    "/qimen.html",  "/liuren.html",
                                        "/xuankong.html", "/meihua.html", "/liuyao.html", "/zhouyi.html",
                                        "/ganzhili.html", "/zhiyingbi.html", "/shuoming.html", "/xiazai.html"};

struct Visit {
  double fcp = 0, final = 0, away = 0, back = 0, still = 0, large = 0, small = 0;
  double open() const { return std::max(0.0, final - fcp); }
};

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string steps_json(int rounds) {
  // One visit not counted first: the program's first page pays for its own start.
  std::string json = "[[\"/\",\"zh-Hant\",false]";
  for (int round = 0; round < rounds; ++round)
    for (const std::string& page : PAGES)
      for (const char* script : {"zh-Hans", "zh-Hant"})
        json += ",[\"" + page + "\",\"" + script + "\",true]";
  return json + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs a display: xvfb-run -a -s '-screen 0 1600x1000x24' %s\n", argv[0]);
    return 2;
  }
  bool show_lines = false;
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--lines") show_lines = true;
    else rounds = std::max(1, std::atoi(argv[i]));
  }
  fs::path home = fs::temp_directory_path() / ("script-bench-" + std::to_string(getpid()));
  std::error_code ignored;
  fs::create_directories(home / "cache", ignored);  // else WebKit's shader cache is off
  fs::create_directories(home / "data", ignored);
  fs::path out = home / "lines";
  std::string load_before = load_average();

  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("SCRIPT_BENCH_OUT", out.c_str(), 1);
    setenv("SCRIPT_BENCH_SCRIPT", SCRIPT_BENCH_SCRIPT, 1);
    setenv("SCRIPT_BENCH_STEPS", steps_json(rounds).c_str(), 1);
    setenv("LD_PRELOAD", SCRIPT_BENCH_PROBE, 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(VESMIRE_PROGRAM, VESMIRE_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }

  std::map<std::pair<std::string, std::string>, std::vector<Visit>> visits;
  std::vector<std::string> failures;
  bool done = false;
  size_t seen = 0;
  auto give_up = std::chrono::steady_clock::now() + GIVE_UP_PER_VISIT;
  while (!done && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(100ms);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (; seen < lines.size(); ++seen) {
      give_up = std::chrono::steady_clock::now() + GIVE_UP_PER_VISIT;
      if (show_lines) std::printf("%s\n", lines[seen].c_str());
      std::istringstream fields(lines[seen]);
      std::string kind, page, script, name;
      fields >> kind;
      if (kind == "done") done = true;
      if (kind == "failed") failures.push_back(lines[seen]);
      if (kind != "visit") continue;
      int counted = 0;
      Visit visit;
      fields >> page >> script >> counted;
      std::map<std::string, double*> slots = {{"fcp", &visit.fcp},   {"final", &visit.final}, {"away", &visit.away},
                                              {"back", &visit.back}, {"still", &visit.still},
                                              {"large", &visit.large}, {"small", &visit.small}};
      double value = 0;
      while (fields >> name >> value)
        if (slots.count(name)) *slots[name] = value;
      if (counted) visits[{page, script}].push_back(visit);
    }
  }
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  fs::remove_all(home, ignored);
  for (const std::string& line : failures) std::printf("%s\n", line.c_str());
  if (!done) {
    std::printf("the visits stopped: no line within %lld s\n", static_cast<long long>(GIVE_UP_PER_VISIT.count()));
    return 1;
  }

  auto figure = [&](const std::string& page, const char* script, double (*of)(const Visit&)) {
    std::vector<double> values;
    for (const Visit& v : visits[{page, script}]) values.push_back(of(v));
    return median(values);
  };
  auto open = [](const Visit& v) { return v.open(); };
  auto away = [](const Visit& v) { return v.away; };
  auto back = [](const Visit& v) { return v.back; };
  auto still = [](const Visit& v) { return v.still; };

  std::printf("script on each root page, median of %d visits each, ms\n", rounds);
  std::printf("open: first paint to the page's text final in its script; yardstick: the page opened in Simplified\n");
  std::printf("switch: press on the switcher to the painted frame; yardstick: a frame that changes nothing\n");
  std::printf("%-16s %8s %8s %6s | %9s %9s %9s %6s %6s\n", "", "Simpl.", "Trad.", "ratio", "to Trad.", "to Simpl.",
              "to Trad.", "still", "ratio");
  std::printf("%-16s %8s %8s %6s | %9s %9s %9s %6s %6s\n", "page", "open", "open", "", "(fresh)", "", "(again)", "",
              "worst");
  double worst_open = 0, worst_switch = 0, worst_open_yard = 0, worst_still = 0;
  for (const std::string& page : PAGES) {
    double hans = figure(page, "zh-Hans", open), hant = figure(page, "zh-Hant", open);
    double fresh = figure(page, "zh-Hans", away), simpl = figure(page, "zh-Hant", away),
           again = figure(page, "zh-Hant", back);
    double frame = median({figure(page, "zh-Hans", still), figure(page, "zh-Hant", still)});
    double slowest = std::max({fresh, simpl, again});
    std::printf("%-16s %8.0f %8.0f %5.1fx | %9.0f %9.0f %9.0f %6.0f %5.1fx\n", page.c_str(), hans, hant,
                hant / std::max(hans, 1.0), fresh, simpl, again, frame, slowest / std::max(frame, 1.0));
    if (hant > worst_open) worst_open = hant, worst_open_yard = hans;
    if (slowest > worst_switch) worst_switch = slowest, worst_still = frame;
  }
  std::printf("worst Traditional open %.0f ms: %.2fx its Simplified yardstick (%.0f ms), %.2fx the aim of %.0f ms\n",
              worst_open, worst_open / std::max(worst_open_yard, 1.0), worst_open_yard, worst_open / OPEN_AIM_MS,
              OPEN_AIM_MS);
  std::printf("worst switch %.0f ms: %.2fx its still frame (%.0f ms), %.2fx the aim of %.0f ms\n", worst_switch,
              worst_switch / std::max(worst_still, 1.0), worst_still, worst_switch / SWITCH_AIM_MS, SWITCH_AIM_MS);
  std::vector<double> large, small;
  for (const auto& [key, list] : visits)
    for (const Visit& v : list) large.push_back(v.large), small.push_back(v.small);
  std::printf("fetch of the Traditional dictionary %.0f ms: %.2fx the small one every page loads (%.0f ms); "
              "median of every visit\n",
              median(large), median(large) / std::max(median(small), 1.0), median(small));
  std::printf("load average before %s, after %s\n", load_before.c_str(), load_average().c_str());
  return 0;
}
