/*
 * Gathers the settings of a window step by step and has the engine open it. The setters only store
 * values in options_, unchecked, and return the builder for chaining; nothing reaches the engine
 * until build(). The free functions below bypass the builder and pass straight to the engine of
 * the given application.
 */
#include "platform/window.hpp"

#include "platform/application.hpp"

namespace vesmire::platform {

WebviewWindowBuilder::WebviewWindowBuilder(AppHandle app, std::string label, std::string url) : app_(std::move(app)) {
  options_.label = std::move(label);
  options_.url = std::move(url);
}

WebviewWindowBuilder& WebviewWindowBuilder::title(std::string title) {
  options_.title = std::move(title);
  return *this;
}

// Width and height are set as a pair; a later call replaces both.
WebviewWindowBuilder& WebviewWindowBuilder::inner_size(int width, int height) {
  options_.width = width;
  options_.height = height;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::min_inner_size(int width, int height) {
  options_.min_width = width;
  options_.min_height = height;
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::use_https_scheme(bool on) {
  options_.https_scheme = on;
  return *this;
}

// Adds to the list, in call order, where the other setters replace the earlier value.
WebviewWindowBuilder& WebviewWindowBuilder::initialization_script_for_main_only(std::string script) {
  options_.scripts.push_back(std::move(script));
  return *this;
}

// The handler is kept beyond this call, so whatever it captures by reference must outlive the
// builder at least.
WebviewWindowBuilder& WebviewWindowBuilder::on_navigation(NavigationHandler handler) {
  options_.navigation = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_link_click(LinkClickHandler handler) {
  options_.link_click = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_dialog(PageDialogHandler handler) {
  options_.page_dialog = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_download(DownloadHandler handler) {
  options_.downloads = std::move(handler);
  return *this;
}

WebviewWindowBuilder& WebviewWindowBuilder::on_page_ended(PageEndedHandler handler) {
  options_.page_ended = std::move(handler);
  return *this;
}

// Moves the options out, so a builder is good for one window: a second build() would not find the
// label, scripts and handlers again. app_ is passed without a move and stays with the builder.
Result<Window> WebviewWindowBuilder::build() { return app_.core().engine->open_window(app_, std::move(options_)); }

// Looks the window up by the label given to its builder; nullopt when the engine returns no
// window.
std::optional<Window> get_window(const AppHandle& app, std::string_view label) {
  return app.core().engine->window(label);
}

void set_webview_languages(const AppHandle& app, std::vector<std::string> languages) {
  app.core().engine->set_languages(std::move(languages));
}

// The result is the engine's answer to the request, while `failed` is handed over with it as a
// separate way to report failure.
bool open_url(const AppHandle& app, const std::string& url, std::function<void()> failed) {
  return app.core().engine->open_url(url, std::move(failed));
}

}  // namespace vesmire::platform
