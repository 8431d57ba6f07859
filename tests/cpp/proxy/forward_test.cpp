// Forwarding against the fake service over TLS on loopback: what crosses to
// the service, what comes back to the page, the cookie file, and the four
// failure replies.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "../shell/fake_app.hpp"
#include "../scratch_home.hpp"
#include "fake_service.hpp"
#include "url/app_origin.hpp"
#include "proxy/cookie_file.hpp"
#include "proxy/forward_to_service.hpp"

// Sends page requests through forward_request to a real TLS service on loopback and checks both
// ends: the reply handed back to the page and the log of what the service received. One service
// process is shared by the suite, while each fixture test gets a fresh folder and its own Proxy.
// Reading the log also clears it, so an assertion on seen() covers just what arrived since the
// last read, and some tests call it purely to discard earlier entries. Query parameters steer the
// service's answer: status, headers, body, delay or raw bytes. The later tests also cover
// concurrent tasks and stopping a client.
const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using platform::HeaderList;
using platform::SchemeResponse;

namespace {

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Percent-encodes a value so that it stays one query parameter: a raw "&", "=", ";" or line break
// in a header text would otherwise be split or refused. "X-A:1" becomes "X-A%3A1".
std::string enc(std::string_view value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    // A plain char may be negative, which std::isalnum does not accept and which would index
    // digits out of range. As unsigned, 0xFF gives 15 and 15, hence "%FF".
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
      out += ch;
    else
      out += {'%', digits[c >> 4], digits[c & 15]};
  }
  return out;
}

// Packs three bytes at a time into 24 bits and writes them as four 6-bit indexes. "ok" is 0x6F6B,
// padded to 0x6F6B00, which splits into 27, 54, 44 and a missing fourth: "b2s=". Empty input gives
// an empty string.
std::string base64(std::string_view bytes) {
  static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    // A missing second or third byte was left as zero bits in n, so "=" has to mark it; otherwise
    // the decoder would take it for a real zero byte.
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[n & 63] : '=';
  }
  return out;
}

// A file that cannot be opened reads as empty text, not as an error, so callers have to assert on
// the content they expect.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Finds a port with no listener: the port field is left zero, so bind makes the kernel pick a free
// one, and the socket is closed without having listened.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  // After bind the local struct still says port zero; the number the kernel chose has to be read
  // back, and it comes in network byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The service is static because starting a node process for each test would be slow. The price is
// that its log outlives a test, so SetUp has to empty it.
class Forward : public testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new fake::Service(); }
  // Deleting the service closes its input, which ends the child, and waits for it.
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  void SetUp() override {
    root_ = fresh_folder("proxy-forward");
    dir_ = root_ / "data";
    proxy_.emplace(service_->proxy(dir_));
    service_->log();  // start with an empty log
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Blocks until there is a reply, so once a request has been answered by the service a following
  // seen() finds it in the log.
  SchemeResponse forward(const std::string& method, const std::string& path_and_query, HeaderList headers = {},
                         const std::string& body = "") {
    platform::SchemeRequest request{method, std::string(APP_ORIGIN) + path_and_query, std::move(headers),
                                    std::vector<std::uint8_t>(body.begin(), body.end())};
    return forward_request(*proxy_, request);
  }

  // The request the service saw, with its header names in lower case.
  struct Seen {
    // Headers are kept as a list because a repeated name matters here: names() folds repeats
    // together, values() shows each one in order of arrival.
    std::string method, url, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::set<std::string> names() const {
      std::set<std::string> out;
      for (const auto& [name, value] : headers) out.insert(name);
      return out;
    }
    std::vector<std::string> values(const std::string& name) const {
      std::vector<std::string> out;
      for (const auto& [n, value] : headers)
        if (n == name) out.push_back(value);
      return out;
    }
  };
  // Takes the log from the service and thereby empties it: a second call straight after returns
  // nothing. A test that needs several facts about one request has to keep the result.
  static std::vector<Seen> seen() {
    std::vector<Seen> out;
    for (const auto& entry : service_->log()) {
      Seen s{entry["method"], entry["url"], entry["body"], {}};
      const auto& raw = entry["headers"];
      // The log holds headers as one flat array of name, value, name, value, hence the step of
      // two: four entries are read at i = 0 and i = 2. The bound i + 1 keeps an unpaired last
      // entry from being read past the end.
      for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        std::string name = raw[i];
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        s.headers.emplace_back(name, raw[i + 1]);
      }
      out.push_back(std::move(s));
    }
    return out;
  }

  // The whole header list is compared, so a failure reply that let through even one header from
  // the service would fail the test.
  static void expect_plain(const SchemeResponse& reply, int status, std::string_view body) {
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.headers, (HeaderList{{"Content-Type", "text/plain; charset=utf-8"}}));
    EXPECT_EQ(text(reply.body), body);
  }

  static inline fake::Service* service_ = nullptr;
  std::filesystem::path root_, dir_;
  // Optional because a Proxy is built by the service's helper, which needs the running service and
  // the test's folder; both are there only once SetUp runs.
  std::optional<Proxy> proxy_;
};

}  // namespace

TEST_F(Forward, OnlyThreeHeadersCrossAndTheBodyGoesAsItIs) {
  SchemeResponse reply = forward("POST", "/api/echo?echo=1",
                                 {{"Content-Type", "application/json"},
                                  {"Accept", "application/json"},
                                  {"Accept", "text/html"},
                                  {"Accept-Language", "zh-CN"},
                                  {"Cookie", "page=1"},
                                  {"Origin", "vesmire://app"},
                                  {"Referer", "vesmire://app/"},
                                  {"Authorization", "Bearer x"},
                                  {"X-Custom", "1"}},
                                 "{\"x\":1}");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type").value_or(""), "application/json");
  auto requests = seen();
  ASSERT_EQ(requests.size(), 1u);
  const Seen& s = requests[0];
  EXPECT_EQ(s.method, "POST");
  EXPECT_EQ(s.url, "/api/echo?echo=1");
  EXPECT_EQ(s.body, "{\"x\":1}");
  // An exact set, so it also catches headers the HTTP client might add by itself. Host, user-agent
  // and content-length come from the client side; the other three are what crossed from the page.
  EXPECT_EQ(s.names(), (std::set<std::string>{"host", "user-agent", "accept", "content-type", "accept-language",
                                              "content-length"}));
  // The page sent two Accept headers; the first one is the one that crosses.
  EXPECT_EQ(s.values("accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(s.values("user-agent"), std::vector<std::string>{"VesmireDesktop/0.1.13 (linux)"});
  EXPECT_EQ(s.values("content-type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(s.values("accept-language"), std::vector<std::string>{"zh-CN"});
  // The page sees what the service sent back.
  auto echoed = nlohmann::json::parse(text(reply.body));
  EXPECT_EQ(echoed["body"], "{\"x\":1}");
}

// No case expects a content-type, though curl by default labels a POST body as a form. An empty
// body gets a content-length with POST, PUT-like and unknown methods such as PURGE, but not with
// GET.
TEST_F(Forward, MethodsAndBodiesWithoutHeadersOfTheirOwn) {
  // 2 << 20 is 2,097,152 bytes. The last case keeps a pointer into this string, so it has to
  // outlive the table.
  const std::string big(2 << 20, 'b');
  struct Case {
    const char* method;
    const char* body;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"GET", "", {"host", "user-agent", "accept"}},
      {"GET", "abc", {"host", "user-agent", "accept", "content-length"}},
      {"POST", "", {"host", "user-agent", "accept", "content-length"}},
      {"PUT", "a=1&b=2", {"host", "user-agent", "accept", "content-length"}},
      {"PURGE", "", {"host", "user-agent", "accept", "content-length"}},
      // Large enough that curl would otherwise hold it back behind an Expect.
      {"POST", big.c_str(), {"host", "user-agent", "accept", "content-length"}},
  };
  for (const auto& c : cases) {
    SchemeResponse reply = forward(c.method, "/api/plain", {}, c.body);
    EXPECT_EQ(reply.status, 200) << c.method;
    auto requests = seen();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(requests[0].names(), c.names) << c.method << " " << c.body;
    EXPECT_EQ(requests[0].values("accept"), std::vector<std::string>{"*/*"});
  }
  // The query asks for a body, but a HEAD reply carries none; the client has to finish without
  // waiting for the bytes the headers may announce.
  SchemeResponse head = forward("HEAD", "/api/plain?body=hello");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(seen().at(0).method, "HEAD");
}

TEST_F(Forward, CookiesLiveInTheShellAndReachTheFile) {
  std::filesystem::path file = proxy_->cookie_file;
  SchemeResponse plain = forward("GET", "/api/plain");
  EXPECT_EQ(plain.status, 200);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a reply without Set-Cookie leaves the file alone";

  // Each h parameter adds one reply header. The cookie sid has a Max-Age and so is persistent,
  // while tmp has none and lives for the session; X-Other shows that withholding Set-Cookie leaves
  // its neighbours alone.
  SchemeResponse reply =
      forward("GET", "/api/login?h=" + enc("Set-Cookie:sid=s1; Path=/; Max-Age=3600; HttpOnly") +
                         "&h=" + enc("Set-Cookie:tmp=t1; Path=/") + "&h=" + enc("X-Other:kept") + "&status=201");
  EXPECT_EQ(reply.status, 201);
  EXPECT_FALSE(reply.header("Set-Cookie"));
  EXPECT_EQ(reply.header("X-Other").value_or(""), "kept");
  auto saved = read_cookie_file_text(read_file(file));
  ASSERT_TRUE(saved) << read_file(file);
  ASSERT_EQ(saved->size(), 1u);  // the session cookie stays in memory
  // Attributes come out in the writer's own order, not the order received: HttpOnly was sent last
  // and is written first.
  EXPECT_EQ(raw_cookie_text(saved->at(0).raw), "sid=s1; HttpOnly; Path=/; Max-Age=3600");

  // Drops the two requests already made, so that at(0) below is the echo request.
  seen();
  forward("GET", "/api/echo?echo=1", {{"Cookie", "page=forged"}});
  EXPECT_EQ(seen().at(0).values("cookie"), std::vector<std::string>{"sid=s1; tmp=t1"});

  // After a restart only the persistent cookie is there.
  Proxy restarted = service_->proxy(dir_);
  platform::SchemeRequest again{"GET", std::string(APP_ORIGIN) + "/api/echo?echo=1", {}, {}};
  forward_request(restarted, again);
  EXPECT_EQ(seen().at(0).values("cookie"), std::vector<std::string>{"sid=s1"});
}

// The identity coding leaves the body bytes as they are, so the test can check that the header is
// dropped and still compare the text. An error status such as 418 is passed on as an ordinary
// reply, and both X-A values survive in their order.
TEST_F(Forward, ReplyHeadersThatAreDroppedAndKept) {
  SchemeResponse reply =
      forward("GET", "/api/x?status=418&body=teapot&h=" + enc("Content-Encoding:identity") + "&h=" + enc("X-A:1") +
                         "&h=" + enc("X-A:2") + "&h=" + enc("Content-Type:text/x-tea"));
  EXPECT_EQ(reply.status, 418);
  EXPECT_EQ(text(reply.body), "teapot");
  std::vector<std::string> names, a_values;
  for (const auto& [name, value] : reply.headers) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(lower);
    if (lower == "x-a") a_values.push_back(value);
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "content-encoding"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "content-length"), 0);
  EXPECT_EQ(reply.header("Content-Type").value_or(""), "text/x-tea");
  EXPECT_EQ(a_values, (std::vector<std::string>{"1", "2"}));
}

TEST_F(Forward, RedirectsComeBackWithLocationsOnTheAppOrigin) {
  // An empty tail leaves the origin without its closing slash, so appending "/done" does not
  // double it.
  std::string origin = service_->origin("");
  SchemeResponse reply = forward("GET", "/api/auth?status=302&h=" + enc("Location:" + origin + "/done?x=1") +
                                            "&h=" + enc("Location:https://elsewhere.test/"));
  EXPECT_EQ(reply.status, 302);
  std::vector<std::string> locations;
  for (const auto& [name, value] : reply.headers)
    if (name == "Location" || name == "location") locations.push_back(value);
  EXPECT_EQ(locations, (std::vector<std::string>{std::string(APP_ORIGIN) + "/done?x=1", "https://elsewhere.test/"}));
  // A followed redirect would leave a second request, for /done, in the log.
  EXPECT_EQ(seen().size(), 1u) << "the redirect is not followed";
}

// The comparison is textual. After the matching origin must come "/", "?" or the end, so
// vesmire.apple.test stays, although it begins with the same letters. A value in other letter
// case, with a non-ASCII byte or with the control byte 0x01 is returned unchanged, while a tab is
// let through. With a base path, the base itself is cut off: /base/x becomes /x, but /basement is
// outside it.
TEST(LocationRewrite, InsideTheServiceOriginOnly) {
  const std::string app(APP_ORIGIN);
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"https://vesmire.app/", "https://vesmire.app/path?q", app + "/path?q"},
      {"https://vesmire.app/", "https://vesmire.app", app + "/"},
      {"https://vesmire.app/", "https://vesmire.app/", app + "/"},
      {"https://vesmire.app/", "https://vesmire.app?q=1", app + "?q=1"},
      {"https://vesmire.app/", "https://vesmire.app/a\tb", app + "/a\tb"},
      {"https://vesmire.app/", "https://vesmire.app#f", "https://vesmire.app#f"},
      {"https://vesmire.app/", "https://vesmire.apple.test/x", "https://vesmire.apple.test/x"},
      {"https://vesmire.app/", "/relative", "/relative"},
      {"https://vesmire.app/", "HTTPS://VESMIRE.APP/x", "HTTPS://VESMIRE.APP/x"},
      {"https://vesmire.app/", "https://other.test/", "https://other.test/"},
      {"https://vesmire.app/", "https://vesmire.app/\xC3\xA4", "https://vesmire.app/\xC3\xA4"},
      {"https://vesmire.app/", "https://vesmire.app/\x01", "https://vesmire.app/\x01"},
      {"https://vesmire.app", "https:", "https:"},
      {"https://vesmire.app/base/", "https://vesmire.app/base/x", app + "/x"},
      {"https://vesmire.app/base/", "https://vesmire.app/basement", "https://vesmire.app/basement"},
      {"https://vesmire.app/base/", "https://vesmire.app/other", "https://vesmire.app/other"},
  };
  for (const auto& [remote, value, expected] : cases)
    EXPECT_EQ(rewrite_location(value, remote, app), expected) << value;
}

// The base path counts for replies but not for requests: a Location below /base/ loses that prefix
// and moves to the app origin, while /other on the same host is outside the base and is left as it
// was.
TEST_F(Forward, ServiceOriginWithAPath) {
  Proxy based = service_->proxy(dir_, service_->origin("/base/"));
  platform::SchemeRequest request{"GET",
                                  std::string(APP_ORIGIN) +
                                      "/api/x?status=303&h=" + enc("Location:" + service_->origin("/base/next")) +
                                      "&h=" + enc("Location:" + service_->origin("/other")),
                                  {},
                                  {}};
  SchemeResponse reply = forward_request(based, request);
  EXPECT_EQ(reply.status, 303);
  EXPECT_EQ(seen().at(0).url.substr(0, 7), "/api/x?") << "the absolute path replaces the base path";
  std::vector<std::string> locations;
  for (const auto& [name, value] : reply.headers)
    if (name == "Location" || name == "location") locations.push_back(value);
  EXPECT_EQ(locations, (std::vector<std::string>{std::string(APP_ORIGIN) + "/next", service_->origin("/other")}));
}

// Covers dot segments in plain and encoded form and encoded separators, where %2F is a slash and
// %5c a backslash. Dot segments alone are no reason to refuse: /api/./a/../b resolves to /api/b,
// still inside the API, and is sent in that resolved form.
TEST_F(Forward, AddressesOutsideTheApiAreRefusedUnsent) {
  for (const char* path : {"/api/../secret", "/api/%2e%2e/secret", "/api/a%2Fb", "/api/a%5cb", "/api/x/..%2f..%2fy",
                           "/analytics.js/../x"}) {
    expect_plain(forward("GET", path), 400, "坏的接口地址");
  }
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(forward("GET", "/analytics.js?v=3").status, 200);
  EXPECT_EQ(seen().at(0).url, "/analytics.js?v=3");
  EXPECT_EQ(forward("GET", "/api/./a/../b").status, 200);
  EXPECT_EQ(seen().at(0).url, "/api/b");
}

TEST_F(Forward, UnreachableServiceIsAPlainReply) {
  auto at_port = [&](int port, bool trusted) {
    std::string origin = "https://" + std::string(config::service_host) + ":" + std::to_string(port) + "/";
    // The loopback mapping holds for one host and port pair, so the settings must be made for the
    // same port as the origin; otherwise the host name would be looked up for real.
    ClientSettings settings = service_->client(port);
    // Without the test certificate the running service is reachable, but the TLS handshake fails
    // on verification.
    if (!trusted) settings.ca_file.clear();
    auto built = build_shared_state({origin.c_str(), dir_.string(), settings});
    return std::get<Proxy>(std::move(built));
  };
  platform::SchemeRequest request{"GET", std::string(APP_ORIGIN) + "/api/x", {}, {}};
  expect_plain(forward_request(at_port(closed_port(), true), request), 503, "连不上服务器");
  // A certificate nobody vouches for.
  expect_plain(forward_request(at_port(service_->port(), false), request), 503, "连不上服务器");

  // A reply slower than the whole-request limit (shortened here).
  ClientSettings quick = service_->client();
  // 300 ms against a delay of 3000 leaves a wide margin, so a slow machine does not change the
  // outcome.
  quick.total_timeout = std::chrono::milliseconds(300);
  std::string origin = service_->origin();
  Proxy impatient = std::get<Proxy>(build_shared_state({origin.c_str(), dir_.string(), quick}));
  platform::SchemeRequest slow{"GET", std::string(APP_ORIGIN) + "/api/x?delay=3000", {}, {}};
  expect_plain(forward_request(impatient, slow), 503, "连不上服务器");
}

// Cookies count from the moment the headers are in, whether or not the body completes. The page
// gets just the plain failure, yet the next request has to carry the cookie.
TEST_F(Forward, CutBodyStillLeavesItsCookiesOnDisk) {
  SchemeResponse reply = forward("GET", "/api/x?cut=1&h=" + enc("Set-Cookie:sid=cut; Path=/; Max-Age=60"));
  expect_plain(reply, 503, "服务器回应未收完整");
  auto saved = read_cookie_file_text(read_file(proxy_->cookie_file));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ(saved->at(0).raw.value, "cut");
}

TEST_F(Forward, MalformedRepliesAreAPlainReply) {
  // Base64 carries arbitrary bytes such as line breaks and 0xFF through the query as text; it is
  // still percent-encoded because its "+", "/" and "=" have meanings of their own there.
  auto raw = [&](std::string_view bytes) { return forward("GET", "/api/raw?raw=" + enc(base64(bytes))); };
  // A header line that is no header: the reply is given up, its cookie kept.
  expect_plain(raw("HTTP/1.1 200 OK\r\nBad Header: x\r\nSet-Cookie: m=1; Path=/; Max-Age=60\r\n"
                   "Content-Length: 2\r\n\r\nok"),
               502, "回应坏了");
  auto saved = read_cookie_file_text(read_file(proxy_->cookie_file));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 1u);
  // A cut body wins over a broken header.
  expect_plain(raw("HTTP/1.1 200 OK\r\nBad Header: x\r\nContent-Length: 20\r\n\r\nok"), 503, "服务器回应未收完整");
  // No HTTP at all.
  expect_plain(raw("garbage\r\n\r\n"), 503, "连不上服务器");
  // A cookie that is not UTF-8 is not kept; the reply itself goes through.
  SchemeResponse odd = raw("HTTP/1.1 200 OK\r\nSet-Cookie: bad=\xFF; Max-Age=60\r\nContent-Length: 2\r\n\r\nok");
  EXPECT_EQ(odd.status, 200);
  EXPECT_EQ(text(odd.body), "ok");
  // The one cookie is m from the first reply, still in the jar; the one with the 0xFF byte did not
  // join it.
  EXPECT_EQ(proxy_->jar->jar.size(), 1u);
  // A header far beyond what the client takes.
  expect_plain(forward("GET", "/api/x?big=300000"), 503, "连不上服务器");
}

TEST_F(Forward, BodiesPastTheirLimitAreRefused) {
  // At the edge, with limits made small.
  ClientSettings small = service_->client();
  // Both limits become 1,048,576 bytes. They are inclusive: a body of exactly that size passes and
  // one byte more is refused.
  small.max_reply_body = small.max_request_body = 1 << 20;
  std::string origin = service_->origin();
  Proxy bounded = std::get<Proxy>(build_shared_state({origin.c_str(), (dir_ / "small").string(), small}));
  auto send = [&](const Proxy& proxy, const std::string& method, const std::string& path, std::size_t body_size) {
    return forward_request(proxy, {method, std::string(APP_ORIGIN) + path, {}, std::vector<std::uint8_t>(body_size, 'r')});
  };
  SchemeResponse full = send(bounded, "GET", "/api/x?size=" + std::to_string(1 << 20), 0);
  EXPECT_EQ(full.status, 200);
  EXPECT_EQ(full.body.size(), 1u << 20);
  expect_plain(send(bounded, "GET", "/api/x?size=" + std::to_string((1 << 20) + 1), 0), 503, "服务器回应未收完整");
  EXPECT_EQ(send(bounded, "POST", "/api/x", 1 << 20).status, 200);
  // Discards the accepted requests, so that the emptiness check below speaks for the oversized
  // POST alone.
  seen();
  // A request body past its limit is refused unsent.
  expect_plain(send(bounded, "POST", "/api/x", (1 << 20) + 1), 503, "连不上服务器");
  EXPECT_TRUE(seen().empty());

  // The program's own limits.
  expect_plain(send(*proxy_, "GET", "/api/x?size=" + std::to_string(MAX_REPLY_BODY + 1), 0), 503, "服务器回应未收完整");
  expect_plain(send(*proxy_, "PUT", "/api/x", MAX_REQUEST_BODY + 1), 503, "连不上服务器");
  // The oversized GET did reach the service, so the log is not empty here; what must be absent is
  // the PUT.
  for (const Seen& request : seen()) EXPECT_NE(request.method, "PUT");

  // A body without end is given up at the limit, not read until the time
  // limit ends it (shortened here, so that a client without a size limit
  // would not fill the machine's memory).
  ClientSettings quick = service_->client();
  quick.total_timeout = std::chrono::milliseconds(5000);
  Proxy impatient = std::get<Proxy>(build_shared_state({origin.c_str(), (dir_ / "quick").string(), quick}));
  seen();
  expect_plain(send(impatient, "GET", "/api/x?endless=1", 0), 503, "服务器回应未收完整");
  std::optional<std::uint64_t> sent;
  // The service notes the closed connection on its own time, possibly after the client has
  // returned, so the log is polled for up to 100 times 50 ms. Each read clears the log, which is
  // why every batch is searched as it comes.
  for (int i = 0; i < 100 && !sent; ++i) {
    for (const auto& entry : service_->log())
      if (entry["method"] == "CLOSED" && entry["url"] == "/api/x?endless=1") sent = entry["sent"].get<std::uint64_t>();
    if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(sent) << "the endless reply was never closed";
  // The limit, and what the socket buffers took besides.
  EXPECT_LT(*sent, MAX_REPLY_BODY + (std::uint64_t(16) << 20));
}

// A path starting with two slashes, or a slash and a backslash, can be read as naming a new host,
// and text before "@" is user information, so the real host there is the one after it. The last
// path stays on the service's own host but carries credentials, and is refused too.
TEST_F(Forward, ARequestKeepsToTheServiceOriginAndItsRequestLine) {
  const std::string host(config::service_host);
  const std::string port = std::to_string(service_->port());
  // The other host is one the client would reach: it is sent to loopback.
  for (const std::string& path : {"//sub." + host + ":" + port + "/api/x", "/\\sub." + host + ":" + port + "/api/x",
                                  "//" + host + ":" + port + "@sub." + host + ":" + port + "/api/x",
                                  "//user:secret@" + host + ":" + port + "/api/x"})
    expect_plain(forward("GET", path), 400, "坏的接口地址");
  // A method goes straight into the request line, so a space or line break in it could start a
  // header or a second request. Anything but a plain token is refused, the empty method included;
  // a hyphen is allowed, as M-SEARCH shows.
  for (const char* method : {"GET /api/y HTTP/1.1\r\nX-Smuggled: 1\r\n\r\nGET", "GET\n", "GE T", "G(T", "", "GET\x7F"})
    expect_plain(forward(method, "/api/x"), 400, "坏的接口地址");
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(forward("M-SEARCH", "/api/x").status, 200);
  EXPECT_EQ(seen().at(0).method, "M-SEARCH");
}

// A line starting with a space or tab continues the header above, and the two are joined by a
// single space. Control bytes must be looked for in the continuation as well: a bare carriage
// return, 0x01 or 0x7F there spoils the reply just as in a first line.
TEST_F(Forward, FoldedHeaderLinesFollowTheRulesOfAnyOther) {
  auto raw = [&](std::string_view head) {
    std::string bytes = "HTTP/1.1 200 OK\r\n" + std::string(head) + "Content-Length: 2\r\n\r\nok";
    return forward("GET", "/api/raw?raw=" + enc(base64(bytes)));
  };
  SchemeResponse folded = raw("X-A: one\r\n  two\r\n");
  EXPECT_EQ(folded.status, 200);
  EXPECT_EQ(folded.header("X-A").value_or(""), "one two");
  for (std::string_view head : {"X-A: one\r\n two\rX-Evil: 1\r\n", "X-A: one\r\n two\x01\r\n", "X-A: one\r\n\ttwo\x7F\r\n",
                                "X-A: one\r\n two\r\r\n", "X-A: one\r\r\n"})
    expect_plain(raw(head), 502, "回应坏了");
}

TEST_F(Forward, HungRequestsHoldUpNoOther) {
  platform::AppHandle app = FakeApp().handle;
  app.manage(service_->proxy(dir_ / "app"));
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> answers;
  auto send = [&](const std::string& tag, const std::string& path) {
    // The callback gets no reply when a request ends unanswered, recorded as "dropped". It may run
    // on another thread, hence the lock. The tag is copied because send returns before the answer
    // comes; the rest is captured by reference, so every callback has to be done before the test's
    // locals go.
    platform::Responder responder([&, tag](std::optional<SchemeResponse> reply) {
      std::lock_guard lock(mutex);
      answers.push_back(tag + " " + (reply ? std::to_string(reply->status) : "dropped"));
      changed.notify_all();
    });
    // The shared pointer lets the lambda be copied whatever the task holds; the task is moved out
    // when the lambda runs, so it may run only once.
    auto task = std::make_shared<ForwardTask>(
        ForwardTask{app, {"GET", std::string(APP_ORIGIN) + path, {}, {}}, std::move(responder)});
    app.spawn([task] { forward_to_service(std::move(*task)); });
  };
  // More hung requests than the run time has workers.
  for (int i = 0; i < 20; ++i) send("hung", "/api/hang?delay=600000");
  send("healthy", "/api/x");
  {
    std::unique_lock lock(mutex);
    // Wakes on the first answer. If the hung requests held all the workers, the list would still
    // be empty after 40 seconds and the comparison below would fail.
    changed.wait_for(lock, std::chrono::seconds(40), [&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<std::string>{"healthy 200"});
  }
  // The hung ones end with the program, unanswered.
  app.core().shut_down();
  std::lock_guard lock(mutex);
  EXPECT_EQ(answers.size(), 21u);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "hung dropped"), 20);
}

// The program's exit stops the shared client while a sign-in's poll may still
// hold a copy of it: what is in flight ends at once, and the copy sends nothing.
TEST_F(Forward, AStoppedClientEndsItsRequestsThoughACopyLivesOn) {
  Proxy proxy = service_->proxy(dir_ / "app");
  // Stopping acts on what the copies share, so this one is stopped through proxy.client without
  // being touched itself.
  const HttpClient copy = proxy.client;
  auto url = [](const std::string& path) { return std::get<Url>(parse_url(service_->origin(path))); };
  std::promise<SendResult> hung;
  std::future<SendResult> ended = hung.get_future();
  // Returns at once and reports through the callback. The promise is captured by reference, which
  // holds because ended.get() below waits for the callback before the test goes on.
  copy.start({"GET", url("/api/hang?delay=600000"), {}, {}}, [&hung](SendResult result) { hung.set_value(std::move(result)); });

  proxy.client.stop();
  SendResult first = ended.get();
  ASSERT_TRUE(error_of(first));
  EXPECT_EQ(error_of(first)->message, "the HTTP client has stopped");
  SendResult later = copy.send({"GET", url("/api/x"), {}, {}});
  ASSERT_TRUE(error_of(later));
  EXPECT_EQ(error_of(later)->message, "the HTTP client has stopped");
  proxy.client.stop();  // a second stop, as at the client's end, finds nothing to do
  // The hung request may well have reached the service, so only /api/x is ruled out. The log is
  // read through a client of its own, which the stop does not affect.
  for (const auto& entry : service_->log()) EXPECT_NE(entry["url"], "/api/x");
}
