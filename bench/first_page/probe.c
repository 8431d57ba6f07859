// Preloaded into a WebKitGTK program by the first-page benchmark: notes when
// the program first asks its webview for a page, when that page is first drawn
// after its load was committed, and when its load finishes, as seconds of the
// monotonic clock in the file named by FIRST_PAGE_STAMPS. The program itself
// is unchanged; the same library watches the program and the bare window.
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

static gboolean committed = FALSE, painted = FALSE, finished = FALSE;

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

static gboolean on_draw(GtkWidget* view, cairo_t* cr, gpointer data) {
  (void)view, (void)cr, (void)data;
  if (committed && !painted) {
    painted = TRUE;
    stamp("paint");
  }
  return FALSE;
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view, (void)data;
  if (event == WEBKIT_LOAD_COMMITTED) committed = TRUE;
  if (event == WEBKIT_LOAD_FINISHED && !finished) {
    finished = TRUE;
    stamp("load");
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
    g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), NULL);
    if (getenv("FIRST_PAGE_REQUESTS")) g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_started), NULL);
  }
  real(view, uri);
}
