#pragma once
// Input in the order given. WebKitGTK hands a view's keys, its mouse buttons
// and its wheel turns to the page on three queues of their own, each of which
// waits only for the page's answer to its own event before: a key typed right
// after a click could reach the page before the click, into the field being
// left, and a click right after keys before the last of them. Here each key,
// press, release and wheel turn waits until the page has heard what the view
// handed it before on the other queues, however far the page lags.
//
// It leans on two things WebKitGTK does itself, which it must do alike:
// - A press that GDK follows at once with a double or triple click's press
//   (GDK_2BUTTON_PRESS, GDK_3BUTTON_PRESS) never reaches the page: WebKit
//   looks at GDK's queue for that press, which stands for it. A press handed
//   on later no longer finds it there, so such a press is dropped here, and
//   no press is handed on while such a press heads GDK's queue.
// - A key press or a wheel turn the page left is handed back through the
//   window, for its shortcuts or its scrolling, and WebKit gives the next such
//   event it sees to GTK instead of the page. A handed-back event is known by
//   being one handed on and not yet heard past, and passes at once.

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vesmire::platform {

// Lets every page that `content` serves count the presses, releases, keys and
// wheel turns it heard, in a script world of its own that the page's scripts
// cannot reach.
void count_input_heard(WebKitUserContentManager* content);

// Hands `view`'s input to its page in the order given, for as long as the
// view lives; its user content manager counts what the page heard.
void keep_input_in_order(WebKitWebView* view);

}  // namespace vesmire::platform
