// The navigation policy over a table of addresses, with a fake system handler
// and sign-in starter: what stays, what leaves, what is refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../shell/fake_app.hpp"
#include "main/navigation_policy.hpp"

using namespace vesmire;

namespace {

// Runs the policy and two address checks over tables, with no window, network or system handler.
// The policy returns whether the webview may go on; what it does instead goes through three
// functions handed to it, which here write into a Seen. A case therefore checks both the returned
// value and what was written, and takes a new Seen so that nothing carries over. An address can be
// kept, sent out, loaded again in the app's own form, turned into a sign-in task or refused with
// no effect at all.
struct Seen {
  std::vector<std::string> opened;
  std::vector<SignInTask> tasks;
  std::vector<std::string> loaded;
};

// The three functions fill NavigationEffects by position: open, start sign-in, load. They hold
// seen by reference, so it must outlive them; opener_works is copied, and is returned after the
// address is noted, so a failing handler still leaves its trace.
NavigationEffects recording(Seen& seen, bool opener_works = true) {
  return {[&seen, opener_works](const std::string& url) {
            seen.opened.push_back(url);
            return opener_works;
          },
          [&seen](SignInTask task) { seen.tasks.push_back(std::move(task)); },
          [&seen](const std::string& url) { seen.loaded.push_back(url); }};
}

TEST(IsInternalUrl, SchemesAndExactlyTheServiceHost) {
  // Scheme and host are compared without regard to case, and port and user name are ignored, but
  // the host must otherwise match exactly: a trailing dot makes it another host. Where the
  // service's name stands before an @, it is a user name and the host is what follows.
  const std::pair<const char*, bool> cases[] = {
      {"vesmire://app/", true},
      {"VESMIRE://app/bazi.html", true},
      {"vesmire:whatever", true},
      {"about:blank", true},
      {"About:srcdoc", true},
      {"blob:vesmire://app/0f8e-11", true},
      {"https://vesmire.app/", true},
      {"https://VESMIRE.App/x", true},
      {"https://vesmire.app:8443/", true},
      {"https://user@vesmire.app/", true},
      {"http://vesmire.app/", false},
      {"https://www.vesmire.app/", false},
      {"https://vesmire.app./", false},
      {"https://vesmire.apps/", false},
      {"https://evilvesmire.app/", false},
      {"https://vesmire.app.example.com/", false},
      {"https://example.com/vesmire.app", false},
      {"https://vesmire.app@example.com/", false},
      {"mailto:a@vesmire.app", false},
      {"wss://vesmire.app/", false},
      {"file:///vesmire.app", false},
  };
  for (const auto& [text, internal] : cases) {
    auto url = read_address(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(is_internal_url(*url), internal) << text;
  }
}

// An empty optional means that the effect must not happen, so false with both empty is a refusal.
struct Case {
  const char* url;
  bool allowed;
  std::optional<std::string> opened;
  std::optional<std::string> loaded;
};

TEST(NavigationPolicy, KeepsOpensOrRefuses) {
  // For the https address ending in :8443/x?y the webview is stopped and the app origin's /x?y
  // loaded instead; the path is kept as written, so Case%2F keeps its escape. A download address
  // loses its fragment on the way out but keeps ?v=2. The path /download/../index.html resolves to
  // /index.html, outside the download area, and so stays in the app.
  const Case cases[] = {
      {"vesmire://app/", true, {}, {}},
      {"vesmire://app/bazi.html?d=1#top", true, {}, {}},
      {"about:blank", true, {}, {}},
      {"blob:vesmire://app/5d1c", true, {}, {}},
      // The https form of the app origin is served by the shell, never fetched.
      {"https://vesmire.app/bazi.html?d=1#top", false, {}, "vesmire://app/bazi.html?d=1#top"},
      {"https://vesmire.app:8443/x?y", false, {}, "vesmire://app/x?y"},
      {"HTTPS://VESMIRE.APP/Case%2F", false, {}, "vesmire://app/Case%2F"},
      {"https://vesmire.app", false, {}, "vesmire://app/"},
      // The service's files: the app origin holds none, the system browser fetches them from the service.
      {"vesmire://app/download/vesmire-mac.dmg", false, "https://vesmire.app/download/vesmire-mac.dmg", {}},
      {"vesmire://app/download/vesmire-mac.dmg.sha256?v=2#x", false, "https://vesmire.app/download/vesmire-mac.dmg.sha256?v=2", {}},
      {"https://vesmire.app/download/android/1002003/vesmire.apk", false,
       "https://vesmire.app/download/android/1002003/vesmire.apk", {}},
      {"vesmire://app/download", true, {}, {}},
      {"vesmire://app/downloads/x", true, {}, {}},
      {"vesmire://app/x/download/y", true, {}, {}},
      {"vesmire://app/download/../index.html", true, {}, {}},
      {"vesmire://app/download/..%2f..%2fapi%2fx", true, {}, {}},  // never handed to the browser
      // Every other https address and every mailto goes out whole.
      {"https://www.vesmire.app/x", false, "https://www.vesmire.app/x", {}},
      {"https://example.com/a b?c='d';e#f", false, {}, {}},  // a space: not an address
      {"https://example.com/a?c='d';e\"#f", false, "https://example.com/a?c='d';e\"#f", {}},
      {"https://example.com:444/", false, "https://example.com:444/", {}},
      {"mailto:someone@example.com?subject=%E9%97%AE", false, "mailto:someone@example.com?subject=%E9%97%AE", {}},
      {"MAILTO:Someone@Example.com", false, "MAILTO:Someone@Example.com", {}},
      // Everything else is refused and nothing opens.
      {"http://vesmire.app/", false, {}, {}},
      {"http://example.com/", false, {}, {}},
      {"tel:+8613800000000", false, {}, {}},
      {"file:///etc/passwd", false, {}, {}},
      {"data:text/html,hi", false, {}, {}},
      {"ftp://example.com/", false, {}, {}},
      {"javascript:alert(1)", false, {}, {}},
      // Malformed addresses are refused, never opened.
      {"", false, {}, {}},
      {"example.com", false, {}, {}},
      {"https:example.com", false, {}, {}},
      {"https:///path", false, {}, {}},
      {"https://exa%6dple.com/", false, {}, {}},
      {"https://例子.com/", false, {}, {}},
      {"https://example.com:99999/", false, {}, {}},
      {"https://example.com:8a/", false, {}, {}},
      {"https://[::1/", false, {}, {}},
      {"https://example.com\\@vesmire.app/", false, {}, {}},
      {"https://example.com/\n", false, {}, {}},
  };
  FakeApp app;
  for (const Case& c : cases) {
    Seen seen;
    EXPECT_EQ(navigation_policy(app.handle, c.url, recording(seen)), c.allowed) << c.url;
    // Turning the optional into a list of none or one lets the comparison catch a second call as
    // well as a wrong address.
    EXPECT_EQ(seen.opened, c.opened ? std::vector<std::string>{*c.opened} : std::vector<std::string>{}) << c.url;
    EXPECT_EQ(seen.loaded, c.loaded ? std::vector<std::string>{*c.loaded} : std::vector<std::string>{}) << c.url;
    EXPECT_TRUE(seen.tasks.empty()) << c.url;
  }
}

TEST(ServiceFileAddress, OnTheRunsServiceOriginOnlyForTheDownloadArea) {
  // Has a port and a path of its own: results carry :8443 but not /base/, so just the origin is
  // taken.
  const Url staging = std::get<Url>(parse_url("https://staging.vesmire.app:8443/base/"));
  // A plain .. is resolved first, so download/a/../b becomes download/b. Written as %2e%2e it is
  // refused even in a/%2e%2e/b, where it would stay inside the area, and so is a .. joined to
  // encoded slashes or backslashes. The area's name is matched by case: /Download/a is not in it.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"vesmire://app/download/vesmire-windows-setup.exe", "https://staging.vesmire.app:8443/download/vesmire-windows-setup.exe"},
      {"https://vesmire.app/download/a?b=c", "https://staging.vesmire.app:8443/download/a?b=c"},
      {"vesmire://app/download/a/../b", "https://staging.vesmire.app:8443/download/b"},
      {"vesmire://app/download/%2e%2e/api/x", std::nullopt},
      {"vesmire://app/download/../../x", std::nullopt},
      // What the service could decode into a way out of the area, as forwarding refuses it.
      {"vesmire://app/download/..%2f..%2fapi%2fx", std::nullopt},
      {"vesmire://app/download/..%2F..%2Fapi%2Fx", std::nullopt},
      {"https://vesmire.app/download/a%5c..%5c..%5capi", std::nullopt},
      {"vesmire://app/download/a/%2e%2e/b", std::nullopt},
      {"vesmire://other/download/a", std::nullopt},
      {"https://www.vesmire.app/download/a", std::nullopt},
      {"https://example.com/download/a", std::nullopt},
      {"blob:vesmire://app/download/a", std::nullopt},
      {"vesmire://app/Download/a", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    auto url = read_address(text);
    ASSERT_TRUE(url) << text;
    EXPECT_EQ(service_file_address(*url, staging), expected) << text;
  }
}

TEST(NavigationPolicy, AFailingSystemHandlerStillCancels) {
  FakeApp app;
  Seen seen;
  EXPECT_FALSE(navigation_policy(app.handle, "https://example.com/", recording(seen, false)));
  // One call, so a failure is not tried again.
  EXPECT_EQ(seen.opened.size(), 1u);
}

TEST(NavigationPolicy, TheExactStartPathStartsSignInWithItsRawQuery) {
  struct StartCase {
    const char* url;
    std::optional<std::string> query;
  };
  // The query is optional to tell no question mark, nullopt, from one with nothing after it, an
  // empty string. In start#x?y the mark belongs to the fragment, so there is no query; escapes
  // such as %20 are passed on undecoded.
  const StartCase starts[] = {
      {"vesmire://app/api/auth/google/start?mode=link&back=%2Fbazi.html", "mode=link&back=%2Fbazi.html"},
      {"vesmire://app/api/auth/google/start?", ""},
      {"vesmire://app/api/auth/google/start", std::nullopt},
      {"vesmire://app/api/auth/google/start#x?y", std::nullopt},
      {"vesmire://app/api/auth/google/start?a=%20b#frag", "a=%20b"},
      {"https://vesmire.app/api/auth/google/start?mode=login", "mode=login"},
      {"https://vesmire.app:8443/api/auth/google/start", std::nullopt},
  };
  FakeApp app;
  for (const auto& [url, query] : starts) {
    Seen seen;
    EXPECT_FALSE(navigation_policy(app.handle, url, recording(seen))) << url;
    ASSERT_EQ(seen.tasks.size(), 1u) << url;
    EXPECT_EQ(seen.tasks[0].query, query) << url;
    // Compares addresses, so the task has to refer to the very same core and not to an equal one.
    EXPECT_EQ(&seen.tasks[0].app.core(), &app.handle.core()) << url;
    EXPECT_TRUE(seen.opened.empty() && seen.loaded.empty()) << url;
  }

  // Only that exact path: these are ordinary navigations (or leave, or are refused).
  const char* others[] = {
      "vesmire://app/api/auth/google/start/",      "vesmire://app/api/auth/google/Start",
      "vesmire://app/api/auth/google/st%61rt",     "vesmire://app/api/auth/google/start.html",
      "vesmire://app/x/api/auth/google/start",     "https://www.vesmire.app/api/auth/google/start",
      "http://vesmire.app/api/auth/google/start",  "mailto:x@y.z?path=/api/auth/google/start",
  };
  for (const char* url : others) {
    Seen seen;
    // The result is ignored, since these addresses differ in it; what they share is that no task
    // starts. st%61rt decodes to start, yet it does not count as the start path.
    navigation_policy(app.handle, url, recording(seen));
    EXPECT_TRUE(seen.tasks.empty()) << url;
  }
}

}  // namespace
