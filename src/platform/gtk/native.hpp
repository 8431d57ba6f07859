#pragma once
// The GTK and WebKitGTK backend: the engine and the windows it keeps behind
// the plain handles. Only src/platform/gtk and the test probes include this
// header.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.hpp"
#include "platform/dialog.hpp"
#include "platform/menu.hpp"

namespace vesmire::platform {

struct WindowNative final : WindowBackend, std::enable_shared_from_this<WindowNative> {
  const std::string& label() const override { return name; }
  AppHandle app() const override { return AppHandle(core.lock()); }
  void eval(const std::string& script) override;
  void load_url(const std::string& url) override;
  void reload() override;
  std::string url() const override;
  void show_page_notice(MessageDialog notice) override;

  std::string name;
  std::weak_ptr<AppCore> core;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  NavigationHandler navigation;
  LinkClickHandler link_click;
  PageDialogHandler page_dialog;
  DownloadHandler downloads;
  PageEndedHandler page_ended;
  // Set when the https form is on: the start address's scheme and host.
  std::string https_scheme, https_host;
  // The page's dialogs since it loaded, and whether the user stopped them.
  int page_dialogs = 0;
  bool page_dialogs_stopped = false;
  // The page's print dialog, or a notice it caused, is shown: the page does
  // not wait on either, so each kind comes one at a time.
  bool print_waiting = false, notice_waiting = false;
  // The page's downloads that are being written (download.cpp).
  std::set<WebKitDownload*> downloads_writing;
  // The user closed the window: it is hidden, and its page is being left
  // before the window goes (window.cpp).
  bool closing = false;
};

struct AppNative final : Engine {
  bool dispatch(std::function<void()> work) override;
  Result<Window> open_window(const AppHandle& app, WindowOptions options) override;
  std::optional<Window> window(std::string_view label) const override;
  Status set_menu(Menu menu) override;
  bool has_menu() const override;
  void on_menu_event(MenuEventHandler handler) override;
  bool open_url(const std::string& url, std::function<void()> failed) override;
  void show_message(MessageDialog dialog, std::function<void(bool)> done) override;
  void set_languages(std::vector<std::string> languages) override;
  Status restart(const std::string& program) override;

  std::vector<Plugin> plugins;
  WindowEventHandler window_event;
  SetupHook setup;
  WebKitWebContext* web_context = nullptr;
  std::set<std::string> custom_schemes;
  std::map<std::string, std::shared_ptr<WindowNative>, std::less<>> windows;
  std::atomic<bool> accepting{true};  // the loop still takes closures
  std::thread::id ui_thread = std::this_thread::get_id();  // built on it
  UrlLauncher launcher;               // in place of the system handler
  std::optional<Menu> menu;           // shown above every webview
  MenuEventHandler menu_event;
  // A signal asked the program to end (application.cpp): its windows are
  // closing, and set-up that has not run yet never does.
  bool ending = false;
};

// The backend of an application or a window this backend made.
AppNative& native_of(const AppCore& core);
AppNative& native_of(const AppHandle& app);
WindowNative& native_of(const Window& window);

// GLib bytes that own the body as it is, without copying it (scheme_bridge.cpp).
GBytes* bytes_taking(std::vector<std::uint8_t> body);

// How a message dialog was closed: by its accepting button or not, with its
// stop offer ticked or not, and with what its text field held.
struct DialogAnswer {
  bool accepted = false, stop = false;
  std::string text;
};

// The check box of a dialog's stop offer, and whether it is ticked (dialog.cpp).
GtkWidget* stop_offer_box(const std::string& label);
bool stop_ticked(GtkWidget* offer);

// Builds and shows a message dialog over `parent` when there is one, modal
// or not; `done` runs once when it closes (dialog.cpp).
GtkWidget* present_message(GtkWindow* parent, bool modal, MessageDialog dialog, std::function<void(DialogAnswer)> done);

// Shows the print dialog of the page's print operation over `parent`, titled
// and labelled by `texts` and carrying its stop offer, if any; the page is
// printed as chosen there when it is accepted (print.cpp).
void present_print(GtkWindow* parent, WebKitPrintOperation* operation, const MessageDialog& texts,
                   std::function<void(DialogAnswer)> done);

// Handles the downloads of the context's webviews whose windows ask for it (download.cpp).
void handle_downloads(const std::shared_ptr<AppCore>& core);

// Cancels the window's downloads and removes what they had written, as it closes.
void end_downloads(WindowNative& window);

// Closes each window as the user closes it, leaving its page first (window.cpp).
void close_every_window(AppNative& app);

// Handles the toolkit's events, so that a window of ours closes even while
// a modal dialog holds the input (window.cpp); set once the display is open.
void let_windows_close(GdkEvent* event, gpointer);

// The window whose webview this is, if it is one of ours.
std::shared_ptr<WindowNative> window_of_view(AppNative& app, WebKitWebView* view);

// Registers a custom scheme on the web context (application.cpp).
void register_scheme(const std::shared_ptr<AppCore>& core, const std::string& scheme, SchemeHandler handler);

// Puts the application menu, if one is set, above the window's webview (menu.cpp).
void attach_app_menu(const std::shared_ptr<WindowNative>& native);

}  // namespace vesmire::platform
