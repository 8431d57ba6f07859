/*
 * Downloads one https address into memory, blocking until it ends. Each call makes its own curl
 * handle, and curl passes the body piece by piece to a callback that enforces the size limit. The
 * outcome is then sorted in order: too large, timed out, other network failure, wrong status, and
 * last the body.
 */
#include "updates/fetch.hpp"

#include "base/network_error.hpp"
#include "base/script_flag.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vesmire::updates {

namespace {

namespace text {
inline constexpr ScriptText NO_TRANSFER{"无法建立网络连接", "無法建立網路連線"};
inline constexpr ScriptText TOO_LARGE{"文件超过 {} 的上限", "檔案超過 {} 的上限"};
inline constexpr ScriptText BYTES{"{} 字节", "{} 位元組"};
inline constexpr ScriptText TIMED_OUT{"网络超时（{} 秒）", "網路逾時（{} 秒）"};
inline constexpr ScriptText STATUS{"服务器回复 HTTP {}", "伺服器回覆 HTTP {}"};
}  // namespace text

struct Sink {
  std::vector<std::uint8_t> body;
  std::size_t max_bytes = 0;
  bool over = false;
};

size_t take(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // A body of exactly max_bytes still fits. The flag lets fetch tell this stop from other write
  // errors.
  if (sink->body.size() + n > sink->max_bytes) {
    sink->over = true;
    return 0;  // curl ends the transfer with a write error
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

// Rounds down to whole MiB: 1572864 bytes reads "1 MiB".
std::string size_text(std::size_t bytes) {
  if (bytes >= (std::size_t(1) << 20)) return std::to_string(bytes >> 20) + " MiB";
  return in_current_script(text::BYTES, {std::to_string(bytes)});
}

}  // namespace

Result<std::vector<std::uint8_t>> fetch(const std::string& url, const FetchLimits& limits, const FetchTrust& trust) {
  static std::once_flag once;
  // Global set-up must run once, even when several threads fetch at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return Error{in_current_script(text::NO_TRANSFER)};
  CURL* h = handle.get();
  curl_slist* resolve = nullptr;
  for (const auto& entry : trust.resolve) resolve = curl_slist_append(resolve, entry.c_str());
  // curl does not copy this list, so it has to live until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolve_list(resolve, curl_slist_free_all);

  Sink sink;
  sink.max_bytes = limits.max_bytes;
  // Starts zeroed, so an empty first character later means curl left no detail and its general
  // text is used.
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  // Stops early when the server announces too large a length; `take` also covers replies that
  // announce none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, take);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  if (!trust.ca_file.empty()) {
    // In place of the system's certificates: curl's built-in folder is dropped too.
    curl_easy_setopt(h, CURLOPT_CAINFO, trust.ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);

  const CURLcode code = curl_easy_perform(h);
  // Tested first, since a stop by `take` would otherwise be reported as a network failure.
  if (sink.over || code == CURLE_FILESIZE_EXCEEDED)
    return Error{in_current_script(text::TOO_LARGE, {size_text(limits.max_bytes)})};
  if (code == CURLE_OPERATION_TIMEDOUT)
    return Error{in_current_script(text::TIMED_OUT, {std::to_string(limits.timeout.count() / 1000)})};
  if (code != CURLE_OK) return Error{network_failure_text(code, detail[0] ? detail : curl_easy_strerror(code))};
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Redirects were followed, so this is the last reply's status; even 204 or 206 is an error and
  // the body is dropped.
  if (status != 200) return Error{in_current_script(text::STATUS, {std::to_string(status)})};
  return std::move(sink.body);
}

}  // namespace vesmire::updates
