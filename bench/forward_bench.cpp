// Prints what forwarding costs against the fake service on loopback (TLS):
// - the median round trip of a bare libcurl request to the service;
// - the median of the same request forwarded by the shell (forward_request
//   alone, and a page's fetch through the real webview), and the shell's
//   overhead over the bare request;
// - requests per second with 8 requests in flight at once, forwarded alone
//   and fetched by the page.
// Run under a display: xvfb-run -a build/bench/forward_bench
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/cpp/proxy/fake_service.hpp"
#include "assets/app_context.hpp"
#include "url/app_origin.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "probe/probe.hpp"

const vesmire::FileTable& web_file_table();

using namespace vesmire;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ROUNDS = 600;
constexpr int BATCH = 20;
constexpr int CONCURRENT = 8;
constexpr int PER_WORKER = 100;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same request without the shell: one easy handle per request, sharing
// connections and TLS sessions as the shell's client does.
std::vector<double> bare_curl(const fake::Service& service) {
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  ClientSettings settings = service.client();
  curl_slist* resolve = curl_slist_append(nullptr, settings.resolve[0].c_str());
  std::string url = service.origin("/api/bench");
  std::vector<double> times;
  for (int i = -50; i < ROUNDS; ++i) {
    auto start = Clock::now();
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (i >= 0) times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  curl_slist_free_all(resolve);
  curl_share_cleanup(share);
  return times;
}

std::vector<double> shell_alone(const Proxy& proxy) {
  platform::SchemeRequest request{"GET", std::string(APP_ORIGIN) + "/api/bench", {}, {}};
  std::vector<double> times;
  for (int i = -50; i < ROUNDS; ++i) {
    auto start = Clock::now();
    forward_request(proxy, request);
    if (i >= 0) times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  return times;
}

// 8 threads forwarding at once, without the webview.
double shell_alone_parallel(const Proxy& proxy) {
  platform::SchemeRequest request{"GET", std::string(APP_ORIGIN) + "/api/bench", {}, {}};
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < CONCURRENT; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < PER_WORKER; ++i) forward_request(proxy, request);
    });
  for (auto& thread : threads) thread.join();
  return CONCURRENT * PER_WORKER / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  fake::Service service;
  auto home = std::filesystem::temp_directory_path() / ("forward-bench-" + std::to_string(getpid()));
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

  std::vector<double> bare = bare_curl(service);
  Proxy direct = service.proxy(home / "direct");
  std::vector<double> alone = shell_alone(direct);
  double alone_rps = shell_alone_parallel(direct);

  platform::AppBuilder builder;
  builder.register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_app_scheme);
  Result<platform::App> built = std::move(builder).build(std::get<AppContext>(build_app_context(web_file_table())));
  if (const Error* error = error_of(built)) {
    std::fprintf(stderr, "no display (run under xvfb-run -a): %s\n", error->message.c_str());
    return 1;
  }
  platform::App app = std::get<platform::App>(std::move(built));
  app.handle().manage(service.proxy(home / "data"));
  platform::start_without_loop(app);
  Result<platform::Window> window = platform::WebviewWindowBuilder(app.handle(), "bench", APP_ORIGIN + "/").build();
  platform::pump_until([] { return false; }, 2s);  // let the page settle

  // The page's clock is coarse (a millisecond), so each sample is the mean of
  // a batch of sequential fetches; the figure is the median of the samples.
  auto batches = [&](const std::string& path) {
    return platform::run_page_function(std::get<platform::Window>(window),
                                       "for (let i = 0; i < 50; ++i) await (await fetch('" + path +
                                           "')).text();"
                                           "const times = [];"
                                           "for (let s = 0; s < " +
                                           std::to_string(ROUNDS / BATCH) +
                                           "; ++s) {"
                                           "  const t = performance.now();"
                                           "  for (let i = 0; i < " +
                                           std::to_string(BATCH) + "; ++i) await (await fetch('" + path +
                                           "')).text();"
                                           "  times.push((performance.now() - t) * 1000 / " +
                                           std::to_string(BATCH) +
                                           "); }"
                                           "return times",
                                       120s);
  };
  auto sequential = batches("/api/bench");
  // A page request the shell answers itself, for comparison: what the
  // webview's own road costs.
  auto builtin = batches("/__shell/language");
  auto parallel = platform::run_page_function(std::get<platform::Window>(window),
                                              "const t = performance.now();"
                                              "const worker = async () => { for (let i = 0; i < " +
                                                  std::to_string(PER_WORKER) +
                                                  "; ++i)"
                                                  "  { const r = await fetch('/api/bench'); await r.text(); } };"
                                                  "await Promise.all(Array.from({ length: " +
                                                  std::to_string(CONCURRENT) +
                                                  " }, worker));"
                                                  "return (performance.now() - t) / 1000",
                                              120s);
  if (!sequential.ok || !parallel.ok) {
    std::fprintf(stderr, "page failed: %s %s\n", sequential.value.c_str(), parallel.value.c_str());
    return 1;
  }
  std::vector<double> page = nlohmann::json::parse(sequential.value).get<std::vector<double>>();
  double seconds = std::stod(parallel.value);
  double builtin_median = median(nlohmann::json::parse(builtin.value).get<std::vector<double>>());

  double bare_median = median(bare), alone_median = median(alone), page_median = median(page);
  std::printf("bare libcurl round trip (median of %d):        %8.1f us\n", ROUNDS, bare_median);
  std::printf("forward_request round trip (median of %d):     %8.1f us  (+%.1f us)\n", ROUNDS, alone_median,
              alone_median - bare_median);
  std::printf("page fetch through the shell (median of %d):    %8.1f us  (+%.1f us)\n", ROUNDS / BATCH, page_median,
              page_median - bare_median);
  std::printf("page fetch answered by the shell itself:         %8.1f us\n", builtin_median);
  std::printf("forward_request per second, %d in flight:       %8.0f\n", CONCURRENT, alone_rps);
  std::printf("page requests per second, %d in flight:         %8.0f\n", CONCURRENT, CONCURRENT * PER_WORKER / seconds);
  std::filesystem::remove_all(home);
  std::fflush(stdout);
  std::_Exit(0);  // the web processes go with the program
}
