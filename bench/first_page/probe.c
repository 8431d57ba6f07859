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

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*) = NULL;
  static gboolean watching = FALSE;
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (!watching) {
    watching = TRUE;
    stamp("asked");
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), NULL);
  }
  real(view, uri);
}
