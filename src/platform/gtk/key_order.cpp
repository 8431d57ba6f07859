#include "platform/gtk/key_order.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace vesmire::platform {

namespace {

constexpr const char* WORLD = "vesmire-presses";
constexpr const char* ORDER_KEY = "vesmire-key-order";

// The presses and releases, and the key presses and releases, a page heard.
// A press comes as a pointer event and a mouse event of the same moment, or
// as one of them alone (a page that cancels the pointer event gets no mouse
// event; a second button held with the first gets no pointer event), and the
// engine may tell one twice: a press, or a release, counts once a moment.
constexpr const char* COUNTER = R"JS((() => {
  let presses = 0;
  let keys = 0;
  const last = { down: NaN, up: NaN };
  const press = (side) => (e) => {
    if (!e.isTrusted || e.timeStamp === last[side]) return;
    last[side] = e.timeStamp;
    presses += 1;
  };
  const key = (e) => {
    if (e.isTrusted) keys += 1;
  };
  addEventListener('pointerdown', press('down'), true);
  addEventListener('mousedown', press('down'), true);
  addEventListener('pointerup', press('up'), true);
  addEventListener('mouseup', press('up'), true);
  addEventListener('keydown', key, true);
  addEventListener('keyup', key, true);
  globalThis.inputHeard = () => [presses, keys];
})();)JS";

// Answers in a row in which the page heard nothing new, after which what it
// has not heard is taken as never coming (the release of a press that opened
// a context menu is one). Each answer comes after the page took the mouse
// event and the key then under way, and WebKit keeps at most one motion
// queued between two presses.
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

// Presses and releases, and keys pressed and released.
struct Counts {
  unsigned presses = 0, keys = 0;
  bool covers(const Counts& other) const { return presses >= other.presses && keys >= other.keys; }
};

// An input event the view was given and holds, in the order given.
struct Held {
  GdkEvent* event;
  Counts after;  // what the page must have heard before it
};

bool is_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE; }
bool is_button(const GdkEvent* event) { return event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE; }

struct KeyOrder {
  Counts handed;   // what the page was handed
  Counts waiting;  // what is held, not yet handed
  Counts heard;    // what the page last said it heard
  int unmoved = 0;
  bool asking = false;
  bool replaying = false;
  // A key waiting for the page to hear the presses before it, a press or a
  // wheel turn waiting for it to hear the keys before it, and everything given
  // after them: WebKit hands keys and mouse events on apart, each kind in its
  // own order.
  std::deque<Held> held;
  std::deque<KeySeen> let_through;

  ~KeyOrder() { drop(); }

  void drop() {
    for (Held& input : held) gdk_event_free(input.event);
    held.clear();
    waiting = {};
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

// What the page must hear before `event`: a key comes after every press
// handed or held before it, a press or a wheel turn after every key; a
// motion only after what is held before it.
Counts needed_before(const KeyOrder& order, const GdkEvent* event) {
  Counts after;
  if (is_key(event)) after.presses = order.handed.presses + order.waiting.presses;
  else if (event->type != GDK_MOTION_NOTIFY) after.keys = order.handed.keys + order.waiting.keys;
  return after;
}

void hold(KeyOrder& order, const GdkEvent* event) {
  order.held.push_back({gdk_event_copy(event), needed_before(order, event)});
  if (is_key(event)) ++order.waiting.keys;
  if (is_button(event)) ++order.waiting.presses;
}

// Hands the view what it holds, in order, up to what the page must first
// hear more for.
void let_go(WebKitWebView* view, KeyOrder& order) {
  if (!gtk_widget_get_realized(GTK_WIDGET(view))) {
    // The window went: its input goes with it.
    order.drop();
    return;
  }
  while (!order.held.empty() && order.heard.covers(order.held.front().after)) {
    GdkEvent* event = order.held.front().event;
    order.held.pop_front();
    if (is_key(event)) --order.waiting.keys;
    if (is_button(event)) --order.waiting.presses;
    order.replaying = true;
    gtk_widget_event(GTK_WIDGET(view), event);
    order.replaying = false;
    gdk_event_free(event);
  }
}

void ask(WebKitWebView* view, KeyOrder& order);

// The page's count, or nothing where it has none (a page going, a process gone).
std::optional<Counts> count_in(JSCValue* value) {
  if (!value || !jsc_value_is_array(value)) return std::nullopt;
  auto at = [&](unsigned index) {
    JSCValue* item = jsc_value_object_get_property_at_index(value, index);
    const double said = item && jsc_value_is_number(item) ? jsc_value_to_double(item) : 0;
    if (item) g_object_unref(item);
    return said > 0 && std::isfinite(said) ? static_cast<unsigned>(said) : 0u;
  };
  return Counts{at(0), at(1)};
}

void on_answer(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  const std::optional<Counts> now = count_in(value);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  KeyOrder* order = order_of(view);
  if (!order) return;
  order->asking = false;
  if (!now) {
    order->heard = order->handed;
    for (Held& input : order->held) input.after = {};
  } else {
    // What the page heard that the view was never handed (a double click's
    // own press, a touch, a page that came in between): the count goes on
    // from the page's, and so does what each held event waits for.
    const Counts more{now->presses - std::min(now->presses, order->handed.presses),
                      now->keys - std::min(now->keys, order->handed.keys)};
    order->handed.presses += more.presses;
    order->handed.keys += more.keys;
    for (Held& input : order->held) {
      if (input.after.presses) input.after.presses += more.presses;
      if (input.after.keys) input.after.keys += more.keys;
    }
    if (now->presses != order->heard.presses || now->keys != order->heard.keys) {
      order->heard = *now;
      order->unmoved = 0;
    } else if (!order->heard.covers(order->handed) && ++order->unmoved >= PATIENCE) {
      // What the page has not heard by now it never will: nothing waits for it.
      const Counts lost{order->handed.presses - order->heard.presses, order->handed.keys - order->heard.keys};
      order->handed = order->heard;
      for (Held& input : order->held) {
        input.after.presses -= std::min(input.after.presses, lost.presses);
        input.after.keys -= std::min(input.after.keys, lost.keys);
      }
      order->unmoved = 0;
    }
  }
  let_go(view, *order);
  if (!order->held.empty()) ask(view, *order);
}

void ask(WebKitWebView* view, KeyOrder& order) {
  if (order.asking) return;
  order.asking = true;
  webkit_web_view_evaluate_javascript(view, "inputHeard()", -1, WORLD, nullptr, nullptr, on_answer, nullptr);
}

// Presses, releases and wheel turns go on to the page once it heard the keys
// before them; motions only wait behind what is held.
gboolean on_pointer(GtkWidget* widget, GdkEvent* event, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  if (!order.replaying && (!order.held.empty() || !order.heard.covers(needed_before(order, event)))) {
    hold(order, event);
    ask(WEBKIT_WEB_VIEW(widget), order);
    return TRUE;
  }
  // A double or triple click comes as one more press of the same moment, which
  // the page hears once, or not at all.
  if (is_button(event)) ++order.handed.presses;
  return FALSE;
}

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  if (!order.replaying && handed_back(order, event)) return FALSE;
  const auto* input = reinterpret_cast<const GdkEvent*>(event);
  if (!order.replaying && (!order.held.empty() || !order.heard.covers(needed_before(order, input)))) {
    hold(order, input);
    ask(WEBKIT_WEB_VIEW(widget), order);
    return TRUE;
  }
  ++order.handed.keys;
  note_let_through(order, event);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new page counts afresh; presses handed to the old one are moot.
  auto& order = *static_cast<KeyOrder*>(data);
  order.handed = order.heard = {};
  order.unmoved = 0;
  for (Held& input : order.held) input.after = {};
  let_go(view, order);
}

void on_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto& order = *static_cast<KeyOrder*>(data);
  order.heard = order.handed;
  for (Held& input : order.held) input.after = {};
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
