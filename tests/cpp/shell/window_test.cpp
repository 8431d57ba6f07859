// A real WebKitGTK window served by the shell's request handler from the
// fixture files; the page itself reports what it sees. Runs under xvfb-run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "../proxy/fake_service.hpp"
#include "../scratch_home.hpp"
#include "assets/app_context.hpp"
#include "url/app_origin.hpp"
#include "main/main_window.hpp"
#include "main/serve_app_scheme.hpp"
#include "platform/application.hpp"
#include "platform/gtk/painting.hpp"
#include "probe/kept_app.hpp"
#include "probe/probe.hpp"
#include "proxy/app_scheme.hpp"
#include "proxy/plain_reply.hpp"
#include "base/script_flag.hpp"

const vesmire::FileTable& shell_fixture_files();

using namespace vesmire;
using namespace vesmire::platform;
using namespace std::chrono_literals;

namespace {

std::map<std::string, int>& loads() {
  static std::map<std::string, int> counts;
  return counts;
}

void count_loads(Window& window, const WindowEvent& event) {
  if (event.kind == WindowEvent::Kind::LoadFinished) ++loads()[window.label()];
}

// The shell's handler, plus one path that tells the page what reached it.
void serve_with_echo(SchemeContext context, SchemeRequest request, Responder responder) {
  if (request_path(request.uri) != "/echo")
    return serve_app_scheme(std::move(context), std::move(request), std::move(responder));
  std::string probe;
  for (const auto& [name, value] : request.headers)
    if (name == "X-Probe") probe = value;
  responder.respond(plain_reply(200, request.method + " " + std::to_string(request.body.size()) + " " + probe + " " +
                                         request.uri + " " + context.webview_label));
}

class ShellWindow : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = use_scratch_home("shell-window");

    AppBuilder builder;
    builder.on_window_event(count_loads)
        .register_asynchronous_uri_scheme_protocol(std::string(APP_SCHEME), serve_with_echo);
    Result<App> built = std::move(builder).build(std::get<AppContext>(build_app_context(shell_fixture_files())));
    ASSERT_FALSE(error_of(built)) << "no display (run under xvfb-run -a): " << error_of(built)->message;
    app_ = &keep_until_exit(std::get<App>(std::move(built)));
    ASSERT_FALSE(start_without_loop(*app_));
    // Forwarded requests reach the fake service through the shell's shared state.
    service_ = new fake::Service();
    ASSERT_TRUE(app_->handle().manage(service_->proxy(data_home_ / "data" / config::identifier)));
  }

  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
    remove_home(data_home_);
  }

  void SetUp() override {
    if (!app_) FAIL() << "the application could not be built: a missing window is a failure";
    TRADITIONAL = 0;
  }

  static bool wait_for_load(const std::string& label, int before) {
    return pump_until([&] { return loads()[label] > before; }, LOAD_LIMIT);
  }

  static Window open(const std::string& label, const std::string& path) {
    int before = loads()[label];
    Result<Window> built = WebviewWindowBuilder(app_->handle(), label, APP_ORIGIN + path).title(label).build();
    EXPECT_FALSE(error_of(built)) << error_of(built)->message;
    EXPECT_TRUE(wait_for_load(label, before)) << "page " << path << " did not finish loading";
    return std::get<Window>(built);
  }

  static Window main_window() {
    if (auto existing = get_window(app_->handle(), MAIN_WINDOW_LABEL)) return *existing;
    int before = loads()["main"];
    EXPECT_FALSE(open_main_window(app_->handle()));
    EXPECT_TRUE(wait_for_load("main", before));
    return *get_window(app_->handle(), MAIN_WINDOW_LABEL);
  }

  static std::string page(const Window& window, const std::string& body) {
    ScriptResult result = run_page_function(window, body, SCRIPT_LIMIT);
    EXPECT_TRUE(result.ok) << result.value;
    return result.value;
  }

  static bool flag_becomes(std::uint8_t value) {
    return pump_until([&] { return TRADITIONAL.load() == value; }, LOAD_LIMIT);
  }

  static inline App* app_ = nullptr;
  static inline std::filesystem::path data_home_;
  static inline fake::Service* service_ = nullptr;
};

TEST_F(ShellWindow, ModulePageRunsWithItsImports) {
  Window window = open("modules", "/");
  // WebKit's load-finished signal is no proof that the module graph has run: on
  // a loaded machine the module's answer can come after it. A module that never
  // runs still fails here, with what the page fetched.
  pump_until([&] { return page(window, "return window.moduleAnswer != null") == "true"; }, SCRIPT_LIMIT);
  EXPECT_EQ(page(window, "return [window.moduleAnswer, document.getElementById('answer').textContent]"),
            "[42,\"模块答案 42\"]")
      << page(window, "return performance.getEntriesByType('resource').map((e) => [e.name, e.responseStatus])");
  EXPECT_EQ(page(window, "return getComputedStyle(document.body).backgroundColor"), "\"rgb(246, 241, 231)\"");
}

TEST_F(ShellWindow, PolicyHeaderKeepsInlineScriptsOut) {
  Window window = open("policy", "/csp.html");
  EXPECT_EQ(page(window, "return [window.inlineRan === undefined, window.externalRan === true]"), "[true,true]");
  std::string expected = "[200,\"" + std::string(CONTENT_POLICY) + "\",\"no-cache\",\"text/html\"]";
  EXPECT_EQ(page(window,
                 "const r = await fetch('/csp.html');"
                 "return [r.status, r.headers.get('content-security-policy'), r.headers.get('cache-control'),"
                 "        r.headers.get('content-type')]"),
            expected);
}

TEST_F(ShellWindow, StorageAndCryptoWorkOnTheAppOrigin) {
  Window window = open("storage", "/");
  EXPECT_EQ(page(window,
                 "localStorage.setItem('shell.test', '值');"
                 "const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));"
                 "const hex = [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join('');"
                 "return [isSecureContext, localStorage.getItem('shell.test'), hex]"),
            "[true,\"值\",\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"]");
  // Kept on disk in the application-data folder, not in memory only.
  auto stored = data_home_ / "data" / config::identifier / "localstorage";
  EXPECT_TRUE(pump_until(
      [&] {
        std::error_code missing;
        return std::filesystem::directory_iterator(stored, missing) != std::filesystem::directory_iterator();
      },
      LOAD_LIMIT))
      << stored;
  EXPECT_EQ(page(window,
                 "const db = await new Promise((ok, bad) => {"
                 "  const open = indexedDB.open('shell-test', 1);"
                 "  open.onupgradeneeded = () => open.result.createObjectStore('s');"
                 "  open.onsuccess = () => ok(open.result); open.onerror = () => bad(open.error); });"
                 "await new Promise((ok, bad) => { const t = db.transaction('s', 'readwrite');"
                 "  t.objectStore('s').put('kept', 'k'); t.oncomplete = ok; t.onerror = bad; });"
                 "return await new Promise(ok => { db.transaction('s').objectStore('s').get('k').onsuccess ="
                 "  e => ok(e.target.result); })"),
            "\"kept\"");
}

// The pages of the app origin take turns at the saved records under a Web Lock.
TEST_F(ShellWindow, WebLocksWorkOnTheAppOrigin) {
  Window window = open("locks", "/");
  EXPECT_EQ(page(window, "return await navigator.locks.request('shell.test', async (lock) => lock.name)"),
            "\"shell.test\"");
}

TEST_F(ShellWindow, ForwardedRequestsReachTheService) {
  Window window = open("forward", "/csp.html");
  EXPECT_EQ(page(window,
                 "const r = await fetch('api/records/sync?since=0&status=202&body=synced',"
                 "                      { method: 'POST', body: '{}' });"
                 "return [r.status, r.headers.get('content-type'), await r.text()]"),
            "[202,\"text/plain; charset=utf-8\",\"synced\"]");
  // A path that would leave the API tree is answered by the shell itself.
  EXPECT_EQ(page(window,
                 "const r = await fetch('api/a%2f..%2fsecret');"
                 "return [r.status, r.headers.get('content-type'), await r.text()]"),
            "[400,\"text/plain; charset=utf-8\",\"坏的接口地址\"]");
}

TEST_F(ShellWindow, ABodyOverTheCapIsAnsweredAsTooLargeInThePageScript) {
  Window window = open("too-large", "/csp.html");
  TRADITIONAL = 1;
  // 64 MiB take minutes on a busy machine; the limit only catches a hang.
  ScriptResult result = run_page_function(
      window,
      "const r = await fetch('api/records/sync', { method: 'POST', body: new Uint8Array(" +
          std::to_string(platform::MAX_REQUEST_BODY) + " + 1) });"
          "const told = await r.json(); return [r.status, r.headers.get('content-type'), told.error, told.message]",
      400s);
  EXPECT_EQ(result.value, "[413,\"application/json; charset=utf-8\",\"too_large\",\"" +
                              std::string(TOO_LARGE_TEXT.traditional) + "\"]");
}

TEST_F(ShellWindow, RequestsReachTheHandlerWhole) {
  Window window = open("echo", "/csp.html");
  EXPECT_EQ(page(window,
                 "const r = await fetch('/echo?q=1', { method: 'PUT', headers: { 'X-Probe': 'yes' },"
                 "                                     body: 'x'.repeat(300000) });"
                 "return await r.text()"),
            "\"PUT 300000 yes " + APP_ORIGIN + "/echo?q=1 echo\"");
}

TEST_F(ShellWindow, MainWindowOpensAtTheRootWithItsSizeAndTitle) {
  Window window = main_window();
  EXPECT_EQ(window.url(), APP_ORIGIN + "/");
  EXPECT_EQ(title_of(window), "Vesmire");
  Size size = webview_size(window);
  EXPECT_EQ(size.width, 1200);
  EXPECT_EQ(size.height, 820);
  EXPECT_EQ(page(window, "return [innerWidth, innerHeight]"), "[1200,820]");

  resize(window, 100, 100);
  pump_until([&] { return webview_size(window).width < 1200; }, LOAD_LIMIT);
  size = webview_size(window);
  EXPECT_EQ(size.width, 380);
  EXPECT_EQ(size.height, 560);
}

// A machine with no GPU to draw with gets plain painting, not compositing on
// a software GL; only a render node counts as a GPU.
TEST_F(ShellWindow, PaintsPlainlyWhereNoGpuCanDraw) {
  std::filesystem::path dri = data_home_ / "dri";
  EXPECT_FALSE(has_render_node(dri));
  std::filesystem::create_directories(dri / "by-path");
  std::ofstream(dri / "card0").put('\n');
  EXPECT_FALSE(has_render_node(dri));
  std::ofstream(dri / "renderD128").put('\n');
  EXPECT_TRUE(has_render_node(dri));

  Window window = main_window();
  EXPECT_EQ(painted_plainly(window), !has_render_node("/dev/dri"));
}

// Mended fault: work handed to the UI thread from another thread ran on that
// thread whenever the UI thread was outside a turn of its loop, so that GTK
// and WebKit ran on two threads at once and the program crashed.
TEST_F(ShellWindow, WorkHandedToTheUiThreadRunsThereAlone) {
  const std::thread::id ui = std::this_thread::get_id();
  AppHandle app = app_->handle();
  std::optional<std::thread::id> ran_on;
  // The UI thread waits outside its loop while the work is handed over.
  std::thread([&] { EXPECT_TRUE(app.run_on_main_thread([&] { ran_on = std::this_thread::get_id(); })); }).join();
  ASSERT_TRUE(pump_until([&] { return ran_on.has_value(); }, LOAD_LIMIT));
  EXPECT_EQ(*ran_on, ui);

  // Handed over on the UI thread itself, it runs at once.
  bool at_once = false;
  EXPECT_TRUE(app.run_on_main_thread([&] { at_once = true; }));
  EXPECT_TRUE(at_once);
}

TEST_F(ShellWindow, MainWindowReportsThePageScript) {
  Window window = main_window();
  // The root page says lang="zh-Hant" once it is parsed, on every load.
  TRADITIONAL = 0;
  int before = loads()["main"];
  window.load_url(APP_ORIGIN + "/");
  ASSERT_TRUE(wait_for_load("main", before));
  EXPECT_TRUE(flag_becomes(1));

  // The https form of the service host stays on the app origin.
  before = loads()["main"];
  window.eval("location.href = 'https://" + std::string(config::service_host) + "/csp.html?x=1#f'");
  ASSERT_TRUE(wait_for_load("main", before));
  EXPECT_EQ(window.url(), APP_ORIGIN + "/csp.html?x=1#f");
  EXPECT_TRUE(flag_becomes(0));

  page(window, "document.dispatchEvent(new CustomEvent('shared:language', { detail: { language: 'zh-Hant' } }))");
  EXPECT_TRUE(flag_becomes(1));

  // Neither an event without a language nor a page with an empty lang says anything.
  page(window,
       "document.dispatchEvent(new Event('shared:language'));"
       "document.dispatchEvent(new CustomEvent('shared:language', { detail: { language: '' } }));");
  before = loads()["main"];
  window.load_url(APP_ORIGIN + "/blank-lang.html");
  ASSERT_TRUE(wait_for_load("main", before));
  page(window, "await new Promise(done => setTimeout(done, 200)); await fetch('/style.css')");
  EXPECT_EQ(TRADITIONAL.load(), 1);
}

}  // namespace
