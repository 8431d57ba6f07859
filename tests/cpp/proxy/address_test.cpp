// Addresses: the URL subset, the forwarding path rule, the service-origin
// override and the shared state set-up builds from it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../scratch_home.hpp"
#include "assets/app_config.hpp"
#include "main/shared_state.hpp"
#include "proxy/cookie_file.hpp"
#include "proxy/forward_request.hpp"
#include "url/url.hpp"

using namespace vesmire;

namespace {

// Expected addresses and file names below are built from the configured host, so the tables hold
// for whatever host the configuration names.
const std::string HOST(config::service_host);

// Folds both outcomes of a parse into one string, so that a table row can expect either an address
// or "error". Which error it was is not compared.
std::string parsed(const std::string& text) {
  UrlResult result = parse_url(text);
  if (auto* url = std::get_if<Url>(&result)) return url->serialize();
  return "error";
}

// Only a failure of `input` reads as "error": a `base` that does not parse makes std::get throw,
// which fails the test instead of passing for an expected refusal.
std::string resolved(const std::string& base, const std::string& input) {
  Url url = std::get<Url>(parse_url(base));
  UrlResult result = resolve_url(url, input);
  if (auto* out = std::get_if<Url>(&result)) return out->serialize();
  return "error";
}

// A data folder path that does not exist at first, so a test can tell whether set-up created it.
// The folder around it exists, and goes with everything inside when the object ends.
class TempDir {
 public:
  // A folder not yet made, in one of its own.
  TempDir() : root_(fresh_folder("proxy-address")), path_(root_ / "data") {}
  // Removes the outer folder, so it works the same whether or not `data` was ever made.
  ~TempDir() { std::filesystem::remove_all(root_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  // The order matters: members are initialised as declared, and path_ is computed from root_.
  std::filesystem::path root_, path_;
};

}  // namespace

TEST(Url, ParsesAbsoluteAddressesLikeTheUrlStandard) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://vesmire.app", "https://vesmire.app/"},
      {"  HTTPS://Vesmire.APP/x \n", "https://vesmire.app/x"},
      {"https://vesmire.app:443/", "https://vesmire.app/"},
      {"https://vesmire.app:8443/base/?q=1#top", "https://vesmire.app:8443/base/?q=1#top"},
      {"https://user:pw@vesmire.app/", "https://user:pw@vesmire.app/"},
      {"https:\\\\vesmire.app\\a\\b", "https://vesmire.app/a/b"},
      {"https:vesmire.app/a", "https://vesmire.app/a"},
      {"https://ves\tmire.app/", "https://vesmire.app/"},
      {"https://vesmire.app/a/./b/../c", "https://vesmire.app/a/c"},
      {"https://vesmire.app/a/%2e%2E/c", "https://vesmire.app/c"},
      {"https://vesmire.app/a/..", "https://vesmire.app/"},
      {"https://vesmire.app/\xC3\xA4 b?x y'", "https://vesmire.app/%C3%A4%20b?x%20y%27"},
      {"https://%76esmire.app/", "https://vesmire.app/"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://[::1]:8/", "https://[::1]:8/"},
      // An IPv6 address in its one written form, or refused.
      {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
      {"https://[::]/", "https://[::]/"},
      {"https://[1::]/", "https://[1::]/"},
      {"https://[1:2:3:4:5:6:0:8]/", "https://[1:2:3:4:5:6:0:8]/"},
      {"https://[::ffff:1.2.3.4]/", "https://[::ffff:102:304]/"},
      {"https://[:::]/", "error"},
      {"https://[::1::2]/", "error"},
      {"https://[12345::]/", "error"},
      {"https://[1:2:3:4:5:6:7:8:9]/", "error"},
      {"https://[::1.2.3.999]/", "error"},
      {"https://[1.2.3.4]/", "error"},
      {"", "error"},
      {"vesmire.app", "error"},
      {"ftp://vesmire.app/", "error"},
      {"https://", "error"},
      {"https://ves mire.app/", "error"},
      {"https://vesmire.app:99999/", "error"},
      {"https://vesmire.app:8x/", "error"},
      {"https://b\xC3\xBC"
       "cher.de/",
       "error"},
      {"https://1.2.3.4.5/", "error"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;
}

TEST(Url, ResolvesReferencesAgainstABase) {
  // A reference can leave both the folder and the host of its base: /api/%2e%2e/secret becomes
  // /secret, since encoded dots count as dots, and //elsewhere.test replaces the host. A bare ?q
  // keeps the path and replaces the old query, while an empty reference keeps the query too.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"https://vesmire.app/", "/api/x?y=1", "https://vesmire.app/api/x?y=1"},
      {"https://vesmire.app/", "/api/../secret", "https://vesmire.app/secret"},
      {"https://vesmire.app/", "/api/%2e%2e/secret", "https://vesmire.app/secret"},
      {"https://vesmire.app/", "/api/a\\..\\b", "https://vesmire.app/api/b"},
      {"https://vesmire.app/base/?old#f", "/api/x", "https://vesmire.app/api/x"},
      {"https://vesmire.app/base/page?old", "?q", "https://vesmire.app/base/page?q"},
      {"https://vesmire.app/base/page", "other", "https://vesmire.app/base/other"},
      {"https://vesmire.app/base/page?q", "", "https://vesmire.app/base/page?q"},
      {"https://vesmire.app:8443/", "/api/x", "https://vesmire.app:8443/api/x"},
      {"https://vesmire.app/", "//elsewhere.test/api/x", "https://elsewhere.test/api/x"},
  };
  for (const auto& [base, input, expected] : cases) EXPECT_EQ(resolved(base, input), expected) << input;
}

TEST(ForwardedPath, OnlyTheApiTreeAndTheAnalyticsScript) {
  // The tree begins at "/api/" with its slash, so /api and /apix/ stay out, and case counts.
  // Inside the tree an encoded slash or backslash (%2f, %2F, %5c), a plain backslash and an
  // encoded dot segment are refused, while an ordinary escape such as %20 passes.
  const std::pair<const char*, bool> cases[] = {
      {"/api/", true},       {"/api/records/sync", true}, {"/analytics.js", true},   {"/api/a%20b", true},
      {"/api", false},       {"/apix/", false},           {"/analytics.jsx", false}, {"/analytics.js/", false},
      {"/secret", false},    {"/API/x", false},           {"/api/a%2fb", false},     {"/api/a%2Fb", false},
      {"/api/%2E/x", false}, {"/api/a%5cb", false},       {"/api/a\\b", false},
  };
  for (auto [path, ok] : cases) EXPECT_EQ(forwardable_path(path), ok) << path;
}

TEST(ForwardedPath, PathAndQueryOfTheRequestUri) {
  // The fragment is dropped, and a missing path becomes "/", also in front of a query.
  EXPECT_EQ(uri_path_and_query("vesmire://app/api/x?y=1#f"), "/api/x?y=1");
  EXPECT_EQ(uri_path_and_query("vesmire://app"), "/");
  EXPECT_EQ(uri_path_and_query("vesmire://app?q"), "/?q");
}

// Compared as a whole string, version included, so a change of version has to be made here as
// well.
TEST(SharedState, UserAgentNamesThisSystem) { EXPECT_EQ(shell_user_agent(), "VesmireDesktop/0.1.13 (linux)"); }

TEST(SharedState, AcceptedOverridesAndTheirCookieFiles) {
  struct Case {
    const char* variable;
    std::string remote;
    std::string file;
  };
  // A null variable stands for one that is not set; both rows fall back to the built-in service
  // address.
  const Case cases[] = {
      {nullptr, "https://" + HOST + "/", "cookies-" + HOST + ".json"},
      {"\xFF\xFE", "https://" + HOST + "/", "cookies-" + HOST + ".json"},  // not Unicode: as if not set
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Owns the text that the rows appended below point into through c_str(). It must outlive `all`
  // and must not grow after those pointers are taken, as growing would move the strings.
  std::vector<std::string> texts = {"https://staging." + HOST, "HTTPS://" + HOST, "https://" + HOST + ":8443/base/?x",
                                    "  https://" + HOST + "  "};
  all.push_back({texts[0].c_str(), "https://staging." + HOST + "/", "cookies-staging." + HOST + ".json"});
  all.push_back({texts[1].c_str(), "https://" + HOST + "/", "cookies-" + HOST + ".json"});
  // Port, path and query stay in the remote address but not in the file name, which is made from
  // the host alone: :8443/base/?x still gives the plain host's cookie file.
  all.push_back({texts[2].c_str(), "https://" + HOST + ":8443/base/?x", "cookies-" + HOST + ".json"});
  all.push_back({texts[3].c_str(), "https://" + HOST + "/", "cookies-" + HOST + ".json"});
  for (const auto& c : all) {
    // A new folder for each row, so that nothing one row leaves behind can be loaded by the next.
    TempDir dir;
    auto built = build_shared_state({c.variable, dir.path().string(), {}});
    auto* proxy = std::get_if<Proxy>(&built);
    // The streamed message is evaluated only when the assertion fails, which is when the variant
    // does hold an Error.
    ASSERT_TRUE(proxy) << std::get<Error>(built).message;
    EXPECT_EQ(proxy->remote.serialize(), c.remote);
    EXPECT_EQ(proxy->cookie_file, dir.path() / c.file);
    EXPECT_EQ(proxy->jar->jar.size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(proxy->cookie_file));  // set-up never writes it
  }
}

TEST(SharedState, RefusedOverridesStopWithTheirMessage) {
  const std::string wrong_host = "VESMIRE_REMOTE 只能指向 https 的 " + HOST;
  // The two evil hosts catch a comparison by prefix alone and one by suffix without the dot:
  // staging. plus the host is accepted in the test above, evil plus the host is not. A wrong
  // scheme and a wrong host share one message.
  const std::pair<std::string, std::string> cases[] = {
      {"http://" + HOST, wrong_host},        {"https://" + HOST + ".evil.test", wrong_host},
      {"https://evil" + HOST, wrong_host},   {"https://127.0.0.1", wrong_host},
      {"", "VESMIRE_REMOTE 不是合法网址: "}, {"not a url", "VESMIRE_REMOTE 不是合法网址: "},
  };
  for (const auto& [variable, message] : cases) {
    TempDir dir;
    auto built = build_shared_state({variable.c_str(), dir.path().string(), {}});
    ASSERT_TRUE(std::holds_alternative<Error>(built)) << variable;
    EXPECT_TRUE(std::get<Error>(built).stands_alone) << variable;
    const auto& text = std::get<Error>(built).message;
    // The refusal of a host is a fixed text and compared whole; the refusal of an address that
    // does not parse goes on with details after the colon, so only its start is compared.
    if (message == wrong_host)
      EXPECT_EQ(text, message);
    else
      EXPECT_TRUE(text.starts_with(message)) << text;
    EXPECT_FALSE(std::filesystem::exists(dir.path())) << "stopped before the data folder";
  }
}

TEST(SharedState, DataFolderIsMadePrivateAndTheJarLoaded) {
  TempDir dir;
  // Two missing levels below a missing folder, so that the mode of the parents made on the way is
  // checked too, not just that of the last folder.
  auto nested = dir.path() / "a" / "b";
  // Without a data folder set-up cannot go on, even though the address is fine.
  auto none = build_shared_state({nullptr, std::nullopt, {}});
  ASSERT_TRUE(std::holds_alternative<Error>(none));
  EXPECT_TRUE(std::get<Error>(none).message.starts_with("找不到应用数据目录: "));

  {
    auto built = build_shared_state({nullptr, nested.string(), {}});
    ASSERT_TRUE(std::holds_alternative<Proxy>(built));
    // The word `struct` is needed, because the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 is access for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((dir.path() / "a").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  {
    // Relies on the block above having made the folder. The unnamed stream closes at the end of
    // the statement, so the text is in the file before set-up reads it; the expiry in 9999 keeps
    // the cookie live against the real clock.
    std::ofstream(nested / ("cookies-" + HOST + ".json"))
        << "[{\"raw_cookie\":\"sid=1\",\"path\":[\"/\",false],\"domain\":{\"HostOnly\":\"" << HOST
        << "\"},\"expires\":{\"AtUtc\":\"9999-01-01T00:00:00Z\"}}]";
    auto built = build_shared_state({nullptr, nested.string(), {}});
    ASSERT_TRUE(std::holds_alternative<Proxy>(built));
    Url service = std::get<Url>(parse_url("https://" + HOST + "/api/x"));
    EXPECT_EQ(std::get<Proxy>(built).jar->jar.cookie_header(service, now_utc()), "sid=1");
  }
}

TEST(SharedState, AHostTooLongToNameItsCookieFileIsRefused) {
  // "cookies-" + host + ".XXXXXX.tmp", the longest name a save makes, within 255 bytes.
  auto host_of_length = [](std::size_t length) {
    // Grows at the front, so the result still ends in "." plus the service host and passes the
    // host rule. It adds 50 characters at a time while more than 50 are lacking, then single
    // letters: from 100 to 236 it goes through 150 and 200, then adds 36 letters.
    std::string host = "." + HOST;
    while (host.size() < length) host.insert(0, host.size() + 50 < length ? std::string(49, 's') + "." : "s");
    return host;
  };
  // The prefix takes 8 bytes and the temporary ending 11, so 8 + 236 + 11 is exactly 255, and 237
  // is one too many.
  const std::string longest = host_of_length(236), too_long = host_of_length(237);
  // Also catches a service host so long that the loop above never ran and the length came out
  // wrong.
  ASSERT_EQ(longest.size(), 236u);
  ASSERT_EQ(too_long.size(), 237u);
  {
    TempDir dir;
    std::string variable = "https://" + too_long + "/";
    auto built = build_shared_state({variable.c_str(), dir.path().string(), {}});
    ASSERT_TRUE(error_of(built));
    EXPECT_EQ(error_of(built)->message, COOKIE_NAME_TOO_LONG);
    EXPECT_FALSE(std::filesystem::exists(dir.path())) << "stopped before the data folder";
  }
  {
    TempDir dir;
    std::string variable = "https://" + longest + "/";
    auto built = build_shared_state({variable.c_str(), dir.path().string(), {}});
    auto* proxy = std::get_if<Proxy>(&built);
    ASSERT_TRUE(proxy) << error_of(built)->message;
    Url service = std::get<Url>(parse_url("https://" + longest + "/api/x"));
    // Max-Age makes the cookie persistent; a session cookie would not be written, and the load
    // below would find nothing.
    proxy->jar->jar.store("sid=1; Max-Age=60", service, now_utc());
    // A real save, so the longest temporary name is tried on the file system and not just counted.
    save_cookie_jar(*proxy);
    EXPECT_EQ(load_cookie_jar(proxy->cookie_file, now_utc()).size(), 1u);
  }
}

TEST(SharedState, StartUpGoesOnPastABadCookieFileAndClearsCutOffSaves) {
  TempDir dir;
  // A folder in the place of the cookie file cannot be read as one, and its content shows
  // afterwards that set-up did not clear it away.
  std::filesystem::create_directories(dir.path() / ("cookies-" + HOST + ".json") / "inside");
  // Has the form of a save's temporary name: the cookie file's name without .json, six letters or
  // digits, then .tmp.
  const std::string left = "cookies-" + HOST + ".a1B2c3.tmp";
  std::ofstream(dir.path() / left) << "[";
  // Cut off long ago: a fresh one may be another running copy's save in flight.
  std::filesystem::last_write_time(dir.path() / left,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  auto built = build_shared_state({nullptr, dir.path().string(), {}});
  ASSERT_TRUE(std::holds_alternative<Proxy>(built)) << error_of(built)->message;
  EXPECT_EQ(std::get<Proxy>(built).jar->jar.size(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ("cookies-" + HOST + ".json") / "inside"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / left));
}
