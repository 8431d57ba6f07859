#include "proxy/http_client.hpp"
#include "url/ascii.hpp"

#include <curl/curl.h>
#include <pthread.h>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <thread>


namespace vesmire {

namespace {

constexpr std::string_view CLIENT_STOPPED = "the HTTP client has stopped";

bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request from its start until `done` has run; lives on the loop thread
// once handed over.
struct Transfer {
  std::shared_ptr<SharedJar> jar;
  Url url;
  std::string url_text;
  std::string method;
  std::vector<std::uint8_t> request_body;  // curl reads it in place
  std::size_t max_body = 0;
  SendDone done;

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  char error_text[CURL_ERROR_SIZE] = {};

  ReplyHeaders head;
  bool head_done = false;  // the final (non-1xx) header block is complete
  bool too_large = false;
  std::optional<std::size_t> declared;  // the reply's Content-Length
  // The body in blocks, so that it never grows by copying: a grown vector
  // would hold its old and new buffers at once, half as much again as the
  // limit. With a Content-Length the first block takes the whole body.
  std::vector<std::vector<std::uint8_t>> blocks;
  std::size_t received = 0;
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
  }

  void header_line(std::string_view line) {
    // Exactly the line's end: a stray CR before it is part of the value.
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (head_done) return;  // trailers of a chunked body
    if (line.starts_with("HTTP/")) {
      head = ReplyHeaders{};
      // "HTTP/1.1 200 OK": three digits after the first space; anything else
      // leaves the status 0, and a head without a status is no reply.
      std::size_t space = line.find(' ');
      std::string_view code = space == std::string_view::npos ? std::string_view() : line.substr(space + 1, 3);
      unsigned status = 0;
      for (char c : code) status = c >= '0' && c <= '9' ? status * 10 + unsigned(c - '0') : 1000;
      head.status = code.size() == 3 && status < 1000 ? std::uint16_t(status) : 0;
      return;
    }
    if (line.empty()) {
      if (head.status >= 200) finish_head();
      return;
    }
    if (line.front() == ' ' || line.front() == '\t') {  // a folded line continues the last value
      std::string_view more = ascii::trim_blanks(line);
      if (head.headers.empty() || ascii::has_control(more)) {
        head.well_formed = false;
        return;
      }
      head.headers.back().second.append(" ").append(more);
      return;
    }
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || !is_http_token(name)) {
      head.well_formed = false;
      return;
    }
    std::string_view value = ascii::trim_blanks(line.substr(colon + 1));
    if (ascii::has_control(value)) head.well_formed = false;
    head.headers.emplace_back(std::string(name), std::string(value));
  }

  void finish_head() {
    head_done = true;
    for (const auto& [name, value] : head.headers) {
      if (!ascii::equal_ignoring_case(name, "Content-Length") || value.empty() || value.size() > 18) continue;
      if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        declared = std::stoull(value);
    }
    Instant now = now_utc();
    std::lock_guard lock(jar->mutex);
    for (const auto& [name, value] : head.headers)
      if (ascii::equal_ignoring_case(name, "Set-Cookie")) jar->jar.store(value, url, now);
  }

  // False gives the body up: it would pass the limit.
  bool take_body(const char* data, std::size_t size) {
    if (size > max_body - received) {
      too_large = true;
      blocks.clear();
      return false;
    }
    received += size;
    auto bytes = reinterpret_cast<const std::uint8_t*>(data);
    while (size > 0) {
      if (blocks.empty() || blocks.back().size() == blocks.back().capacity()) {
        std::size_t want = blocks.empty() && declared ? std::min(*declared, max_body) : BLOCK;
        blocks.emplace_back().reserve(std::max(want, size));
      }
      auto& block = blocks.back();
      std::size_t part = std::min(size, block.capacity() - block.size());
      block.insert(block.end(), bytes, bytes + part);
      bytes += part;
      size -= part;
    }
    return true;
  }

  // One buffer; each block is released as soon as it is copied.
  std::vector<std::uint8_t> whole_body() {
    if (blocks.size() == 1) return std::move(blocks.front());
    std::vector<std::uint8_t> out;
    out.reserve(received);
    for (auto& block : blocks) {
      out.insert(out.end(), block.begin(), block.end());
      std::vector<std::uint8_t>().swap(block);
    }
    return out;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count));
    return size * count;
  }
  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->take_body(data, size * count) ? size * count : 0;
  }

  SendResult result(CURLcode code) {
    if (!head_done) {
      std::string message = curl_easy_strerror(code == CURLE_OK ? CURLE_WEIRD_SERVER_REPLY : code);
      if (*error_text) message += std::string(": ") + error_text;
      return Error{std::move(message)};
    }
    if (too_large) return Received{std::move(head), {}, false};
    return Received{std::move(head), whole_body(), code == CURLE_OK};
  }

  void finish(SendResult result) {
    SendDone callback = std::move(done);
    try {
      callback(std::move(result));
    } catch (...) {
      // What the callback owned answers for itself as it is released.
    }
  }
};

void control_free_header(curl_slist*& list, const std::string& line) {
  if (!ascii::has_control(line)) list = curl_slist_append(list, line.c_str());
}

// The multi handle and the requests handed to it. Shared by the owner and
// the thread, so the thread may outlive an owner released on it.
struct LoopState {
  ClientSettings settings;
  CURLM* multi = curl_multi_init();
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;
  bool stopping = false;
  std::thread::id thread_id;

  explicit LoopState(ClientSettings s) : settings(std::move(s)) {
    // Room for the idle connections of many requests in flight, so that they
    // are reused rather than closed.
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 32L);
  }
  ~LoopState() {
    if (multi) curl_multi_cleanup(multi);
  }

  // False when the loop has stopped; the transfer is then handed back.
  bool submit(std::unique_ptr<Transfer>& transfer) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
    return true;
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
  }

  bool stopped() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  void run() {
    pthread_setname_np(pthread_self(), "vesmire-http");
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> added;
      bool stop_now;
      {
        std::lock_guard lock(mutex);
        added.swap(incoming);
        stop_now = stopping;
      }
      if (stop_now) {
        for (auto& [easy, transfer] : active) {
          curl_multi_remove_handle(multi, easy);
          added.push_back(std::move(transfer));
        }
        for (auto& transfer : added) transfer->finish(Error{std::string(CLIENT_STOPPED)});
        return;
      }
      for (auto& transfer : added) {
        if (curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
          transfer->finish(Error{"libcurl could not take the request"});
          continue;
        }
        CURL* easy = transfer->easy;
        active.emplace(easy, std::move(transfer));
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto found = active.find(message->easy_handle);
        if (found == active.end()) continue;
        CURLcode code = message->data.result;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        active.erase(found);
        curl_multi_remove_handle(multi, transfer->easy);
        transfer->finish(transfer->result(code));
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
};

}  // namespace

bool is_http_token(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), token_char); }

class HttpClient::Loop {
 public:
  explicit Loop(std::shared_ptr<LoopState> state) : state_(std::move(state)) {
    thread_ = std::thread([state = state_] { state->run(); });
    state_->thread_id = thread_.get_id();
  }
  ~Loop() { stop(); }

  // Once, whether asked or at the end.
  void stop() {
    std::call_once(stopped_, [this] {
      state_->stop();
      // The last client may be released, or stopped, by a callback on the loop itself.
      if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
      else
        thread_.join();
    });
  }
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  LoopState& state() const { return *state_; }

 private:
  std::shared_ptr<LoopState> state_;
  std::thread thread_;
  std::once_flag stopped_;
};

Result<HttpClient> HttpClient::build(ClientSettings settings, std::shared_ptr<SharedJar> jar) {
  global_init();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return Error{"libcurl has no TLS support"};
  CURL* probe = curl_easy_init();
  if (!probe) return Error{"libcurl could not make a request handle"};
  curl_easy_cleanup(probe);
  auto state = std::make_shared<LoopState>(std::move(settings));
  if (!state->multi) return Error{"libcurl could not make a multi handle"};
  HttpClient client(std::make_shared<Loop>(std::move(state)));
  client.jar_ = std::move(jar);
  return client;
}

void HttpClient::start(OutgoingRequest request, SendDone done) const {
  LoopState& loop = loop_->state();
  const ClientSettings& s = loop.settings;
  auto refuse = [&done](std::string message) {
    try {
      done(Error{std::move(message)});
    } catch (...) {
    }
  };
  // Refused before libcurl is touched: a stopped client may be past the end of the process.
  if (loop.stopped()) return refuse(std::string(CLIENT_STOPPED));
  if (!is_http_token(request.method)) return refuse("the method is not an HTTP token");
  if (request.body.size() > s.max_request_body) return refuse("the request body is larger than the client takes");

  auto transfer = std::make_unique<Transfer>();
  transfer->jar = jar_;
  transfer->url = std::move(request.url);
  transfer->url_text = transfer->url.serialize();
  transfer->method = std::move(request.method);
  transfer->request_body = std::move(request.body);
  transfer->max_body = s.max_reply_body;
  transfer->done = std::move(done);
  transfer->easy = curl_easy_init();
  if (!transfer->easy) return transfer->finish(Error{"libcurl could not make a request handle"});

  Transfer& t = *transfer;
  CURL* h = t.easy;
  curl_easy_setopt(h, CURLOPT_URL, t.url_text.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.total_timeout.count()));
  curl_easy_setopt(h, CURLOPT_USERAGENT, s.user_agent.c_str());
  if (!s.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.ca_file.c_str());
  for (const auto& entry : s.resolve) t.resolve = curl_slist_append(t.resolve, entry.c_str());
  if (t.resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, t.resolve);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.error_text);
  curl_easy_setopt(h, CURLOPT_PRIVATE, &t);

  if (t.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // or curl would wait for a body
  } else if (t.method == "GET" && t.request_body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.request_body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS,
                     t.request_body.empty() ? "" : reinterpret_cast<const char*>(t.request_body.data()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, t.method.c_str());
  }

  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    if (!is_http_token(name)) continue;
    if (ascii::equal_ignoring_case(name, "Content-Type")) has_content_type = true;
    // Nothing may end the header early.
    control_free_header(t.headers, value.empty() ? name + ";" : name + ": " + value);
  }
  // curl would add a form Content-Type to a body without one, and an Expect
  // that holds the body back for a 100 reply.
  if (!has_content_type) t.headers = curl_slist_append(t.headers, "Content-Type:");
  t.headers = curl_slist_append(t.headers, "Expect:");
  {
    std::string cookies;
    {
      std::lock_guard lock(jar_->mutex);
      cookies = jar_->jar.cookie_header(t.url, now_utc());
    }
    if (!cookies.empty()) control_free_header(t.headers, "Cookie: " + cookies);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers);

  if (!loop.submit(transfer)) transfer->finish(Error{std::string(CLIENT_STOPPED)});
}

void HttpClient::stop() const { loop_->stop(); }

SendResult HttpClient::send(OutgoingRequest request) const {
  if (std::this_thread::get_id() == loop_->state().thread_id)
    return Error{"a blocking request cannot wait on the client's own thread"};
  auto promise = std::make_shared<std::promise<SendResult>>();
  std::future<SendResult> future = promise->get_future();
  start(std::move(request), [promise](SendResult result) { promise->set_value(std::move(result)); });
  return future.get();
}

}  // namespace vesmire
