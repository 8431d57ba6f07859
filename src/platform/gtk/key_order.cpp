#include "platform/gtk/key_order.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <deque>

namespace vesmire::platform {

namespace {

constexpr const char* WORLD = "vesmire-presses";
constexpr const char* ORDER_KEY = "vesmire-key-order";

// A press is heard as a pointer event and then as a mouse event, or as one of
// them alone (a page that cancels the pointer event gets no mouse event; a
// second button held with the first gets no pointer event): the mouse event
// right after a pointer event of the same moment is the same press.
constexpr const char* COUNTER = R"JS((() => {
  let heard = 0;
  const pointerAt = { mousedown: NaN, mouseup: NaN };
  const pointer = (mouse) => (e) => {
    if (!e.isTrusted) return;
    heard += 1;
    pointerAt[mouse] = e.timeStamp;
  };
  const mouse = (e) => {
    if (!e.isTrusted) return;
    if (pointerAt[e.type] !== e.timeStamp) heard += 1;
    pointerAt[e.type] = NaN;
  };
  addEventListener('pointerdown', pointer('mousedown'), true);
  addEventListener('pointerup', pointer('mouseup'), true);
  addEventListener('mousedown', mouse, true);
  addEventListener('mouseup', mouse, true);
  globalThis.pressesHeard = () => heard;
})();)JS";

// Answers in a row in which the page heard nothing new, after which the
// presses it has not heard are taken as never coming (the release of a press
// that opened a context menu is one). Each answer comes after the page took
// the mouse event then under way, and WebKit keeps at most one motion queued
// between two presses.
constexpr int PATIENCE = 8;

// What WebKit hands back of the keys the page left, to the window's shortcuts,
// is the event it was given: keys let through are known by these.
struct KeySeen {
  GdkEventType type;
  guint32 time;
  guint16 code;
  bool operator==(const KeySeen&) const = default;
};

KeySeen seen(const GdkEventKey* event) { return {event->type, event->time, event->hardware_keycode}; }

// An input event the view was given and holds, in the order given.
struct Held {
  GdkEvent* event;
  unsigned after;  // a key: the presses and releases the page must hear first
};

bool is_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE; }
bool is_button(const GdkEvent* event) { return event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE; }

struct KeyOrder {
  unsigned handed = 0;   // presses and releases the page was handed
  unsigned waiting = 0;  // presses and releases held, not yet handed
  unsigned heard = 0;    // how many of the handed ones the page said it heard
  int unmoved = 0;
  bool asking = false;
  bool replaying = false;
  // Keys waiting for the page, and every press, motion and wheel turn after
  // them: what follows a held key must not reach the page before it.
  std::deque<Held> held;
  std::deque<KeySeen> let_through;

  ~KeyOrder() { drop(); }

  void drop() {
    for (Held& input : held) gdk_event_free(input.event);
    held.clear();
    waiting = 0;
  }
};

KeyOrder* order_of(gpointer view) { return static_cast<KeyOrder*>(g_object_get_data(G_OBJECT(view), ORDER_KEY)); }

void note_let_through(KeyOrder& order, const GdkEventKey* event) {
  order.let_through.push_back(seen(event));
  if (order.let_through.size() > 32) order.let_through.pop_front();
}

bool handed_back(const KeyOrder& order, const GdkEventKey* event) {
  for (const KeySeen& key : order.let_through)
    if (key == seen(event)) return true;
  return false;
}

void hold(KeyOrder& order, const GdkEvent* event) {
  unsigned after = 0;
  if (is_key(event)) after = order.handed + order.waiting;
  if (is_button(event)) ++order.waiting;
  order.held.push_back({gdk_event_copy(event), after});
}

// Hands the view what it holds, in order, up to a key whose presses the page
// has not heard yet.
void let_go(WebKitWebView* view, KeyOrder& order) {
  if (!gtk_widget_get_realized(GTK_WIDGET(view))) {
    // The window went: its input goes with it.
    order.drop();
    return;
  }
  while (!order.held.empty() && (!is_key(order.held.front().event) || order.heard >= order.held.front().after)) {
    GdkEvent* event = order.held.front().event;
    order.held.pop_front();
    if (is_button(event)) --order.waiting;
    order.replaying = true;
    gtk_widget_event(GTK_WIDGET(view), event);
    order.replaying = false;
    gdk_event_free(event);
  }
}

void ask(WebKitWebView* view, KeyOrder& order);

void on_answer(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  KeyOrder* order = order_of(view);
  if (!order) {
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    return;
  }
  order->asking = false;
  if (!value || !jsc_value_is_number(value)) {
    // No count on this page (a page going, a process gone): nothing to wait for.
    order->heard = order->handed;
  } else {
    const double said = jsc_value_to_double(value);
    const unsigned now = said > 0 && std::isfinite(said) ? static_cast<unsigned>(said) : 0;
    // Presses the page heard that the view was never handed (a touch, a page
    // that came in between): the count goes on from the page's.
    if (now > order->handed) order->handed = now;
    if (now != order->heard) {
      order->heard = now;
      order->unmoved = 0;
    } else if (order->heard < order->handed && ++order->unmoved >= PATIENCE) {
      // What the page has not heard by now it never will: keys wait no more for it.
      const unsigned lost = order->handed - order->heard;
      order->handed = order->heard;
      for (Held& input : order->held) input.after = input.after > lost ? input.after - lost : 0;
      order->unmoved = 0;
    }
  }
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  let_go(view, *order);
  if (!order->held.empty()) ask(view, *order);
}

void ask(WebKitWebView* view, KeyOrder& order) {
  if (order.asking) return;
  order.asking = true;
  webkit_web_view_evaluate_javascript(view, "pressesHeard()", -1, WORLD, nullptr, nullptr, on_answer, nullptr);
}

// Presses, releases, motions and wheel turns: on to the page at once, unless
// a key before them waits.
gboolean on_pointer(GtkWidget*, GdkEvent* event, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  if (!order.replaying && !order.held.empty()) {
    hold(order, event);
    return TRUE;
  }
  // A double or triple click comes as presses of its own besides, which the page never hears.
  if (is_button(event)) ++order.handed;
  return FALSE;
}

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  if (order.replaying || handed_back(order, event)) {
    if (order.replaying) note_let_through(order, event);
    return FALSE;
  }
  if (order.held.empty() && order.heard >= order.handed) {
    note_let_through(order, event);
    return FALSE;
  }
  hold(order, reinterpret_cast<GdkEvent*>(event));
  ask(WEBKIT_WEB_VIEW(widget), order);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new page counts afresh; presses handed to the old one are moot.
  auto& order = *static_cast<KeyOrder*>(data);
  order.handed = order.heard = 0;
  order.unmoved = 0;
  for (Held& input : order.held) input.after = 0;
  let_go(view, order);
}

void on_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  order.heard = order.handed;
  for (Held& input : order.held) input.after = 0;
  let_go(view, order);
}

}  // namespace

void count_presses(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new_for_world(COUNTER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD,
                                                              nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void keep_keys_behind_presses(WebKitWebView* view) {
  auto* order = new KeyOrder;
  g_object_set_data_full(G_OBJECT(view), ORDER_KEY, order, [](gpointer data) { delete static_cast<KeyOrder*>(data); });
  for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"})
    g_signal_connect(view, signal, G_CALLBACK(on_pointer), order);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), order);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_key), order);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), order);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_gone), order);
}

}  // namespace vesmire::platform
