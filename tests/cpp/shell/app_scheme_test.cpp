// The request handler's decisions, without a display.
#include "proxy/app_scheme.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>

#include "../proxy/fake_service.hpp"
#include "fake_app.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "proxy/plain_reply.hpp"
#include "base/script_flag.hpp"
#include "../scratch_home.hpp"

using namespace vesmire;
using platform::SchemeRequest;
using platform::SchemeResponse;

namespace {

// Both helpers copy byte for byte and check no encoding, so bodies with broken UTF-8, such as
// "zh-Han\xff", reach the code under test as written.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Sends one request through the handler and waits for its one answer.
struct Exchange {
  // Empty both when no answer came and when the answer was nullopt, so tests assert it before they
  // read through it.
  std::optional<SchemeResponse> reply;
  int answers = 0;
};

// The exchange is shared with the responder, and the caller gets a copy taken once the first
// answer is in or the wait has run out.
Exchange send(FakeApp& app, std::string method, std::string uri, std::string body = "") {
  auto result = std::make_shared<Exchange>();
  std::promise<void> done;
  auto finished = done.get_future();
  platform::Responder responder([result, &done](std::optional<SchemeResponse> reply) {
    result->reply = std::move(reply);
    // A promise can be set once and throws the second time. A further answer is therefore just
    // counted, so that the test can report it through `answers`.
    if (++result->answers == 1) done.set_value();
  });
  serve_app_scheme({app.handle, "main"}, SchemeRequest{std::move(method), std::move(uri), {}, bytes(body)},
                   std::move(responder));
  // The answer may come from another thread, hence the wait. Its limit turns a handler that never
  // answers into a failed test instead of a hung run.
  EXPECT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  return *result;
}

}  // namespace

TEST(RequestPath, TakesTheRawPathBeforeQueryAndFragment) {
  // Nothing is decoded or tidied: "/a%2Fb" keeps its escape and "//bazi.html" both its slashes. A
  // missing path counts as "/", also when a query follows the host directly.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"vesmire://app/", "/"},
      {"vesmire://app", "/"},
      {"vesmire://app?x=1", "/"},
      {"vesmire://app/api/records?since=3", "/api/records"},
      {"vesmire://app/__shell/language?x", "/__shell/language"},
      {"vesmire://app//bazi.html", "//bazi.html"},
      {"vesmire://app/a%2Fb#part", "/a%2Fb"},
      // What the webview could not have sent is not guessed at.
      {"vesmire://app/a b", std::nullopt},
      {"vesmire://app/\xE4", std::nullopt},
      {"vesmire://app:port/", std::nullopt},
  };
  for (auto [uri, path] : cases) EXPECT_EQ(request_path(uri), path) << uri;
}

TEST(ChooseRoad, ComparesTheRawPathExactly) {
  // "/api/" is a prefix that includes its last slash, so "/api" and "/apix/y" are files. The
  // language path and "/analytics.js" must match whole, and one more slash makes them files.
  // Escapes are not decoded first: "/%61pi/x" would read "/api/x" but still goes to the files.
  const std::pair<const char*, Road> cases[] = {
      {"/__shell/language", Road::Language},
      {"/__shell/language/", Road::File},
      {"/__shell/Language", Road::File},
      {"/api/", Road::Forward},
      {"/api/records/sync", Road::Forward},
      {"/api", Road::File},
      {"/API/records", Road::File},
      {"/apix/y", Road::File},
      {"/%61pi/x", Road::File},
      {"/analytics.js", Road::Forward},
      {"/analytics.js/", Road::File},
      {"/shared/analytics.js", Road::File},
      {"//api/x", Road::File},
      {"/", Road::File},
  };
  for (auto [path, road] : cases) EXPECT_EQ(choose_road(path), road) << path;
}

TEST(AssetKey, DropsLeadingSlashesAndNamesTheIndex) {
  // Leading slashes go first; what is then empty or ends in a slash gets "index.html". So "///"
  // becomes "" and then "index.html", and "/zhouyi/" becomes "zhouyi/index.html". "/bazi" gets no
  // extension added.
  const std::pair<const char*, const char*> cases[] = {
      {"/", "index.html"},
      {"///", "index.html"},
      {"//bazi.html", "bazi.html"},
      {"/bazi", "bazi"},
      {"/zhouyi/", "zhouyi/index.html"},
      {"/shared/a.js", "shared/a.js"},
  };
  for (auto [path, key] : cases) EXPECT_EQ(asset_key(path), key) << path;
}

TEST(LanguageReport, OnlyTheExactTraditionalTagSetsTheFlag) {
  // The flag belongs to the whole process, and the first row counts on a change from 0 to 1.
  TRADITIONAL = 0;
  struct Case {
    std::string body;
    std::uint8_t flag;
    // Whether this report moved the flag from where the row before left it, not whether the tag
    // was a known one.
    bool changed;
  };
  // The rows depend on their order. The second "zh-Hant" finds the flag at 1 and changes nothing;
  // "zh-Han\xff" is not the tag, so it takes the flag from 1 to 0 and is a change, while
  // "zh-Hant\xc3" after it finds 0 and is none.
  const Case cases[] = {
      {"zh-Hant", 1, true}, {"zh-Hant", 1, false},   {"zh-Hans", 0, true},      {"zh-Hant", 1, true},
      {"", 0, true},        {"zh-Hant\n", 0, false}, {"zh-hant", 0, false},     {" zh-Hant", 0, false},
      {"zh-Hant", 1, true}, {"zh-Han\xff", 0, true}, {"zh-Hant\xc3", 0, false},
  };
  for (const auto& c : cases) {
    auto body = bytes(c.body);
    EXPECT_EQ(record_language_report(body), c.changed) << c.body;
    EXPECT_EQ(TRADITIONAL.load(), c.flag) << c.body;
  }
  // Later tests in the same process expect to start from 0.
  TRADITIONAL = 0;
}

TEST(AnalyticsTag, GoesBeforeTheFirstHeadEndOfValidHtmlOnly) {
  // The constant takes the place of the first "</head>" and is not put in front of it, so it has
  // to carry a head end itself if the page is to keep that one. The second "</head>" stays as it
  // was.
  const std::string tagged_once = "<html><head><title>t</title>" + std::string(ANALYTICS_TAG) + "<p></head>";
  struct Case {
    std::string body, mime, expected;
  };
  // A parameter after "text/html" is accepted, a shorter type such as "text/htm" is not. Neither
  // \xff nor \xed\xa0\x80, an encoded surrogate, is valid UTF-8, and such a body goes out
  // unchanged. The search minds case: "</HEAD>" is passed over for the "</head>" behind it.
  const Case cases[] = {
      {"<html><head><title>t</title></head><p></head>", "text/html", tagged_once},
      {"<html><head><title>t</title></head><p></head>", "text/html; charset=utf-8", tagged_once},
      {"<p>no head end</p>", "text/html", "<p>no head end</p>"},
      {"<head>\xff</head>", "text/html", "<head>\xff</head>"},
      {"<head>\xed\xa0\x80</head>", "text/html", "<head>\xed\xa0\x80</head>"},
      {"a { content: '</head>' }", "text/css", "a { content: '</head>' }"},
      {"const s = '</head>';", "text/javascript", "const s = '</head>';"},
      {"<head></head>", "text/htm", "<head></head>"},
      {"<head></HEAD></head>", "text/html", "<head></HEAD>" + std::string(ANALYTICS_TAG)},
  };
  for (const auto& c : cases) EXPECT_EQ(text(with_analytics_tag(bytes(c.body), c.mime)), c.expected) << c.body;
}

TEST(BuiltinFile, FoundFileCarriesTheThreeHeadersInOrder) {
  std::string asked;
  auto resolve = [&](std::string_view key) -> AssetLookup {
    // Copied into a string, because the view need not outlive the call.
    asked = key;
    return Asset{bytes("<head></head>"), "text/html"};
  };
  SchemeResponse reply = serve_builtin_file("//zhouyi/", resolve);
  EXPECT_EQ(asked, "zhouyi/index.html");
  EXPECT_EQ(reply.status, 200);
  platform::HeaderList expected{{"Content-Type", "text/html"},
                                {"Content-Security-Policy", std::string(CONTENT_POLICY)},
                                {"Cache-Control", "no-cache"}};
  EXPECT_EQ(reply.headers, expected);
  EXPECT_EQ(text(reply.body), "<head>" + std::string(ANALYTICS_TAG));
}

TEST(BuiltinFile, MissingOrCorruptEntryIsNotFound) {
  // The corrupt entry names a path, but the reply is the same as for a missing one and tells the
  // page nothing of the difference.
  const AssetLookup lookups[] = {AssetMissing{}, AssetCorrupt{"/index.html"}};
  for (const auto& lookup : lookups) {
    SchemeResponse reply = serve_builtin_file("/", [&](std::string_view) { return lookup; });
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.headers, (platform::HeaderList{{"Content-Type", "text/plain; charset=utf-8"}}));
    EXPECT_EQ(text(reply.body), "找不到这个页面");
  }
}

TEST(PlainReply, HasOneHeaderAndCopiesTheBody) {
  SchemeResponse empty = plain_reply(204, std::string_view());
  EXPECT_EQ(empty.status, 204);
  EXPECT_EQ(empty.headers, (platform::HeaderList{{"Content-Type", "text/plain; charset=utf-8"}}));
  EXPECT_TRUE(empty.body.empty());

  std::string body = "连不上服务器";
  SchemeResponse reply = plain_reply(503, body);
  // Changes the source after the reply was made: a reply that merely pointed at `body` would now
  // begin with a broken character.
  body[0] = 'x';
  EXPECT_EQ(text(reply.body), "连不上服务器");
}

// Sizes are in bytes, not characters: the 7 characters of "找不到这个页面" take 3 bytes each in UTF-8,
// which makes 21.
TEST(FixedTexts, HaveTheirExactLengths) {
  EXPECT_EQ(CONTENT_POLICY.size(), 229u);
  EXPECT_EQ(ANALYTICS_TAG.size(), 51u);
  EXPECT_EQ(NOT_FOUND_TEXT.size(), 21u);
  EXPECT_EQ(PLAIN_TEXT_TYPE.size(), 25u);
  EXPECT_EQ(LANGUAGE_SCRIPT.size(), 310u);
  EXPECT_EQ(main_window_script(), std::string(LANGUAGE_SCRIPT) + "\n");
}

// Through the registered handler, with the fixture's built-in files.
TEST(ServeAppScheme, RootIsThePortalWithTheTag) {
  FakeApp app;
  // "/api" lacks the slash that would forward it, so it is looked up as a file. A page that does
  // not exist gets the index with status 200 here, although serve_builtin_file answers 404 when
  // its lookup finds nothing.
  for (const char* uri : {"vesmire://app/", "vesmire://app/no-such-page.html", "vesmire://app/api"}) {
    Exchange got = send(app, "GET", uri);
    ASSERT_TRUE(got.reply) << uri;
    EXPECT_EQ(got.reply->status, 200) << uri;
    EXPECT_EQ(got.reply->header("Content-Type").value_or(""), "text/html") << uri;
    std::string page = text(got.reply->body);
    EXPECT_NE(page.find("<h1>壳层测试页</h1>"), std::string::npos) << uri;
    EXPECT_NE(page.find(std::string(ANALYTICS_TAG)), std::string::npos) << uri;
  }
}

TEST(ServeAppScheme, ModulesAndStyleSheetsGoOutUntagged) {
  FakeApp app;
  const std::pair<const char*, const char*> cases[] = {
      {"vesmire://app/app/lib/answer.js", "text/javascript"},
      {"vesmire://app/style.css?v=2", "text/css"},
  };
  for (auto [uri, mime] : cases) {
    Exchange got = send(app, "GET", uri);
    ASSERT_TRUE(got.reply);
    EXPECT_EQ(got.reply->status, 200);
    EXPECT_EQ(got.reply->header("Content-Type").value_or(""), mime);
    EXPECT_EQ(got.reply->header("Cache-Control").value_or(""), "no-cache");
    // Looks for the bare word instead of the whole tag, so that a partly inserted tag is caught
    // too.
    EXPECT_EQ(text(got.reply->body).find("analytics"), std::string::npos);
  }
}

TEST(ServeAppScheme, LanguageEndpointRebuildsTheMenuAndSetsTheWebviewLanguagesOnlyOnChange) {
  TRADITIONAL = 0;
  FakeApp app;
  struct Step {
    const char* method;
    const char* uri;
    const char* body;
    std::uint8_t flag;
    // Counted from the start of the test, not for this step alone.
    int rebuilds;
    std::vector<std::vector<std::string>> languages;  // every list set so far
  };
  // Each step starts from the flag the last one left. Repeating "zh-Hant" adds neither a rebuild
  // nor a list, and the query does not matter. The closing GET shows that the method does not
  // either: its empty body is not the Traditional tag, so the flag falls from 1 to 0.
  const Step steps[] = {
      {"POST", "vesmire://app/__shell/language", "zh-Hant", 1, 1, {{"zh-TW"}}},
      {"POST", "vesmire://app/__shell/language", "zh-Hant", 1, 1, {{"zh-TW"}}},
      {"POST", "vesmire://app/__shell/language?from=test", "zh-Hans", 0, 2, {{"zh-TW"}, {"zh-CN"}}},
      {"POST", "vesmire://app/__shell/language", "zh-Hant", 1, 3, {{"zh-TW"}, {"zh-CN"}, {"zh-TW"}}},
      {"GET", "vesmire://app/__shell/language", "", 0, 4, {{"zh-TW"}, {"zh-CN"}, {"zh-TW"}, {"zh-CN"}}},
  };
  for (const auto& step : steps) {
    Exchange got = send(app, step.method, step.uri, step.body);
    ASSERT_TRUE(got.reply);
    EXPECT_EQ(got.answers, 1);
    EXPECT_EQ(got.reply->status, 204);
    EXPECT_EQ(got.reply->headers, (platform::HeaderList{{"Content-Type", "text/plain; charset=utf-8"}}));
    EXPECT_TRUE(got.reply->body.empty());
    EXPECT_EQ(TRADITIONAL.load(), step.flag) << step.body;
    // Read as soon as the answer is in, with no further wait: the handler has to ask for the
    // rebuild before it answers.
    EXPECT_EQ(app.engine->dispatched.load(), step.rebuilds) << step.body;
    EXPECT_EQ(app.engine->languages, step.languages) << step.body;
  }
}

TEST(ServeAppScheme, ABodyOverTheCapIsRefusedOnEveryRoad) {
  fake::Service service;
  auto data_dir = fresh_folder("shell-too-large");
  FakeApp app;
  // With a proxy in place the "/api/" request could be forwarded, so the empty service log below
  // shows that it was refused before that.
  ASSERT_TRUE(app.handle.manage(service.proxy(data_dir)));
  TRADITIONAL = 0;
  for (const char* uri : {"vesmire://app/api/records/sync", "vesmire://app/__shell/language", "vesmire://app/"}) {
    auto result = std::make_shared<Exchange>();
    platform::Responder responder([result](std::optional<SchemeResponse> reply) {
      result->reply = std::move(reply);
      ++result->answers;
    });
    SchemeRequest request{"POST", uri, {}, {}};
    // The flag alone brings the refusal; the body stays empty.
    request.body_too_large = true;
    serve_app_scheme({app.handle, "main"}, std::move(request), std::move(responder));
    // There is no wait here: the refusal has to be given before serve_app_scheme returns.
    ASSERT_TRUE(result->reply) << uri;
    EXPECT_EQ(result->reply->status, 413) << uri;
    EXPECT_EQ(result->reply->header("Content-Type").value_or(""), "application/json; charset=utf-8");
    EXPECT_EQ(text(result->reply->body),
              R"({"error":"too_large","message":")" + std::string(TOO_LARGE_TEXT.simplified) + "\"}");
  }
  EXPECT_TRUE(service.log().empty());
  EXPECT_EQ(app.engine->dispatched.load(), 0);
  std::filesystem::remove_all(data_dir);
}

TEST(ServeAppScheme, RefusedRebuildStillAnswers) {
  TRADITIONAL = 0;
  FakeApp app;
  // The engine now turns work away. The report must still set the flag and be answered, or the
  // page's request would stay open.
  app.engine->accepting = false;
  Exchange got = send(app, "POST", "vesmire://app/__shell/language", "zh-Hant");
  ASSERT_TRUE(got.reply);
  EXPECT_EQ(got.reply->status, 204);
  EXPECT_EQ(TRADITIONAL.load(), 1);
  TRADITIONAL = 0;
}

TEST(ServeAppScheme, ForwardedPathsAreAnsweredByTheTask) {
  fake::Service service;
  auto data_dir = fresh_folder("shell-forward");
  FakeApp app;
  ASSERT_TRUE(app.handle.manage(service.proxy(data_dir)));
  for (const char* uri : {"vesmire://app/api/records/sync?since=1", "vesmire://app/analytics.js?v=3"}) {
    Exchange got = send(app, "POST", uri, "{}");
    ASSERT_TRUE(got.reply) << uri;
    EXPECT_EQ(got.answers, 1);
    EXPECT_EQ(got.reply->status, 200);
    EXPECT_EQ(text(got.reply->body), "ok");
  }
  auto seen = service.log();
  // Stops the test here on a wrong count, since the entries are read by index next. Each send
  // waits for its answer, so the log is in the order of the requests.
  ASSERT_EQ(seen.size(), 2u);
  // The query travels on to the service, whereas for built-in files it is dropped before the
  // lookup.
  EXPECT_EQ(seen[0]["url"], "/api/records/sync?since=1");
  EXPECT_EQ(seen[1]["url"], "/analytics.js?v=3");
  EXPECT_EQ(seen[1]["body"], "{}");
  std::filesystem::remove_all(data_dir);
}

TEST(ServeAppScheme, SpecialPathsWithATrailingSlashAreFiles) {
  FakeApp app;
  for (const char* uri : {"vesmire://app/__shell/language/", "vesmire://app/analytics.js/", "vesmire://app/API/x"}) {
    Exchange got = send(app, "POST", uri, "zh-Hant");
    ASSERT_TRUE(got.reply) << uri;
    EXPECT_EQ(got.reply->status, 200) << uri;
    // serve_builtin_file adds this header, while the language endpoint's reply has a content type
    // alone, so it shows which road was taken.
    EXPECT_EQ(got.reply->header("Content-Security-Policy").value_or(""), CONTENT_POLICY) << uri;
  }
  // The body was "zh-Hant", so a path wrongly taken for the language endpoint would have left 1.
  // The flag is not reset in this test, which relies on the earlier ones leaving it at 0.
  EXPECT_EQ(TRADITIONAL.load(), 0);
}
