#pragma once
// Links meant for a window of their own open outside the program: the window
// never opens a second one.
#include <optional>
#include <string>

#include "platform/app_handle.hpp"
#include "platform/window.hpp"
#include "url/url.hpp"

namespace vesmire {

// True for a link click that goes to the system's default handler: an http,
// https, mailto or tel address, followed by a plain left click on a link that
// asks for a new window, or by any click with Ctrl or Shift held.
bool opens_outside(const platform::LinkClick& click);

// The address such a click hands to the system, or nothing when the webview
// decides: an outside link as written, or a link to the service's files on
// the app origin that asks for a window of its own, on `service`.
std::optional<std::string> outside_address(const platform::LinkClick& click, const Url& service);

// Hands the address to the system's default handler. When an http or https
// address finds no handler, or one that exits at once with a failure, a
// notice over the page says that the browser could not be opened, with the
// address to copy.
void open_outside(const platform::AppHandle& app, const std::string& address);

}  // namespace vesmire
