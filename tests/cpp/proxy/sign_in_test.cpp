// The browser sign-in against the fake service over TLS: the start request,
// what goes to the browser, the poll loop and every way it ends, the cookie
// file and the poller flag. The browser, the page reload and the pause are
// recorders, so nothing waits and no display is needed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../scratch_home.hpp"
#include "fake_service.hpp"
#include "proxy/cookie_file.hpp"
#include "proxy/sign_in.hpp"

using namespace vesmire;
using nlohmann::json;
using std::chrono::milliseconds;

namespace {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// Takes three bytes at a time into a 24-bit number and cuts it into four 6-bit indexes. A short
// last group leaves its missing bytes zero and puts '=' in their places: the single byte "a"
// (0x61) gives n = 0x610000, indexes 24 and 16, and so "YQ==".
std::string base64(std::string_view bytes) {
  static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned char comes first because a plain char may be signed: a byte from 0x80
    // up would otherwise be negative and set bits above its own eight.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? table[n & 63] : '=';
  }
  return out;
}

// Names of the cookies in the file; nothing when there is no file.
std::optional<std::vector<std::string>> saved_names(const Proxy& proxy) {
  // No file and a file without cookies are different answers: the first gives nullopt, the second
  // an empty list. A file whose text cannot be read as cookies also gives the empty list.
  if (!std::filesystem::exists(proxy.cookie_file)) return std::nullopt;
  auto saved = read_cookie_file_text(read_file(proxy.cookie_file));
  std::vector<std::string> names;
  if (saved)
    for (const auto& cookie : *saved) names.push_back(cookie.raw.name);
  return names;
}

// False for a missing file as well as for a missing name, so a false result alone does not prove
// that a file was written.
bool has(const std::optional<std::vector<std::string>>& names, const std::string& name) {
  return names && std::find(names->begin(), names->end(), name) != names->end();
}

// The value of a header in the service's log entry, or nothing.
std::optional<std::string> header_of(const json& entry, const std::string& name) {
  // The log keeps headers as one flat array, name then value, so the loop steps by two and i + 1
  // is the value's place. Names match whatever their case, the lengths must agree too, and the
  // first match wins.
  const auto& raw = entry["headers"];
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    std::string key = raw[i];
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
      return raw[i + 1].get<std::string>();
  }
  return std::nullopt;
}

// Stands in for the browser, the page and the clock. Each list keeps its calls in order, and the
// hooks let a test act in the middle of run_sign_in, on the same thread: whatever on_sleep does is
// finished before the claim that follows that pause.
struct Recorder {
  std::vector<std::string> opened, words;
  std::vector<milliseconds> sleeps;
  bool open_works = true;
  std::function<void(std::size_t)> on_sleep;  // told the number of the pause, from 1
  std::function<void()> on_open, on_word;

  // The three functions are given by position: open the browser, send a word to the page, pause.
  // They hold `this`, so the Recorder must stay alive and in place until run_sign_in returns.
  SignInPorts ports() {
    return {
        [this](const std::string& url) {
          // Recorded before the hook runs, as in the other two ports, so a hook can already read
          // the newest entry.
          opened.push_back(url);
          if (on_open) on_open();
          return open_works;
        },
        [this](const std::string& word) {
          words.push_back(word);
          if (on_word) on_word();
        },
        [this](milliseconds pause) {
          // The pause is only written down, never waited for, which lets a whole polling run
          // finish at once.
          sleeps.push_back(pause);
          if (on_sleep) on_sleep(sleeps.size());
        },
    };
  }
};

// One service lives for the whole suite, while the folder, the proxy and the polling flag are new
// for each test. What a test leaves in the service must therefore be cleared before the next one
// starts.
class SignIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new fake::Service(); }
  static void TearDownTestSuite() { delete service_; }

  void SetUp() override {
    root_ = fresh_folder("sign-in-test");
    home_ = root_ / "data";
    proxy_.emplace(service().proxy(home_));
    // An empty list drops the claim replies an earlier test scripted; the service then answers
    // claims from its own record of pending sign-ins.
    service().post("/__claims", json::array());
    // Read for its side effect: reading the log also empties it, so requests of an earlier test
    // are not counted in this one.
    service().log();
  }
  void TearDown() override {
    // The proxy goes first, while the folder of its cookie file still exists.
    proxy_.reset();
    std::filesystem::remove_all(root_);
  }

  static fake::Service& service() { return *service_; }
  Proxy& proxy() { return *proxy_; }

  // Requests the service saw, apart from the tests' own.
  std::vector<json> requests() {
    // Each call takes what has been logged since the last read. A test that needs both the entries
    // and a count must get them from one call; a second call sees only newer requests.
    std::vector<json> out;
    for (const auto& entry : service().log())
      if (entry["url"].get<std::string>().starts_with("/api/")) out.push_back(entry);
    return out;
  }
  // Reads the log through requests(), so it uses up the start requests too. Calling it once per
  // case gives that case's claims alone.
  std::size_t claims() {
    std::size_t n = 0;
    for (const auto& entry : requests()) n += entry["url"] == std::string(SIGN_IN_CLAIM_PATH);
    return n;
  }

  // The pending sign-in id that the service put in the browser's address.
  static std::string state_in(const std::string& location) { return location.substr(location.rfind('=') + 1); }

  // The flag run_sign_in takes while it polls. Tests look at it afterwards to see that it was
  // released, or set it beforehand to play another poller.
  std::atomic<bool> polling{false};

 private:
  static inline fake::Service* service_ = nullptr;
  std::filesystem::path root_, home_;
  std::optional<Proxy> proxy_;
};

}  // namespace

// The prefix must match exactly, in lower case and with the slash after the host; that slash is
// what turns away "accounts.google.comx" and "accounts.google.com.evil.example". After it a tab
// passes, but a newline, NUL, 0x7f and bytes from 0x80 do not. The NUL case gives its length,
// since a string built from the bare literal would end at the NUL and be accepted.
TEST(SignInLocation, AcceptsOnlyPrintableAddressesAtTheProvider) {
  struct Case {
    std::string location;
    bool accepted;
  } cases[] = {
      {"https://accounts.google.com/o/oauth2/v2/auth?state=1", true},
      {"https://accounts.google.com/", true},
      {"https://accounts.google.com/a\tb", true},
      {"https://accounts.google.com/~x!", true},
      {"", false},
      {"https://accounts.google.com", false},
      {"https://accounts.google.com.evil.example/", false},
      {"https://accounts.google.comx/", false},
      {"HTTPS://ACCOUNTS.GOOGLE.COM/", false},
      {"http://accounts.google.com/", false},
      {"/o/oauth2", false},
      {"https://accounts.google.com/a\x7f", false},
      {"https://accounts.google.com/a\x80", false},
      {"https://accounts.google.com/\xc3\xa9", false},
      {"https://accounts.google.com/a\nb", false},
      {std::string("https://accounts.google.com/a\0b", 32), false},
  };
  for (const auto& c : cases) EXPECT_EQ(sign_in_location_accepted(c.location), c.accepted) << c.location;
}

// Only the scheme, host and port of the remote survive; its path, query and fragment are replaced.
// No query gives no "?", an empty one keeps a bare "?", and malformed escapes such as "%zz" go
// through unchanged.
TEST(SignInStartUrl, PassesTheQueryOnUnread) {
  Url remote = std::get<Url>(parse_url("https://vesmire.app:8443/base/?x=1#top"));
  struct Case {
    std::optional<std::string> query;
    std::string url;
  } cases[] = {
      {std::nullopt, "https://vesmire.app:8443/api/auth/google/start"},
      {"", "https://vesmire.app:8443/api/auth/google/start?"},
      {"back=%2Fbazi.html%3Fx%3D1", "https://vesmire.app:8443/api/auth/google/start?back=%2Fbazi.html%3Fx%3D1"},
      {"mode=link&back=%2F%E5%85%AB", "https://vesmire.app:8443/api/auth/google/start?mode=link&back=%2F%E5%85%AB"},
      {"a=%zz&b='", "https://vesmire.app:8443/api/auth/google/start?a=%zz&b='"},
  };
  for (const auto& c : cases) {
    auto url = sign_in_start_url(remote, c.query);
    ASSERT_FALSE(error_of(url));
    EXPECT_EQ(std::get<Url>(url).serialize(), c.url);
  }
}

TEST_F(SignIn, FinishedSignInReloadsSignedInAndSavesTheCookie) {
  Recorder rec;
  std::optional<std::vector<std::string>> saved_at_open, saved_at_word;
  rec.on_open = [&] { saved_at_open = saved_names(proxy()); };
  rec.on_word = [&] { saved_at_word = saved_names(proxy()); };
  // The person finishes in the browser during the second pause.
  rec.on_sleep = [&](std::size_t n) {
    if (n == 2) service().post("/__google/finish", {{"state", state_in(rec.opened.at(0))}, {"email", "g@example.com"}});
  };
  // Each pause comes before its claim. The first claim finds the sign-in pending, the hook
  // finishes it in pause two, and the second claim gets "ok": two pauses and, with the start,
  // three requests.
  run_sign_in(proxy(), "back=%2Fbazi.html%3Fx%3D1", polling, rec.ports());

  ASSERT_EQ(rec.opened.size(), 1u);
  EXPECT_TRUE(rec.opened[0].starts_with("https://accounts.google.com/o/oauth2/v2/auth?"));
  EXPECT_EQ(rec.words, std::vector<std::string>{"ok"});
  EXPECT_EQ(rec.sleeps, std::vector<milliseconds>(2, SIGN_IN_POLL_INTERVAL));
  EXPECT_FALSE(polling);
  // The pending sign-in's cookie is on disk before the browser opens; the
  // signed-in one before the page reloads.
  EXPECT_TRUE(has(saved_at_open, "gsign"));
  EXPECT_TRUE(has(saved_at_word, "sid"));

  auto seen = requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0]["method"], "GET");
  EXPECT_EQ(seen[0]["url"], "/api/auth/google/start?back=%2Fbazi.html%3Fx%3D1");
  EXPECT_EQ(header_of(seen[0], "X-Vesmire-Shell"), "desktop");
  EXPECT_EQ(seen[0]["body"], "");
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i]["method"], "POST");
    EXPECT_EQ(seen[i]["url"], "/api/auth/google/claim");
    EXPECT_EQ(seen[i]["body"], "{}");
    EXPECT_EQ(header_of(seen[i], "Content-Type"), "application/json");
    EXPECT_EQ(header_of(seen[i], "X-Vesmire-Shell"), std::nullopt);
    // The service gives the pending id twice, in the browser's address and in the gsign cookie.
    // The claim body is empty of it, so the cookie alone tells the service which sign-in is meant.
    EXPECT_EQ(header_of(seen[i], "Cookie"), "gsign=" + state_in(rec.opened[0]));
  }
}

// The query reaches the fake service unread, so here it scripts the start reply itself. A reply
// that is no redirect leaves no cookie in the file; a redirect has its cookies saved even when its
// Location is missing, empty or refused.
TEST_F(SignIn, StartFailuresTellThePage) {
  const std::string cookie = "&h=Set-Cookie:start%3D1%3B%20Path%3D%2F%3B%20Max-Age%3D600";
  // Sent as raw bytes, base64 in the query, to put an unescaped 0x7f into the Location header.
  std::string del = "HTTP/1.1 302 Found\r\nLocation: https://accounts.google.com/a\x7f\r\n"
                    "Set-Cookie: start=1; Path=/; Max-Age=600\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  struct Case {
    std::string query;
    bool file_written;
  } cases[] = {
      {"status=200" + cookie, false},
      {"status=400" + cookie, false},
      {"status=500" + cookie, false},
      {"status=302" + cookie, true},
      {"status=302&h=Location:" + cookie, true},
      {"status=303&h=Location:HTTPS://ACCOUNTS.GOOGLE.COM/x" + cookie, true},
      {"status=302&h=Location:https://accounts.google.com.evil.example/x" + cookie, true},
      {"status=302&h=Location:https://accounts.google.com/%C2%80" + cookie, true},
      {"raw=" + base64(del), true},
  };
  for (const auto& c : cases) {
    // Without this, a file left by the case before could answer for this one.
    std::filesystem::remove(proxy().cookie_file);
    Recorder rec;
    run_sign_in(proxy(), c.query, polling, rec.ports());
    EXPECT_EQ(rec.words, std::vector<std::string>{"google-failed"}) << c.query;
    EXPECT_TRUE(rec.opened.empty()) << c.query;
    EXPECT_TRUE(rec.sleeps.empty()) << c.query;
    EXPECT_EQ(has(saved_names(proxy()), "start"), c.file_written) << c.query;
    EXPECT_FALSE(polling);
  }
  // The log was not read inside the loop, so this covers all the cases together.
  EXPECT_EQ(claims(), 0u);
}

TEST_F(SignIn, AServiceThatCannotBeReachedFailsTheStart) {
  ClientSettings settings = service().client(1);  // nothing listens on port 1
  // A second proxy with the same origin and cookie folder as the fixture's, differing in the port
  // its client connects to.
  auto built = build_shared_state({service().origin().c_str(), proxy().cookie_file.parent_path().string(), settings});
  ASSERT_FALSE(error_of(built));
  Recorder rec;
  run_sign_in(std::get<Proxy>(built), "back=%2F", polling, rec.ports());
  EXPECT_EQ(rec.words, std::vector<std::string>{"google-failed"});
  EXPECT_TRUE(rec.opened.empty());
}

TEST_F(SignIn, ABrowserThatCannotOpenFailsWithoutHoldingTheFlag) {
  Recorder refused;
  refused.open_works = false;
  run_sign_in(proxy(), "back=%2F", polling, refused.ports());
  EXPECT_EQ(refused.opened.size(), 1u);
  EXPECT_EQ(refused.words, std::vector<std::string>{"google-failed"});
  EXPECT_FALSE(polling);

  // The next sign-in still polls.
  service().post("/__claims", json::array({{{"body", R"({"status":"ok"})"}}}));
  Recorder next;
  run_sign_in(proxy(), "back=%2F", polling, next.ports());
  EXPECT_EQ(next.words, std::vector<std::string>{"ok"});
  // Counts both runs: the refused one made no claim, or this would be more than one.
  EXPECT_EQ(claims(), 1u);
}

// A claim without an HTTP reply, or with a "pending" body even on a 500, is tried again. A 410, a
// body that is not a JSON object, or an unknown status ends the polling without a word. Only the
// exact string "link" as mode gives "linked"; other modes still give "ok".
TEST_F(SignIn, ClaimRepliesEndPollingAsTheyShould) {
  const json pending = {{"body", R"({"status":"pending"})"}};
  auto reply = [](int status, std::string body) { return json{{"status", status}, {"body", body}}; };
  struct Case {
    std::string name;
    json replies;
    std::vector<std::string> words;
    std::size_t claims;
  } cases[] = {
      {"link", {pending, reply(200, R"({"status":"ok","mode":"link"})")}, {"linked"}, 2},
      {"no mode", {reply(200, R"({"status":"ok"})")}, {"ok"}, 1},
      {"login", {reply(200, R"( {"status":"ok","mode":"login"} )")}, {"ok"}, 1},
      {"number mode", {reply(200, R"({"status":"ok","mode":1})")}, {"ok"}, 1},
      {"capital link", {reply(200, R"({"status":"ok","mode":"LINK"})")}, {"ok"}, 1},
      {"pending on a 500", {reply(500, R"({"status":"pending"})"), reply(200, R"({"status":"ok"})")}, {"ok"}, 2},
      {"no reply", {{{"raw", "no HTTP here\r\n\r\n"}}, reply(200, R"({"status":"ok"})")}, {"ok"}, 2},
      {"html 502", {reply(502, "<h1>Bad Gateway</h1>"), pending}, {}, 1},
      {"410", {reply(410, R"({"status":"ok"})"), pending}, {}, 1},
      {"other status", {reply(200, R"({"status":"failed"})"), pending}, {}, 1},
      {"number status", {reply(200, R"({"status":7})"), pending}, {}, 1},
      {"array", {reply(200, R"([{"status":"ok"}])"), pending}, {}, 1},
      {"no status", {reply(200, R"({"mode":"link"})"), pending}, {}, 1},
      {"empty", {reply(200, ""), pending}, {}, 1},
  };
  for (const auto& c : cases) {
    // Replaces the whole list, so the spare "pending" of a case that ended early does not leak
    // into the next. That spare is there to show up as a second claim if polling went on.
    service().post("/__claims", c.replies);
    Recorder rec;
    run_sign_in(proxy(), "back=%2F", polling, rec.ports());
    EXPECT_EQ(rec.words, c.words) << c.name;
    EXPECT_EQ(claims(), c.claims) << c.name;
    // One pause for each claim, also for the last.
    EXPECT_EQ(rec.sleeps.size(), c.claims) << c.name;
    EXPECT_FALSE(polling) << c.name;
  }
}

TEST_F(SignIn, OnlyAClaimThatIsReadWritesItsCookiesToTheFile) {
  auto with_cookie = [](int status, std::string name, std::string body) {
    return json{{"status", status}, {"headers", {{"Set-Cookie", name + "=1; Path=/; Max-Age=600"}}}, {"body", body}};
  };
  // The first reply is read and keeps the polling going, the second ends it, so the third stays
  // unasked.
  service().post("/__claims", json::array({with_cookie(200, "read", R"({"status":"pending"})"),
                                           with_cookie(502, "html", "<p>x</p>"), with_cookie(200, "late", "{}")}));
  Recorder first;
  run_sign_in(proxy(), "back=%2F", polling, first.ports());
  auto names = saved_names(proxy());
  EXPECT_TRUE(has(names, "read"));
  EXPECT_FALSE(has(names, "html"));  // not JSON

  service().post("/__claims", json::array({with_cookie(410, "gone", R"({"status":"ok"})")}));
  Recorder second;
  run_sign_in(proxy(), "back=%2F", polling, second.ports());
  EXPECT_TRUE(second.words.empty());
  EXPECT_FALSE(has(saved_names(proxy()), "gone"));
}

// No reply is scripted and nobody finishes, so each claim finds the sign-in pending. Reaching the
// limit is silent: the page gets no word, and the flag is free for a later sign-in.
TEST_F(SignIn, PendingForeverEndsAfterThreeHundredClaims) {
  Recorder rec;
  run_sign_in(proxy(), "back=%2F", polling, rec.ports());
  EXPECT_TRUE(rec.words.empty());
  EXPECT_EQ(claims(), std::size_t(SIGN_IN_POLL_LIMIT));
  EXPECT_EQ(rec.sleeps, std::vector<milliseconds>(SIGN_IN_POLL_LIMIT, milliseconds(3000)));
  EXPECT_FALSE(polling);
}

// The second run happens wholly inside the first one's first pause. It finds the flag taken, so it
// only starts and opens the browser, but its start replaces the gsign cookie in the shared proxy.
// The first task's claims then carry the second id, and finishing that one in pause two ends the
// first task with "ok".
TEST_F(SignIn, ASecondSignInLeavesThePollingToTheFirstWhichClaimsItsCookie) {
  Recorder first, second;
  first.on_sleep = [&](std::size_t n) {
    // The person clicks again while the first task polls.
    if (n == 1) run_sign_in(proxy(), "back=%2Fagain", polling, second.ports());
    if (n == 2) service().post("/__google/finish", {{"state", state_in(second.opened.at(0))}, {"email", "g@x.cn"}});
  };
  run_sign_in(proxy(), "back=%2F", polling, first.ports());
  EXPECT_EQ(first.opened.size(), 1u);
  EXPECT_EQ(second.opened.size(), 1u);
  EXPECT_NE(first.opened[0], second.opened[0]);
  EXPECT_TRUE(second.words.empty());
  EXPECT_TRUE(second.sleeps.empty());
  EXPECT_EQ(first.words, std::vector<std::string>{"ok"});
  EXPECT_FALSE(polling);
  auto seen = requests();
  // Guards seen[1] and seen.back(). The order is both starts, then the claims, because the second
  // start runs before the first claim.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[1]["url"], "/api/auth/google/start?back=%2Fagain");
  EXPECT_EQ(header_of(seen.back(), "Cookie"), "gsign=" + state_in(second.opened[0]));
}

// A task that did not take the flag must not clear it, or a third sign-in could poll beside the
// one still running.
TEST_F(SignIn, AnotherPollerKeepsTheFlagAndThisTaskEndsSilently) {
  polling = true;
  Recorder rec;
  run_sign_in(proxy(), "back=%2F", polling, rec.ports());
  EXPECT_EQ(rec.opened.size(), 1u);
  EXPECT_TRUE(rec.words.empty());
  EXPECT_TRUE(rec.sleeps.empty());
  EXPECT_TRUE(polling);
  EXPECT_EQ(claims(), 0u);
}
