// The cookie file: its exact text, the all-or-nothing load, and saves that
// never leave a half-written or world-readable file.
#include "proxy/cookie_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "../scratch_home.hpp"

using namespace vesmire;
using namespace std::chrono_literals;
using namespace std::chrono;

namespace {

// A fixed time for the tests that pass the time in, so their expected texts never change. Tests
// that call write_cookie_file use now_utc() for their cookies, as that call takes no time.
const Instant NOW = *parse_rfc3339("2026-06-01T12:00:00Z");

std::string record(const std::string& raw, const std::string& expires = R"({"AtUtc": "2030-01-01T00:00:00Z"})",
                   const std::string& name = "vesmire.app") {
  return R"({"raw_cookie": ")" + raw + R"(", "path": ["/", false], "domain": {"HostOnly": ")" + name +
         R"("}, "expires": )" + expires + "}";
}

// Binary, so that comparisons see the exact bytes. A file that cannot be opened reads as an empty
// string.
std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The stream is a temporary, so the text is flushed and the file
// closed by the time this returns.
void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Gives each test an empty folder and the path of a cookie file in it. The file itself is not
// made, so a test starts from the missing file unless it writes one.
class CookieFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fresh_folder("proxy-cookie-file");
    file_ = dir_ / "cookies-vesmire.app.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Sorted, since a directory is listed in no particular order. It looks at this folder alone, not
  // below it, and shows leftover temporary files as extra names.
  std::vector<std::string> names_in_dir() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_, file_;
};

}  // namespace

TEST(CookieFileText, ExactPrettyPrintedForm) {
  Url login = std::get<Url>(parse_url("https://vesmire.app/api/auth/login"));
  CookieJar jar;
  // An explicit Path is stored with the flag true, and without a Domain the cookie is HostOnly.
  // Max-Age=3600 counts from NOW, so 12:00 becomes 13:00 in the file. The quotation mark and
  // backslash have to be escaped, the slash and the UTF-8 bytes not.
  jar.store("sid=a\"b\\c/\xE5\x80\xBC; HttpOnly; Secure; Path=/api; Max-Age=3600", login, NOW);
  // The counterpart: with no Path the folder of the request path is taken, /api/auth for
  // /api/auth/login, with the flag false; Domain makes it a Suffix cookie.
  jar.store("wide=1; Domain=vesmire.app; Expires=Wed, 21 Oct 2026 07:28:00 GMT", login, NOW);
  std::vector<StoredCookie> cookies = jar.all();
  // Sorted by name, so the expected text does not depend on the order in which the jar hands out
  // its cookies.
  std::sort(cookies.begin(), cookies.end(), [](auto& a, auto& b) { return a.raw.name < b.raw.name; });
  const std::string expected =
      "[\n"
      "  {\n"
      "    \"raw_cookie\": \"sid=a\\\"b\\\\c/\xE5\x80\xBC; HttpOnly; Secure; Path=/api; Max-Age=3600\",\n"
      "    \"path\": [\n"
      "      \"/api\",\n"
      "      true\n"
      "    ],\n"
      "    \"domain\": {\n"
      "      \"HostOnly\": \"vesmire.app\"\n"
      "    },\n"
      "    \"expires\": {\n"
      "      \"AtUtc\": \"2026-06-01T13:00:00Z\"\n"
      "    }\n"
      "  },\n"
      "  {\n"
      "    \"raw_cookie\": \"wide=1; Domain=vesmire.app; Expires=Wed, 21 Oct 2026 07:28:00 GMT\",\n"
      "    \"path\": [\n"
      "      \"/api/auth\",\n"
      "      false\n"
      "    ],\n"
      "    \"domain\": {\n"
      "      \"Suffix\": \"vesmire.app\"\n"
      "    },\n"
      "    \"expires\": {\n"
      "      \"AtUtc\": \"2026-10-21T07:28:00Z\"\n"
      "    }\n"
      "  }\n"
      "]\n";
  EXPECT_EQ(cookie_file_text(cookies), expected);
  EXPECT_EQ(cookie_file_text({}), "[]\n");

  // Built by hand to reach forms the two cookies above do not: a domain written as a bare string
  // instead of an object, a tab in the value, and the instant 0, which is the start of 1970.
  StoredCookie odd{*parse_set_cookie("t=a\tb"), "/", false, NotPresent{}, Instant(seconds(0))};
  EXPECT_EQ(cookie_file_text({odd}),
            "[\n  {\n    \"raw_cookie\": \"t=a\\tb\",\n    \"path\": [\n      \"/\",\n      false\n    ],\n"
            "    \"domain\": \"NotPresent\",\n    \"expires\": {\n      \"AtUtc\": \"1970-01-01T00:00:00Z\"\n    }\n"
            "  }\n]\n");
}

TEST(CookieFileText, ReadAllOrNothing) {
  const std::string good = record("a=1");
  // The number is how many records are read, -1 that the whole text is refused. Keys may come in
  // any order and unknown ones are skipped, but a doubled or missing key refuses the file; a
  // record may also be an array of its four values in order. White space around the list is fine,
  // a byte order mark or further text is not. One bad record takes the good ones with it.
  const std::pair<std::string, int> cases[] = {
      {"[]", 0},
      {" \t\r\n[" + good + "]\n\n", 1},
      {R"([{"expires": "SessionEnd", "domain": "Empty", "extra": [1, {"x": 2}], "path": ["/p", true],)"
       R"( "raw_cookie": "b=2"}])",
       1},
      {R"([["c=3", ["/", false], {"Suffix": "vesmire.app"}, {"AtUtc": "2030-01-01T08:00:00.5+08:00"}]])", 1},
      {"[" + good + "," + record("b=2; Path=/x; Bogus", R"("SessionEnd")") + "]", 2},
      {"[" + good + "] x", -1},
      {"[" + good + "][]", -1},
      {"\xEF\xBB\xBF[" + good + "]", -1},
      {"{}", -1},
      {"", -1},
      {"[" + good + "," + record("nameless") + "]", -1},
      {"[" + good + "," + record("=1") + "]", -1},
      {R"([{"raw_cookie": "a=1", "raw_cookie": "a=2", "path": ["/", false], "domain": "Empty",)"
       R"( "expires": "SessionEnd"}])",
       -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false], "domain": {"Suffix": "x", "Suffix": "y"},)"
       R"( "expires": "SessionEnd"}])",
       -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false], "domain": "Empty"}])", -1},
      {R"([["a=1", ["/", false], "Empty"]])", -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false, 1], "domain": "Empty", "expires": "SessionEnd"}])", -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", "no"], "domain": "Empty", "expires": "SessionEnd"}])", -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false], "domain": "Elsewhere", "expires": "SessionEnd"}])", -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false], "domain": {"HostOnly": "h", "Suffix": "h"},)"
       R"( "expires": "SessionEnd"}])",
       -1},
      {R"([{"raw_cookie": "a=1", "path": ["/", false], "domain": "Empty", "expires": "Never"}])", -1},
      {"[" + record("a=1", R"({"AtUtc": "2030-01-01"})") + "]", -1},
      {"[" + record("a=1", R"({"AtUtc": 1893456000})") + "]", -1},
      {"[" + record("a=\xFF") + "]", -1},
      {"[" + record("a=\\u0001") + "]", -1},
      {"[" + good + ",]", -1},
  };
  for (const auto& [text, count] : cases) {
    // Hides the file helper of the same name inside the loop; here it is the optional list.
    auto read = read_cookie_file_text(text);
    EXPECT_EQ(read ? int(read->size()) : -1, count) << text;
  }
}

TEST(CookieFileText, LatestExpiryReadsBackAfterASave) {
  // An offset west of UTC on the last second of 9999 lands in the year 10000.
  auto first = read_cookie_file_text("[" + record("a=1", R"({"AtUtc": "9999-12-31T23:59:59-05:00"})") + "]");
  ASSERT_TRUE(first);
  auto text = cookie_file_text(*first);
  ASSERT_TRUE(text);
  // 23:59:59 at -05:00 is 04:59:59 UTC on the first day of the year 10000, which the four-digit
  // year of the format cannot hold. The instant is held at the last second of 9999, as otherwise
  // one such cookie would make the whole saved file unreadable.
  EXPECT_NE(text->find(R"("AtUtc": "9999-12-31T23:59:59Z")"), std::string::npos) << *text;
  auto again = read_cookie_file_text(*text);
  ASSERT_TRUE(again) << *text;
  EXPECT_EQ(std::get<Instant>((*again)[0].expires), latest_instant());
}

TEST_F(CookieFile, LoadSkipsTheExpiredAndKeepsTheLaterTwin) {
  Instant now = now_utc();
  // Writes an instant as the JSON value record() takes for `expires`.
  auto at = [&](Instant when) { return R"({"AtUtc": ")" + utc_text(when) + R"("})"; };
  // The second record expires at the current second rounded down, so at `now` or just before it: a
  // cookie whose time has come is already expired, not live for one more moment.
  write(file_, "[" + record("gone=1", at(now - seconds(1))) + "," + record("now=1", at(floor<seconds>(now))) + "," +
                   record("later=1", at(now + hours(24))) + "," + record("twin=old", at(now + hours(24))) + "," +
                   record("session=1", R"("SessionEnd")") + "," + record("twin=new", at(now + hours(24))) + "]");
  std::string before = read(file_);
  CookieJar jar = load_cookie_jar(file_, now);
  Url service = std::get<Url>(parse_url("https://vesmire.app/"));
  // The later twin takes the value but keeps the place of the first, ahead of session=1. A session
  // cookie found in the file is loaded, though a save would not write it.
  EXPECT_EQ(jar.cookie_header(service, now), "later=1; twin=new; session=1");
  // Dropping records while loading does not rewrite the file.
  EXPECT_EQ(read(file_), before);
}

TEST_F(CookieFile, DamagedOrMissingFileLoadsEmptyAndStaysUntilASave) {
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(file_));

  // The record itself is good; the text after the list is what refuses the file.
  const std::string damaged = "[" + record("a=1") + "] trailing";
  write(file_, damaged);
  SharedJar shared;
  shared.jar = load_cookie_jar(file_, NOW);
  EXPECT_EQ(shared.jar.size(), 0u);
  EXPECT_EQ(read(file_), damaged);

  // Only this call replaces the damaged file, here with the empty list of the empty jar.
  write_cookie_file(file_, shared);
  EXPECT_EQ(read(file_), "[]\n");
}

TEST_F(CookieFile, WhatIsNotAPlainFileLoadsEmptyAndIsLeftAlone) {
  // A folder (whose read used to throw), a pipe (whose open used to wait for a
  // writer) and an endless device behind a link.
  std::filesystem::create_directories(file_ / "inside");
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(file_ / "inside"));
  std::filesystem::remove_all(file_);

  ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
  // Loads on a thread of its own, so that an open that waits for a writer shows as a failure after
  // 60 seconds and not as a test that hangs.
  auto loading = std::async(std::launch::async, [&] { return load_cookie_jar(file_, NOW).size(); });
  if (loading.wait_for(seconds(60)) != std::future_status::ready) {
    // Opening the write end lets a reader stuck in open go on. Without it the test could not
    // return: the destructor of a future from std::async waits for its thread. O_NONBLOCK keeps
    // this open from waiting in turn; with no reader there it fails, hence the check before the
    // close.
    int unblock = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    FAIL() << "opening the pipe waited for a writer";
  }
  EXPECT_EQ(loading.get(), 0u);
  EXPECT_TRUE(std::filesystem::is_fifo(file_));
  std::filesystem::remove(file_);

  // Endless input: a read up to the end of the file would never finish.
  std::filesystem::create_symlink("/dev/zero", file_);
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
  std::filesystem::remove(file_);

  // A link to a plain file is read as that file.
  write(dir_ / "elsewhere.json", "[" + record("a=1") + "]");
  std::filesystem::create_symlink(dir_ / "elsewhere.json", file_);
  // With the case before it this shows that the target of a link decides, not the link.
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 1u);
}

TEST_F(CookieFile, OversizedFileLoadsEmptyAndIsLeftAlone) {
  // Well-formed, but padded past the largest file a full jar can make.
  std::string text = "[" + record("a=1") + "]";
  // Spaces after the list are allowed, so the size alone can be the reason for the refusal. One
  // byte over the cap is refused, and exactly the cap, tried below, is loaded.
  text.resize(MAX_COOKIE_FILE_BYTES + 1, ' ');
  write(file_, text);
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
  EXPECT_EQ(std::filesystem::file_size(file_), MAX_COOKIE_FILE_BYTES + 1);
  text.resize(MAX_COOKIE_FILE_BYTES);
  write(file_, text);
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 1u);

  // A record past the size of one cookie, or whose domain would be written
  // six bytes a character, is a bad record.
  write(file_, "[" + record("a=" + std::string(MAX_COOKIE_BYTES, 'v')) + "]");
  // The value alone has MAX_COOKIE_BYTES characters, so with its name and the equals sign the
  // cookie is two bytes too long.
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
  write(file_, "[" + record("a=1", R"({"AtUtc": "2030-01-01T00:00:00Z"})", "vesmire\\u0001.app") + "]");
  EXPECT_EQ(load_cookie_jar(file_, NOW).size(), 0u);
}

TEST(CookieFileText, AFullJarOfTheLargestCookiesFitsTheFileCap) {
  // Every character escaped: quotation marks in the value and the path.
  CookieJar jar;
  // One slash and MAX_COOKIE_PATH_BYTES - 1 quotation marks, exactly the longest path. Each mark
  // takes two bytes in the file, a backslash and itself.
  const std::string path = "/" + std::string(MAX_COOKIE_PATH_BYTES - 1, '"');
  for (std::size_t d = 0; d < MAX_COOKIES / MAX_COOKIES_PER_DOMAIN; ++d) {
    std::string host = std::to_string(d);
    // The number in front keeps the hosts distinct; the padding brings each to the longest domain
    // allowed.
    host.resize(MAX_COOKIE_DOMAIN_BYTES, 'h');
    for (std::size_t i = 0; i < MAX_COOKIES_PER_DOMAIN; ++i) {
      std::string name = std::string("c").append(std::to_string(i));
      SetCookie raw;
      raw.name = name;
      // Name, equals sign and value together make exactly MAX_COOKIE_BYTES: for the name c7 the
      // value has three characters fewer than that.
      raw.value = std::string(MAX_COOKIE_BYTES - name.size() - 1, '"');
      jar.insert({raw, path, false, HostOnly{host}, NOW + hours(1)});
    }
  }
  // Makes sure the jar really is full: it fails if the limit per domain does not divide the total
  // evenly, or if an insert pushed out another cookie.
  ASSERT_EQ(jar.size(), MAX_COOKIES);
  auto text = cookie_file_text(jar.all());
  ASSERT_TRUE(text);
  // The loader refuses files above this cap, so a full jar that came out larger would be saved and
  // then lost at the next start.
  EXPECT_LE(text->size(), MAX_COOKIE_FILE_BYTES);
  auto back = read_cookie_file_text(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), MAX_COOKIES);
}

TEST_F(CookieFile, SaveKeepsOnlyLivePersistentCookiesPrivately) {
  SharedJar shared;
  Url service = std::get<Url>(parse_url("https://vesmire.app/api/x"));
  Instant now = now_utc();
  shared.jar.store("keep=1; Path=/; Max-Age=3600", service, now);
  shared.jar.store("session=1; Path=/", service, now);
  // Put in directly with a past expiry, so that the save finds an expired cookie still in the jar
  // and has to leave it out.
  shared.jar.insert({*parse_set_cookie("old=1"), "/", false, HostOnly{"vesmire.app"}, now - seconds(5)});
  // Written back from an offset with a fraction: the same instant in UTC, whole seconds.
  shared.jar.insert({*parse_set_cookie("offset=1"), "/", false, HostOnly{"vesmire.app"},
                     *parse_rfc3339("2030-01-01T08:00:00.75+08:00")});
  write_cookie_file(file_, shared);

  auto saved = read_cookie_file_text(read(file_));
  ASSERT_TRUE(saved);
  std::vector<std::string> names;
  for (const auto& cookie : *saved) names.push_back(cookie.raw.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keep", "offset"}));
  // 08:00:00.75 at +08:00 is 00:00:00.75 UTC, and the fraction is cut off, not rounded.
  EXPECT_NE(read(file_).find("\"AtUtc\": \"2030-01-01T00:00:00Z\""), std::string::npos);

  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  // Read and write for the owner alone, as cookies can carry a login.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The temporary file was renamed into place, so no second name remains.
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"cookies-vesmire.app.json"}));
}

TEST_F(CookieFile, FailedSavesLeaveTheOldFileAndNoLeftovers) {
  SharedJar shared;
  shared.jar.store("a=1; Max-Age=60", std::get<Url>(parse_url("https://vesmire.app/")), now_utc());

  // The rename cannot replace a folder: the old content stays, no temporary file is left.
  std::filesystem::create_directories(file_ / "inside");
  write_cookie_file(file_, shared);
  EXPECT_TRUE(std::filesystem::is_directory(file_));
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"cookies-vesmire.app.json"}));

  // No data folder at all: nothing happens, nothing is thrown.
  write_cookie_file(dir_ / "missing" / "cookies-vesmire.app.json", shared);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(CookieFile, StaleTemporariesOfThisFileAloneAreRemoved) {
  // Six letters or digits between the cookie file's name and .tmp are what marks a temporary of
  // this file.
  const std::vector<std::string> ours = {"cookies-vesmire.app.a1B2c3.tmp", "cookies-vesmire.app.ZZZZZZ.tmp"};
  // Each name misses the pattern in one respect: no random part, five characters instead of six, a
  // character that is neither letter nor digit, another host, another ending, or something before
  // or after it.
  const std::vector<std::string> kept = {
      "cookies-vesmire.app.json",       "cookies-vesmire.app.tmp",        "cookies-vesmire.app.a1B2c.tmp",
      "cookies-vesmire.app.a1B2c3.json", "cookies-other.app.a1B2c3.tmp",  "cookies-vesmire.app.a1-2c3.tmp",
      "xcookies-vesmire.app.a1B2c3.tmp", "cookies-vesmire.app.a1B2c3.tmpx",
  };
  for (const auto& name : ours) write(dir_ / name, "[");
  for (const auto& name : kept) write(dir_ / name, "[");
  // Named like ours but not a plain file: a folder, and a link whose target must survive.
  std::filesystem::create_directories(dir_ / "cookies-vesmire.app.dir000.tmp" / "inside");
  std::filesystem::create_directories(dir_ / "outside");
  write(dir_ / "outside" / "target", "keep");
  // dir000 and link00 fit the pattern by name, so it is only their type that keeps them.
  std::filesystem::create_symlink(dir_ / "outside" / "target", dir_ / "cookies-vesmire.app.link00.tmp");
  // A matching name one folder down shows that the clearing does not go into subfolders.
  write(dir_ / "outside" / "cookies-vesmire.app.a1B2c3.tmp", "[");

  // Left by saves cut off long ago, all of them.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() - 10min);
  remove_stale_cookie_temporaries(file_);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"cookies-vesmire.app.dir000.tmp", "cookies-vesmire.app.link00.tmp", "outside"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in_dir(), expected);
  EXPECT_EQ(read(dir_ / "outside" / "target"), "keep");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "outside" / "cookies-vesmire.app.a1B2c3.tmp"));

  // A missing folder is no trouble.
  remove_stale_cookie_temporaries(dir_ / "missing" / "cookies-vesmire.app.json");
}

TEST_F(CookieFile, ATemporaryFileYoungerThanTheStaleAgeIsAnotherCopysSaveAndStays) {
  using Clock = std::filesystem::file_time_type::clock;
  // Every name fits the pattern, so age alone decides. The limit is tried 5 seconds to either
  // side, because time goes on between setting a file's age and the clearing; a file exactly at
  // the limit would give a result that depends on speed.
  const struct {
    const char* name;
    Clock::duration age;
    bool stays;
  } cases[] = {
      {"cookies-vesmire.app.just00.tmp", 0s, true},
      {"cookies-vesmire.app.almost.tmp", STALE_TEMPORARY_AGE - 5s, true},
      {"cookies-vesmire.app.stale0.tmp", STALE_TEMPORARY_AGE + 5s, false},
      {"cookies-vesmire.app.old000.tmp", 24h, false},
  };
  for (const auto& c : cases) {
    write(dir_ / c.name, "[");
    std::filesystem::last_write_time(dir_ / c.name, Clock::now() - c.age);
  }
  remove_stale_cookie_temporaries(file_);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir_ / c.name), c.stays) << c.name;
}

TEST(CookieFileText, NamesWithinTheFileSystemLimit) {
  auto named = [](std::size_t host_length) { return "cookies-" + std::string(host_length, 'h') + ".json"; };
  // 8 + 236 + 5 is only 249 bytes for the final name; the limit comes from the temporary one,
  // whose ending has 11 bytes in place of the 5 of .json.
  EXPECT_TRUE(cookie_file_name_fits(named(236)));   // its temporary name is 255 bytes
  EXPECT_FALSE(cookie_file_name_fits(named(237)));
}

TEST_F(CookieFile, ConcurrentSavesAlwaysLeaveAWholeFile) {
  SharedJar shared;
  Url service = std::get<Url>(parse_url("https://vesmire.app/"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        {
          // Guards the jar while it is changed and is released before the save, so that the saves
          // of the eight threads can overlap.
          std::lock_guard lock(shared.mutex);
          std::string cookie = "c";
          cookie.append(std::to_string(t)).append("=").append(std::to_string(i)).append("; Max-Age=60");
          shared.jar.store(cookie, service, now_utc());
        }
        write_cookie_file(file_, shared);
        // Read without a lock while other threads save: whichever save came last, the text has to
        // parse as a whole file.
        auto text = read(file_);
        EXPECT_TRUE(read_cookie_file_text(text)) << text;
      }
    });
  }
  // The threads use this test's locals by reference, so they must end before the checks and before
  // those locals go.
  for (auto& thread : threads) thread.join();
  auto saved = read_cookie_file_text(read(file_));
  ASSERT_TRUE(saved);
  // Each thread writes one name of its own, c0 to c7, and replaces its value 20 times, so eight
  // cookies remain and not 160.
  EXPECT_EQ(saved->size(), 8u);
  EXPECT_EQ(names_in_dir(), (std::vector<std::string>{"cookies-vesmire.app.json"}));
}
