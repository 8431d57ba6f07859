#pragma once
// The application framework around GTK and WebKit: a builder that takes the
// registrations, the built application, and its event loop. No GTK type leaks
// out of this header.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/app_context.hpp"
#include "base/result.hpp"
#include "platform/app_handle.hpp"
#include "platform/dialog.hpp"
#include "platform/window.hpp"

namespace vesmire::platform {

enum class RunEvent { Ready, Exit };

// Returns the error when set-up failed; the run then ends the program.
using SetupHook = std::function<Status(AppHandle)>;
using RunEventHandler = std::function<void(AppHandle, RunEvent)>;

enum class Plugin { Opener, Dialogs, Updater };

// Opens an address outside the program; true when that worked.
using UrlLauncher = std::function<bool(const std::string& url)>;

struct AppNative;
class App;

class AppBuilder {
 public:
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& on_window_event(WindowEventHandler handler);
  // Requests of the scheme reach `handler` on the UI thread, which may keep
  // the responder and answer later from any thread.
  AppBuilder& register_asynchronous_uri_scheme_protocol(std::string scheme, SchemeHandler handler);
  AppBuilder& setup(SetupHook hook);
  // Stands in for the system's default handler of the opener (tests).
  AppBuilder& url_launcher(UrlLauncher launcher);

  // Opens the display and the web context.
  Result<App> build(AppContext context) &&;

 private:
  std::vector<Plugin> plugins_;
  WindowEventHandler window_event_;
  std::vector<std::pair<std::string, SchemeHandler>> schemes_;
  SetupHook setup_;
  UrlLauncher launcher_;
};

class App {
 public:
  AppHandle handle() const { return handle_; }
  // Runs the set-up hook once the loop is ready, then the loop; ends the
  // process with exit code 0 when the last window has closed, or with 101
  // when set-up returned an error.
  [[noreturn]] void run(RunEventHandler on_event);

 private:
  friend class AppBuilder;
  friend Status start_without_loop(App& app);
  explicit App(AppHandle handle) : handle_(std::move(handle)) {}
  AppHandle handle_;
};

// SIGTERM, SIGHUP and SIGINT end a built application as 退出 does, once its
// loop runs (before it ran set-up: without running it). Until one is built,
// this holds them, so that one sent during start-up waits for it instead of
// ending the process at once. Called first, on the main thread: the threads
// it starts, and the engine's processes they start, keep them blocked (one
// thread of its own hears them), so a signal sent to the whole session
// leaves the engine to make the pages' last writes.
void hold_ending_signals();

// The per-user application-data folder: the XDG data folder joined with the
// application identifier. Nothing when the data folder is unknown.
std::optional<std::string> app_data_dir(const AppHandle& app);

// One run per application-data folder (the folder's lock is platform/folder_lock.hpp).
// This run, which holds the lock of `dir`, answers a later start on the same
// folder over the session bus by bringing its windows to the front; without a
// bus it goes on unreachable. UI thread.
void serve_later_starts(const AppHandle& app, const std::filesystem::path& dir);
// Asks the run that serves `dir` on the session bus to bring its window to the
// front; true when it was asked. UI thread.
bool bring_running_window_forward(const AppHandle& app, const std::filesystem::path& dir);
// Shows a notice while the program has no window, and returns once it is
// closed, or on its own after `limit`. UI thread.
void show_notice_alone(MessageDialog notice, std::chrono::seconds limit);

// Hands an address to the system's default handler (needs the opener
// plugin); true when it started. `failed`, if given, runs later on the UI
// thread when that handler exits at once with a failure.
bool open_url(const AppHandle& app, const std::string& url, std::function<void()> failed = {});

}  // namespace vesmire::platform
