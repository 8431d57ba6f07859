#pragma once
// Windows with one webview each. Every call here belongs on the UI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/app_handle.hpp"
#include "platform/dialog.hpp"

namespace vesmire::platform {

// A window with its webview as a backend keeps it.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const std::string& label() const = 0;
  virtual AppHandle app() const = 0;
  virtual void eval(const std::string& script) = 0;
  virtual void load_url(const std::string& url) = 0;
  virtual void reload() = 0;
  virtual std::string url() const = 0;
  virtual void show_page_notice(MessageDialog notice) = 0;
};

class Window {
 public:
  explicit Window(std::shared_ptr<WindowBackend> backend) : backend_(std::move(backend)) {}

  const std::string& label() const { return backend_->label(); }
  AppHandle app() const { return backend_->app(); }
  // Fire and forget: the result and any error are dropped.
  void eval(const std::string& script) const { backend_->eval(script); }
  void load_url(const std::string& url) const { backend_->load_url(url); }
  // Loads the page it shows again, in place of itself in the history.
  void reload() const { backend_->reload(); }
  std::string url() const { return backend_->url(); }
  // A notice the page caused (a link it opened), shown over the window as one
  // of the page's dialogs: counted with them, one at a time (a notice that
  // comes while another of the page's waits is dropped), and dropped once the
  // user stopped them.
  void show_page_notice(MessageDialog notice) const { backend_->show_page_notice(std::move(notice)); }

  const std::shared_ptr<WindowBackend>& backend() const { return backend_; }

 private:
  std::shared_ptr<WindowBackend> backend_;
};

struct WindowEvent {
  enum class Kind { Focused, LoadFinished };
  Kind kind;
};

using WindowEventHandler = std::function<void(Window&, const WindowEvent&)>;

// True lets a navigation of the window's page go on, false cancels it.
using NavigationHandler = std::function<bool(const std::string& url)>;

// A click on a link, as the webview reports it before following it.
struct LinkClick {
  std::string url;
  bool new_window = false;  // the link asks for a window of its own
  unsigned button = 0;      // 0 none (keyboard, script), 1 left, 2 middle, 3 right
  bool ctrl = false, shift = false, alt = false, meta = false;
};

// True takes the click over: the webview does not follow it.
using LinkClickHandler = std::function<bool(const LinkClick& click)>;

// A dialog that the page opens: with its script, or by a link whose notice
// the shell shows over the page (`Window::show_page_notice`).
struct PageDialog {
  enum class Kind { Alert, Confirm, Prompt, BeforeUnload, Print, Notice };
  Kind kind;
  std::string message;  // the page's text; the question before leaving and the print dialog have none
  int earlier = 0;      // how many dialogs the page opened before this one since it loaded
  std::string default_text = {};                   // a prompt's first answer
  std::optional<MessageDialog> notice = std::nullopt;  // a notice as the shell made it
};

// The dialog that stands for a page's dialog, shown over its window: a
// message dialog, or for a print dialog its title, its two buttons' labels
// and its stop offer. Accepting it answers a confirm with true, a prompt with
// the text typed, prints, and lets the page be left. Once its stop offer is
// ticked, the page's later dialogs answer at once until it is left: an alert
// closes, a confirm says false, a prompt gives null, a print or a notice does
// nothing, and the page may be left.
using PageDialogHandler = std::function<MessageDialog(const PageDialog& asked)>;

// The engine's process that ran the window's page ended while the window
// stayed (it crashed, or the system killed it): the window still shows the
// page's last picture and nothing in it answers until the page is loaded
// again. A window that is closing never reports it.
using PageEndedHandler = std::function<void(Window& window)>;

// A file the page offers to save (a link with a download name, say): where
// it went, or why it did not.
struct DownloadOutcome {
  enum class Kind { Saved, Cancelled, Failed };
  Kind kind;
  std::string path;   // where it was saved (Saved)
  std::string error;  // what went wrong, as the system says it (Failed)
  int error_number = 0;  // its errno, where the cause is known (Failed)
};

// The texts of the file chooser, read when it opens.
struct SaveChooserTexts {
  std::string title, accept_label, cancel_label;
};

// Set, the window asks where to save each file its page offers (the user's
// Downloads folder and the page's name for it first), writes it there whole
// or not at all, and reports the outcome. Unset: the webview's own handling.
struct DownloadHandler {
  std::function<SaveChooserTexts()> texts;
  std::function<void(Window& window, const DownloadOutcome& outcome)> done;
};

// What a window is opened with.
struct WindowOptions {
  std::string label, url, title;
  int width = 800, height = 600, min_width = 0, min_height = 0;
  // Https addresses on "<scheme>.<host>" of the start address are loaded on
  // the start address's own origin.
  bool https_scheme = false;
  std::vector<std::string> scripts;  // at document start, top frame only
  NavigationHandler navigation;
  LinkClickHandler link_click;
  PageDialogHandler page_dialog;
  DownloadHandler downloads;
  PageEndedHandler page_ended;
};

class WebviewWindowBuilder {
 public:
  WebviewWindowBuilder(AppHandle app, std::string label, std::string url);
  WebviewWindowBuilder& title(std::string title);
  WebviewWindowBuilder& inner_size(int width, int height);
  WebviewWindowBuilder& min_inner_size(int width, int height);
  // Https addresses on "<scheme>.<host>" of the start address are loaded on
  // the start address's own origin.
  WebviewWindowBuilder& use_https_scheme(bool on);
  // Runs at document start in the top frame only.
  WebviewWindowBuilder& initialization_script_for_main_only(std::string script);
  WebviewWindowBuilder& on_navigation(NavigationHandler handler);
  // Sees link clicks first, those meant for a new window included.
  WebviewWindowBuilder& on_link_click(LinkClickHandler handler);
  // Stands in for the webview's own alert, confirm, prompt, leave-page and print dialogs.
  WebviewWindowBuilder& on_page_dialog(PageDialogHandler handler);
  WebviewWindowBuilder& on_download(DownloadHandler handler);
  WebviewWindowBuilder& on_page_ended(PageEndedHandler handler);
  Result<Window> build();

 private:
  AppHandle app_;
  WindowOptions options_;
};

// The languages every webview prefers, first the most wanted: what the page
// reads as `navigator.languages`, the Accept-Language of its requests and
// the language of its own inputs. UI thread only.
void set_webview_languages(const AppHandle& app, std::vector<std::string> languages);

// Nothing when no window has the label (always, without a display).
std::optional<Window> get_window(const AppHandle& app, std::string_view label);

}  // namespace vesmire::platform
