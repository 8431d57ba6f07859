// Prints, each as the median of several runs:
// - the program's time from start to the first page's load-finished, and the
//   resident memory of the program and of the web processes it started then;
// - the time to serve a 1 MB script module through the request handler alone,
//   and through the real webview (fetch from the page).
// Run under a display: xvfb-run -a build/bench/shell_bench
#include <brotli/encode.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/cpp/proc_files.hpp"
#include "assets/app_context.hpp"
#include "url/app_origin.hpp"
#include "main/navigation_policy.hpp"
#include "main/serve_app_scheme.hpp"
#include "main/start_up.hpp"
#include "platform/application.hpp"
#include "probe/probe.hpp"

// Times start-up by launching this same executable again with --start: the copy goes through the
// real start-up and, at its first load-finished event, writes one line with a clock reading and
// two memory figures into a pipe that the parent reads to its end. The parent then builds an
// application of its own around a table with one large module. It times that module by calling the
// request handler directly, then by fetching it from a page in a real window. All of this shares
// one temporary home directory, so later starts find whatever earlier ones left there.
const vesmire::FileTable& web_file_table();

using namespace vesmire;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Needs at least one value, since an empty vector has no middle to read. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3.
template <class T>
T median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The 6 skips "VmRSS:"; strtol then passes over the blanks and stops before the unit. A process
// that has gone, or has no such line, counts as 0.
long rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  // A process that ended while read is left out.
  for (pid_t pid : proc_files::processes())
    if (const auto stat = proc_files::stat_of(pid)) result[pid] = stat->parent;
  return result;
}

// Resident memory of this process and of every process below it.
std::pair<long, long> memory_of_tree() {
  pid_t self = getpid();
  auto tree = parents();
  long children = 0;
  for (const auto& [pid, ppid] : tree) {
    // Climbs from each process towards the root until it meets this one. With self 100, child 120
    // and grandchild 130, the climb from 130 goes 120, 100 and counts. Starting at the parent
    // keeps self out of the sum, and the count check ends the climb at a parent the snapshot
    // lacks.
    for (pid_t up = ppid; up > 1; up = tree.count(up) ? tree[up] : 0) {
      if (up == self) {
        children += rss_kib(pid);
        break;
      }
    }
  }
  // Resident memory includes shared pages, so a page that several processes share is counted once
  // for each of them.
  return {rss_kib(self), children};
}

// Child: the real start-up; reports once the first page has finished loading.
[[noreturn]] void run_child() {
  run_program(web_file_table(), [](platform::Window& window, const platform::WindowEvent& event) {
    relay_window_focus(window, event);
    if (event.kind != platform::WindowEvent::Kind::LoadFinished) return;
    auto [own, web] = memory_of_tree();
    // On Linux the steady clock is one for the whole system, so the parent can subtract its own
    // reading from this one.
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    std::printf("%lld %ld %ld\n", static_cast<long long>(now), own, web);
    // _exit does not flush stdio, and output to a pipe is buffered, so without this the parent
    // would read nothing.
    std::fflush(stdout);
    _exit(0);
  });
}

struct StartRun {
  double ms;
  long own_kib, web_kib;
};

// Gives nothing when the pipe fails or the child ends without printing its three numbers, as after
// a failed exec.
std::optional<StartRun> one_start(const fs::path& home) {
  int out[2];
  if (pipe(out)) return std::nullopt;
  auto started = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    execl("/proc/self/exe", "shell_bench", "--start", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop below would never see the end of the
  // pipe.
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  long long at = 0;
  long own = 0, web = 0;
  if (std::sscanf(text.c_str(), "%lld %ld %ld", &at, &own, &web) != 3) return std::nullopt;
  auto start_us = std::chrono::duration_cast<std::chrono::microseconds>(started.time_since_epoch()).count();
  // Microseconds to milliseconds: a start at 5,000,000 and a report at 5,400,000 give 400 ms.
  return StartRun{(at - start_us) / 1000.0, own, web};
}

std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  // Goes in as the room available and comes back as the bytes written, to which the buffer is then
  // cut.
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// A 1 MB module of varied lines, so that it does not compress to nothing.
std::string big_module() {
  // The fixed seed gives the same module in every run. Naming each constant by the text's length
  // so far keeps the names distinct, as the text grows with every line.
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 1'000'000)
    text += "export const v" + std::to_string(text.size()) + " = " + std::to_string(random()) + ";\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before all else, so that the child does nothing but the start-up being timed.
  if (argc > 1 && std::string(argv[1]) == "--start") run_child();

  fs::path home = fs::temp_directory_path() / ("shell-bench-" + std::to_string(getpid()));
  std::vector<double> times;
  std::vector<long> own, web;
  // A failed start is left out, so the medians may rest on fewer than seven runs.
  for (int run = 0; run < 7; ++run) {
    if (auto result = one_start(home)) {
      times.push_back(result->ms);
      own.push_back(result->own_kib);
      web.push_back(result->web_kib);
    }
  }
  if (times.empty()) {
    std::fprintf(stderr, "the program did not start (no display? run under xvfb-run -a)\n");
    return 1;
  }
  std::printf("start to first load-finished: median %.0f ms over %zu runs (min %.0f, max %.0f)\n", median(times),
              times.size(), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
  std::printf("resident memory at that point: program %.1f MiB, web processes %.1f MiB, together %.1f MiB\n",
              median(own) / 1024.0, median(web) / 1024.0, (median(own) + median(web)) / 1024.0);

  // A table holding one 1 MB module, served through the handler.
  std::string module = big_module();
  std::vector<std::uint8_t> packed = compress(module);
  std::string page = "<!doctype html><html lang=\"zh-Hans\"><head></head><body></body></html>";
  std::vector<std::uint8_t> packed_page = compress(page);
  const std::vector<FileEntry> entries{{"/big.js", packed, module.size()}, {"/index.html", packed_page, page.size()}};
  FileTable table{entries};

  // The children set these for themselves; here they are set for this process, before its own
  // application is built.
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  bool loaded = false;
  platform::AppBuilder builder;
  builder
      .on_window_event([&loaded](platform::Window&, const platform::WindowEvent& event) {
        if (event.kind == platform::WindowEvent::Kind::LoadFinished) loaded = true;
      })
      .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  Result<platform::App> built = std::move(builder).build(std::get<AppContext>(build_app_context(table)));
  if (error_of(built)) return 1;
  platform::App app = std::get<platform::App>(std::move(built));

  std::vector<double> handler_ms;
  for (int run = 0; run < 31; ++run) {
    // Stays 0 unless the responder is called with a reply before the handler returns, so the check
    // below also catches a missing or late answer.
    std::size_t size = 0;
    auto begin = Clock::now();
    serve_app_scheme({app.handle(), "bench"}, {"GET", APP_ORIGIN + "/big.js", {}, {}},
                     platform::Responder([&](std::optional<platform::SchemeResponse> reply) {
                       if (reply) size = reply->body.size();
                     }));
    handler_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    if (size != module.size()) {
      std::fprintf(stderr, "the module came back with %zu bytes\n", size);
      return 1;
    }
  }
  std::printf("1 MB module through the request handler: median %.2f ms over %zu runs\n", median(handler_ms),
              handler_ms.size());

  auto window = platform::WebviewWindowBuilder(app.handle(), "bench", APP_ORIGIN + "/").build();
  // The short circuit skips the wait when the window failed. The fetches need the loaded page, as
  // their address is relative to it.
  if (error_of(window) || !platform::pump_until([&] { return loaded; }, std::chrono::seconds(20))) return 1;
  std::vector<double> page_ms;
  for (int run = 0; run < 11; ++run) {
    // The random query makes each address new, so that a cached copy does not answer. The length
    // check turns a short reply into a failed run, which is not counted.
    auto result = platform::run_page_function(std::get<platform::Window>(window),
                                              "const t = performance.now();"
                                              "const r = await fetch('/big.js?' + Math.random());"
                                              "const b = await r.arrayBuffer();"
                                              "if (b.byteLength < 1000000) throw new Error('short');"
                                              "return performance.now() - t;",
                                              std::chrono::seconds(20));
    if (result.ok) page_ms.push_back(std::stod(result.value));
  }
  if (!page_ms.empty())
    std::printf("1 MB module fetched by the page through the webview: median %.2f ms over %zu runs\n", median(page_ms),
                page_ms.size());
  std::error_code ignored;
  fs::remove_all(home, ignored);
  std::fflush(stdout);
  _exit(0);
}
