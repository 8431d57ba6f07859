// Prints what the Traditional dictionary costs a page in the program's own
// script engine, in processor time of the thread: evaluating cn2tw.js, then
// making the converter and converting the texts of a root page piece by piece
// as the painter does, each in a fresh context as a new page would; beside the
// same for tw2cn.js, the small dictionary every page loads (the yardstick).
// Medians over the root pages, and the first page of the process apart: it
// pays for the engine's first start as well.
// Run: build/bench/script_tables_bench [web folder]
#include <jsc/jsc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A module's text as a plain script: its exports become globals.
std::string as_script(std::string module) {
  return std::regex_replace(module, std::regex("^export ", std::regex::multiline), "");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Cost {
  double load = 0, first = 0, again = 0;
};

// One page: a fresh context, the dictionary evaluated, then the page's texts
// converted twice.
Cost page_cost(const std::string& tables, const std::string& converter, const std::string& html) {
  JSCContext* context = jsc_context_new();
  JSCValue* page = jsc_value_new_string(context, html.c_str());
  jsc_context_set_value(context, "PAGE", page);
  g_object_unref(page);
  auto run = [&](const std::string& source) {
    JSCValue* value = jsc_context_evaluate(context, source.c_str(), static_cast<gssize>(source.size()));
    if (JSCException* error = jsc_context_get_exception(context)) {
      std::fprintf(stderr, "%s\n", jsc_exception_report(error));
      std::exit(1);
    }
    g_object_unref(value);
  };
  run(converter);
  run("var TEXTS = PAGE.replace(/<(script|style)[^]*?<\\/\\1>/g, '').split(/<[^>]*>/)"
      ".filter((t) => /[\\u3400-\\u9fff]/.test(t));");
  Cost cost;
  double t = cpu_ms();
  run(tables);
  cost.load = cpu_ms() - t;
  t = cpu_ms();
  run("var convert = converterOf(TABLES); for (const text of TEXTS) convert(text);");
  cost.first = cpu_ms() - t;
  t = cpu_ms();
  run("for (const text of TEXTS) convert(text);");
  cost.again = cpu_ms() - t;
  g_object_unref(context);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path web = argc > 1 ? fs::path(argv[1]) : fs::path(VESMIRE_WEB);
  std::string converter = as_script(read(web / "shared" / "script-tables.js"));
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(web))
    if (entry.path().extension() == ".html") pages.push_back(read(entry.path()));
  std::printf("dictionary cost of one page, processor ms of the page's thread, median of %zu root pages\n",
              pages.size());
  std::printf("%-16s %8s %9s %16s %9s %8s\n", "", "KB", "evaluate", "convert (first)", "again", "total");
  double totals[2] = {0, 0};
  int row = 0;
  for (const char* name : {"cn2tw.js", "tw2cn.js"}) {
    std::string tables = as_script(read(web / "shared" / "vendor" / "opencc" / name));
    std::vector<double> load, first, again;
    for (const std::string& html : pages) {
      Cost cost = page_cost(tables, converter, html);
      load.push_back(cost.load);
      first.push_back(cost.first);
      again.push_back(cost.again);
    }
    totals[row++] = median(load) + median(first);
    std::printf("%-16s %8.0f %9.1f %16.1f %9.1f %8.1f\n", name, tables.size() / 1024.0, median(load), median(first),
                median(again), median(load) + median(first));
    std::printf("%-16s %8s %9.1f %16.1f %9.1f %8.1f\n", "  first page", "", load[0], first[0], again[0],
                load[0] + first[0]);
  }
  std::printf("Traditional dictionary: %.2fx the small one every page loads\n", totals[0] / std::max(totals[1], 0.01));
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  std::printf("load average %s %s %s\n", one.c_str(), five.c_str(), fifteen.c_str());
  return 0;
}
