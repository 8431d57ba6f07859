#include "proxy/http_client.hpp"
#include "url/ascii.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace vesmire {

namespace {

bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool control_free(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Connections, TLS sessions and name lookups shared by the easy handles, so a
// request need not pay for a new handshake each time.
class ShareHandle {
 public:
  ShareHandle() : share_(curl_share_init()) {
    if (!share_) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
  ~ShareHandle() {
    if (share_) curl_share_cleanup(share_);
  }
  ShareHandle(const ShareHandle&) = delete;
  ShareHandle& operator=(const ShareHandle&) = delete;
  CURLSH* get() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<ShareHandle*>(self)->mutexes_[data % LOCKS].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<ShareHandle*>(self)->mutexes_[data % LOCKS].unlock();
  }
  static constexpr int LOCKS = 8;
  CURLSH* share_;
  std::array<std::mutex, LOCKS> mutexes_;
};

ShareHandle& shared_handle() {
  static ShareHandle share;
  return share;
}

struct Transfer {
  SharedJar& jar;
  const Url& url;
  ReplyHeaders head;
  bool head_done = false;  // the final (non-1xx) header block is complete
  std::vector<std::uint8_t> body;

  void header_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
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
      if (head.headers.empty()) {
        head.well_formed = false;
        return;
      }
      head.headers.back().second.append(" ").append(ascii::trim_blanks(line));
      return;
    }
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    if (colon == std::string_view::npos || name.empty() || !std::all_of(name.begin(), name.end(), token_char)) {
      head.well_formed = false;
      return;
    }
    std::string_view value = ascii::trim_blanks(line.substr(colon + 1));
    if (!control_free(value)) head.well_formed = false;
    head.headers.emplace_back(std::string(name), std::string(value));
  }

  void finish_head() {
    head_done = true;
    Instant now = now_utc();
    std::lock_guard lock(jar.mutex);
    for (const auto& [name, value] : head.headers)
      if (ascii::equal_ignoring_case(name, "Set-Cookie")) jar.jar.store(value, url, now);
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count));
    return size * count;
  }
  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->body.insert(transfer->body.end(), data, data + size * count);
    return size * count;
  }
};

struct Easy {
  CURL* handle = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_slist* resolve = nullptr;
  ~Easy() {
    if (handle) curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
  }
};

}  // namespace

std::variant<HttpClient, SendError> HttpClient::build(ClientSettings settings, std::shared_ptr<SharedJar> jar) {
  global_init();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return SendError{"libcurl has no TLS support"};
  Easy probe;
  if (!probe.handle) return SendError{"libcurl could not make a request handle"};
  if (!shared_handle().get()) return SendError{"libcurl could not make a share handle"};
  return HttpClient(std::move(settings), std::move(jar));
}

SendResult HttpClient::send(const OutgoingRequest& request) const {
  Easy easy;
  if (!easy.handle) return SendError{"libcurl could not make a request handle"};
  CURL* h = easy.handle;
  const ClientSettings& s = *settings_;
  std::string url = request.url.serialize();
  Transfer transfer{*jar_, request.url, {}, false, {}};

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SHARE, shared_handle().get());
  // Room for the idle connections of many requests in flight, so that they
  // are reused rather than closed.
  curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 32L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.total_timeout.count()));
  curl_easy_setopt(h, CURLOPT_USERAGENT, s.user_agent.c_str());
  if (!s.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.ca_file.c_str());
  for (const auto& entry : s.resolve) easy.resolve = curl_slist_append(easy.resolve, entry.c_str());
  if (easy.resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, easy.resolve);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  bool has_body = request.body && !request.body->empty();
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // or curl would wait for a body
  } else if (request.method == "GET" && !has_body) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    static const std::vector<std::uint8_t> nothing;
    const auto& body = request.body ? *request.body : nothing;
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  bool has_content_type = false;
  for (const auto& [name, value] : request.headers) {
    if (!control_free(value)) continue;  // nothing may end the header early
    if (ascii::equal_ignoring_case(name, "Content-Type")) has_content_type = true;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    easy.headers = curl_slist_append(easy.headers, line.c_str());
  }
  // curl would add a form Content-Type to a body without one, and an Expect
  // that holds the body back for a 100 reply.
  if (!has_content_type) easy.headers = curl_slist_append(easy.headers, "Content-Type:");
  easy.headers = curl_slist_append(easy.headers, "Expect:");
  {
    std::string cookies;
    {
      std::lock_guard lock(jar_->mutex);
      cookies = jar_->jar.cookie_header(request.url, now_utc());
    }
    if (!cookies.empty()) easy.headers = curl_slist_append(easy.headers, ("Cookie: " + cookies).c_str());
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);

  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  CURLcode code = curl_easy_perform(h);
  if (!transfer.head_done) {
    std::string message = curl_easy_strerror(code == CURLE_OK ? CURLE_WEIRD_SERVER_REPLY : code);
    if (*error_text) message += std::string(": ") + error_text;
    return SendError{std::move(message)};
  }
  return Received{std::move(transfer.head), std::move(transfer.body), code == CURLE_OK};
}

}  // namespace vesmire
