#pragma once
// Keys in the order typed. WebKitGTK hands a view's keys to its page apart
// from its mouse buttons, and a press or release waits there until the page
// has answered the mouse event before it; a key typed right after a click
// can so reach the page before the click and go to the field the click was
// leaving, or before the release that puts the caret. The view's keys wait
// here until the page has heard every press and release handed before them.

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vesmire::platform {

// Lets every page that `content` serves count the presses and releases it
// heard, in a script world of its own that the page's scripts cannot reach.
void count_presses(WebKitUserContentManager* content);

// Holds `view`'s keys behind the presses before them, for as long as the view
// lives; its user content manager counts presses.
void keep_keys_behind_presses(WebKitWebView* view);

}  // namespace vesmire::platform
