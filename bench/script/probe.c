// Preloaded into the program by the script benchmark: before the window's
// first page loads, it adds the benchmark's page script (visits.js, after a
// line that defines BENCH_STEPS) to every page of the main frame and writes
// each line that script posts on the channel "scriptBench" to the file named
// by SCRIPT_BENCH_OUT. The program itself is unchanged.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  (void)manager, (void)data;
  const char* path = getenv("SCRIPT_BENCH_OUT");
  FILE* out = path ? fopen(path, "a") : NULL;
  if (!out) return;
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  fprintf(out, "%s\n", text);
  g_free(text);
  fclose(out);
}

static void watch(WebKitWebView* view) {
  const char* file = getenv("SCRIPT_BENCH_SCRIPT");
  const char* steps = getenv("SCRIPT_BENCH_STEPS");
  gchar* body = NULL;
  if (!file || !steps || !g_file_get_contents(file, &body, NULL, NULL)) return;
  gchar* source = g_strdup_printf("const BENCH_STEPS = %s;\n%s", steps, body);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-received::scriptBench", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler(manager, "scriptBench");
  g_free(source);
  g_free(body);
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*) = NULL;
  static gboolean watching = FALSE;
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  if (!watching) {
    watching = TRUE;
    watch(view);
  }
  real(view, uri);
}
