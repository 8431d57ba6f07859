#include "platform/gtk/input_order.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <deque>

namespace vesmire::platform {

namespace {

constexpr const char* WORLD = "vesmire-input";
constexpr const char* ORDER_KEY = "vesmire-input-order";

// A press is heard as a pointer event and then as a mouse event, or as one of
// them alone (a page that cancels the pointer event gets no mouse event; a
// second button held with the first gets no pointer event): the mouse event
// right after a pointer event of the same moment is the same press.
constexpr const char* COUNTER = R"JS((() => {
  let presses = 0, keys = 0, wheels = 0;
  const pointerAt = { mousedown: NaN, mouseup: NaN };
  const pointer = (mouse) => (e) => {
    if (!e.isTrusted) return;
    presses += 1;
    pointerAt[mouse] = e.timeStamp;
  };
  const mouse = (e) => {
    if (!e.isTrusted) return;
    if (pointerAt[e.type] !== e.timeStamp) presses += 1;
    pointerAt[e.type] = NaN;
  };
  const key = (e) => { if (e.isTrusted) keys += 1; };
  addEventListener('pointerdown', pointer('mousedown'), true);
  addEventListener('pointerup', pointer('mouseup'), true);
  addEventListener('mousedown', mouse, true);
  addEventListener('mouseup', mouse, true);
  addEventListener('keydown', key, true);
  addEventListener('keyup', key, true);
  addEventListener('wheel', (e) => { if (e.isTrusted) wheels += 1; }, { capture: true, passive: true });
  globalThis.inputHeard = () => `${presses} ${keys} ${wheels}`;
})();)JS";

// Answers in a row in which the page heard nothing new, after which what it
// has not heard is taken as never coming: the release of a press that opened
// a context menu, a press of a drag, a key an input method kept. Presses and
// keys reach the page before the answer to a question asked after them, but
// WebKit holds a press behind a hover's motion until the page's next frame
// (and a wheel turn goes through a thread of its own first): past SETTLE such
// answers, each comes after a frame of the page, or a while where it paints
// none, so that only input that is not coming is given up on.
constexpr int SETTLE = 2;
constexpr int PATIENCE = 8;
constexpr const char* HEARD_NOW = "return inputHeard();";
constexpr const char* HEARD_AFTER_A_FRAME =
    "await new Promise((settled) => { requestAnimationFrame(() => setTimeout(settled)); setTimeout(settled, 100); });"
    "return inputHeard();";

// Key presses and wheel turns handed on at once, past which the page is asked
// what it heard, so that those it heard past are forgotten.
constexpr std::size_t FORGET_AT = 64;

// WebKit's queues, as the page's count tells them.
enum Queue { BUTTONS, KEYS, WHEELS, QUEUES };

enum class Kind { Motion, Button, Key, Wheel };

Kind kind_of(const GdkEvent* event) {
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: return Kind::Button;
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: return Kind::Key;
    case GDK_SCROLL: return Kind::Wheel;
    default: return Kind::Motion;
  }
}

bool is_press(const GdkEvent* event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS;
}

// Whether a double or triple click's press heads GDK's queue: the press
// before it is that click's, and WebKit drops it for the one that follows.
bool click_press_next() {
  GdkEvent* next = gdk_event_peek();
  const bool is = next && (next->type == GDK_2BUTTON_PRESS || next->type == GDK_3BUTTON_PRESS);
  if (next) gdk_event_free(next);
  return is;
}

// What WebKit hands back of a key press or a wheel turn the page left is the
// event it was given: such events handed on are known by these.
struct Sent {
  GdkEventType type = GDK_NOTHING;
  guint32 time = 0;
  guint code = 0;  // a key's hardware code, a wheel's direction
  double x = 0, y = 0, dx = 0, dy = 0;  // a wheel's place on the screen and its deltas
  bool operator==(const Sent&) const = default;
};

Sent sent_of(const GdkEvent* event) {
  Sent sent{event->type, gdk_event_get_time(event)};
  if (event->type == GDK_KEY_PRESS) sent.code = event->key.hardware_keycode;
  if (event->type == GDK_SCROLL) {
    const GdkEventScroll& scroll = event->scroll;
    sent.code = scroll.direction;
    sent.x = scroll.x_root;
    sent.y = scroll.y_root;
    sent.dx = scroll.delta_x;
    sent.dy = scroll.delta_y;
  }
  return sent;
}

struct Handed {
  Sent what;
  unsigned index;  // its place among what its queue was handed

  Queue queue() const { return what.type == GDK_SCROLL ? WHEELS : KEYS; }
};

struct InputOrder {
  WebKitWebView* view = nullptr;
  unsigned handed[QUEUES] = {};  // what each queue was handed
  unsigned heard[QUEUES] = {};   // how many of them the page said it heard
  unsigned generation = 0;       // a new page or engine: answers asked before it are moot
  int unmoved = 0;
  bool asking = false;
  bool replaying = false;
  guint later = 0;  // a source that goes on once GDK's queue moved on
  // Input given to the view and not yet handed on, in the order given.
  std::deque<GdkEvent*> held;
  // Key presses and wheel turns handed on that WebKit may still hand back:
  // one is handed back, if at all, before the page hears the next of its queue.
  std::deque<Handed> sent;

  ~InputOrder() {
    if (later) g_source_remove(later);
    drop();
  }

  void drop() {
    for (GdkEvent* event : held) gdk_event_free(event);
    held.clear();
  }

  bool caught_up(Queue queue) const { return heard[queue] >= handed[queue]; }
  bool caught_up() const { return caught_up(BUTTONS) && caught_up(KEYS) && caught_up(WHEELS); }

  // Whether an event of `kind` may go on now that what was handed before it
  // on the other queues has been heard. A wheel turn also waits for the one
  // before it, which WebKit would otherwise merge with it.
  bool may_go(Kind kind) const {
    switch (kind) {
      case Kind::Motion: return true;
      case Kind::Button: return caught_up(KEYS) && caught_up(WHEELS);
      case Kind::Key: return caught_up(BUTTONS) && caught_up(WHEELS);
      case Kind::Wheel: return caught_up();
    }
    return true;
  }

  void note_handed(const GdkEvent* event) {
    switch (kind_of(event)) {
      case Kind::Button: ++handed[BUTTONS]; break;
      case Kind::Key:
        if (event->type == GDK_KEY_PRESS) sent.push_back({sent_of(event), handed[KEYS]});
        ++handed[KEYS];
        break;
      case Kind::Wheel:
        sent.push_back({sent_of(event), handed[WHEELS]});
        ++handed[WHEELS];
        break;
      case Kind::Motion: break;
    }
  }

  bool handed_back(const GdkEvent* event) {
    if (event->type != GDK_KEY_PRESS && event->type != GDK_SCROLL) return false;
    const Sent seen = sent_of(event);
    auto found = std::find_if(sent.begin(), sent.end(), [&](const Handed& h) { return h.what == seen; });
    if (found == sent.end()) return false;
    sent.erase(found);
    return true;
  }

  // What the page said it heard, or nothing where it has no count (a page
  // going, an engine gone): then there is nothing to wait for.
  void take(const unsigned* now) {
    if (!now) {
      std::copy(std::begin(handed), std::end(handed), std::begin(heard));
      unmoved = 0;
      // Nothing tells which were heard: the newest are kept, as one may still be handed back.
      while (sent.size() > FORGET_AT) sent.pop_front();
      return;
    }
    bool moved = false;
    for (int queue = 0; queue < QUEUES; ++queue) {
      // Input the page heard that the view never handed it (a page that came
      // in between): the count goes on from the page's.
      handed[queue] = std::max(handed[queue], now[queue]);
      if (now[queue] != heard[queue]) moved = true;
      heard[queue] = now[queue];
    }
    std::erase_if(sent, [&](const Handed& h) { return h.index + 2 <= heard[h.queue()]; });
    if (moved || caught_up()) {
      unmoved = 0;
      return;
    }
    if (++unmoved >= PATIENCE) {
      // What the page has not heard by now it never will, nor hand back.
      std::copy(std::begin(heard), std::end(heard), std::begin(handed));
      sent.clear();
      unmoved = 0;
    }
  }
};

InputOrder* order_of(gpointer view) {
  return static_cast<InputOrder*>(g_object_get_data(G_OBJECT(view), ORDER_KEY));
}

// Hands the view what it holds, in order, while what comes next may go;
// whether it stopped for a click's press heading GDK's queue.
bool let_go(InputOrder& order) {
  if (!gtk_widget_get_realized(GTK_WIDGET(order.view))) {
    // The window went: its input goes with it.
    order.drop();
    return false;
  }
  while (!order.held.empty()) {
    GdkEvent* event = order.held.front();
    if (!order.may_go(kind_of(event))) return false;
    if (is_press(event) && click_press_next()) return true;
    order.held.pop_front();
    order.note_handed(event);
    order.replaying = true;
    gtk_widget_event(GTK_WIDGET(order.view), event);
    order.replaying = false;
    gdk_event_free(event);
  }
  return false;
}

void pump(InputOrder& order);

void on_answer(GObject* source, GAsyncResult* result, gpointer asked_in) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  if (InputOrder* order = order_of(view)) {
    order->asking = false;
    if (GPOINTER_TO_UINT(asked_in) == order->generation) {
      unsigned now[QUEUES];
      char* text = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
      const bool read = text && std::sscanf(text, "%u %u %u", &now[BUTTONS], &now[KEYS], &now[WHEELS]) == QUEUES;
      g_free(text);
      order->take(read ? now : nullptr);
    }
    pump(*order);
  }
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
}

void ask(InputOrder& order) {
  if (order.asking) return;
  order.asking = true;
  webkit_web_view_call_async_javascript_function(order.view, order.unmoved >= SETTLE ? HEARD_AFTER_A_FRAME : HEARD_NOW,
                                                 -1, nullptr, WORLD, nullptr, nullptr, on_answer,
                                                 GUINT_TO_POINTER(order.generation));
}

gboolean go_on(gpointer data) {
  auto& order = *static_cast<InputOrder*>(data);
  order.later = 0;
  pump(order);
  return G_SOURCE_REMOVE;
}

// Hands on what may go, and asks the page for what it heard while anything waits.
void pump(InputOrder& order) {
  // Handing input on may take the view's last reference, and this with it.
  g_object_ref(order.view);
  const bool behind_click = let_go(order);
  if (!order.held.empty() && !order.later) {
    if (behind_click)
      order.later = g_idle_add(go_on, &order);  // after GDK's queue, which comes first
    else
      ask(order);
  }
  g_object_unref(order.view);
}

// Every key, button, motion and wheel turn given to the view: on to the page
// at once, unless what came before still waits or must first be heard.
gboolean on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto& order = *static_cast<InputOrder*>(data);
  if (order.replaying || order.handed_back(event)) return FALSE;
  if (is_press(event) && click_press_next()) return TRUE;
  if (order.held.empty() && order.may_go(kind_of(event))) {
    order.note_handed(event);
    if (order.sent.size() > FORGET_AT) ask(order);
    return FALSE;
  }
  order.held.push_back(gdk_event_copy(event));
  if (!order.later) ask(order);
  return TRUE;
}

// A new page or engine counts afresh: what was handed to the one before is moot.
void start_afresh(InputOrder& order) {
  ++order.generation;
  std::fill(std::begin(order.handed), std::end(order.handed), 0u);
  std::fill(std::begin(order.heard), std::end(order.heard), 0u);
  order.unmoved = 0;
  pump(order);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& order = *static_cast<InputOrder*>(data);
  // A key the old page left may still be handed back: it is known from the
  // new page's first keys on.
  for (Handed& handed : order.sent) handed.index = 0;
  start_afresh(order);
}

void on_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto& order = *static_cast<InputOrder*>(data);
  order.sent.clear();
  start_afresh(order);
}

}  // namespace

void count_input_heard(WebKitUserContentManager* content) {
  WebKitUserScript* script = webkit_user_script_new_for_world(COUNTER, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD,
                                                              nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void keep_input_in_order(WebKitWebView* view) {
  auto* order = new InputOrder;
  order->view = view;
  g_object_set_data_full(G_OBJECT(view), ORDER_KEY, order, [](gpointer data) { delete static_cast<InputOrder*>(data); });
  for (const char* signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event",
                             "key-press-event", "key-release-event"})
    g_signal_connect(view, signal, G_CALLBACK(on_input), order);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), order);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_gone), order);
}

}  // namespace vesmire::platform
