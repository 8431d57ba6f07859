// Preloaded into a WebKitGTK program by the first-page benchmark: notes when
// the program first asks its webview for a page, as seconds of the monotonic
// clock, and the page's own timing once its load event has ended (first
// contentful paint and the end of the load event, milliseconds of the page's
// clock), in the file named by FIRST_PAGE_STAMPS. The program itself is
// unchanged; the same library watches the program and the bare window.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void stamp(const char* what) {
  const char* path = getenv("FIRST_PAGE_STAMPS");
  if (!path) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  FILE* out = fopen(path, "a");
  if (!out) return;
  fprintf(out, "%s %.6f\n", what, now.tv_sec + now.tv_nsec / 1e9);
  fclose(out);
}

static void stamp_value(const char* what, double value) {
  const char* path = getenv("FIRST_PAGE_STAMPS");
  FILE* out = path ? fopen(path, "a") : NULL;
  if (!out) return;
  fprintf(out, "%s %.3f\n", what, value);
  fclose(out);
}

static gboolean finished = FALSE, timed = FALSE;

// The page's own figures; empty until its load event has ended.
static const char TIMING[] =
    "(() => { const n = performance.getEntriesByType('navigation')[0];"
    " const p = performance.getEntriesByName('first-contentful-paint')[0];"
    " return n && n.loadEventEnd > 0 ? `${p ? p.startTime : -1} ${n.loadEventEnd}` : ''; })()";

static gboolean ask_timing(gpointer view);

static void on_timing(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  char* text = value ? jsc_value_to_string(value) : NULL;
  double paint = 0, load = 0;
  if (text && sscanf(text, "%lf %lf", &paint, &load) == 2) {
    timed = TRUE;
    stamp_value("page-paint", paint);
    stamp_value("page-load", load);
    stamp("page-load-seen");
  } else {
    g_timeout_add(10, ask_timing, view);
  }
  g_free(text);
  if (value) g_object_unref(value);
}

static gboolean ask_timing(gpointer view) {
  if (!timed) webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), TIMING, -1, NULL, NULL, NULL, on_timing, NULL);
  return G_SOURCE_REMOVE;
}

// With FIRST_PAGE_REQUESTS set, each request of the first page is noted as
// "request <started> <finished> <address>".
static void on_resource_finished(WebKitWebResource* resource, gpointer started) {
  const char* path = getenv("FIRST_PAGE_STAMPS");
  FILE* out = path ? fopen(path, "a") : NULL;
  if (!out) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(out, "request %.6f %.6f %s\n", *(double*)started, now.tv_sec + now.tv_nsec / 1e9,
          webkit_web_resource_get_uri(resource));
  fclose(out);
  g_free(started);
}

static void on_resource_started(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest* request,
                                 gpointer data) {
  (void)view, (void)request, (void)data;
  if (finished) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  double* started = g_new(double, 1);
  *started = now.tv_sec + now.tv_nsec / 1e9;
  g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), started);
}

// From the commit on, the page is asked for its timing until it has one; the
// webview's own load-finished can come before the page's load event or long
// after it (an async script still loading), so it is noted beside it only.
static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event == WEBKIT_LOAD_COMMITTED && !timed) ask_timing(view);
  if (event == WEBKIT_LOAD_FINISHED && !finished) {
    finished = TRUE;
    stamp("load-finished");
  }
}

// Where set-up spends its time: the display opened, and the event loop entered.
gboolean gtk_init_check(int* argc, char*** argv) {
  gboolean (*real)(int*, char***) = (gboolean(*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init_check");
  gboolean ok = real(argc, argv);
  stamp("display");
  return ok;
}

void gtk_init(int* argc, char*** argv) {
  void (*real)(int*, char***) = (void (*)(int*, char***))dlsym(RTLD_NEXT, "gtk_init");
  real(argc, argv);
  stamp("display");
}

void gtk_main(void) {
  void (*real)(void) = (void (*)(void))dlsym(RTLD_NEXT, "gtk_main");
  stamp("loop");
  real();
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*) = NULL;
  static gboolean watching = FALSE;
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (!watching) {
    watching = TRUE;
    stamp("asked");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    if (getenv("FIRST_PAGE_REQUESTS")) g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_started), NULL);
  }
  real(view, uri);
}
