// Files the pages offer to save: the user picks the place in GTK's file
// chooser; WebKit writes into a private temporary file beside it, which is
// renamed over the chosen name only once it is whole, so that name holds
// either what it held before or the whole file.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

namespace {

// What one download of a window of ours has come to.
struct Saving {
  std::weak_ptr<WindowNative> window;
  std::string chosen, temporary;
  bool cancelled = false;
  std::optional<std::string> error;
  int error_number = 0;
};

Saving* saving_of(WebKitDownload* download) {
  return static_cast<Saving*>(g_object_get_data(G_OBJECT(download), "vesmire-saving"));
}

std::string downloads_folder() {
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  // No folder configured: the usual one when it is there, else the home folder.
  gchar* usual = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string folder = g_file_test(usual, G_FILE_TEST_IS_DIR) ? usual : g_get_home_dir();
  g_free(usual);
  return folder;
}

std::string system_error(int code) { return std::strerror(code); }

// A private, unique file beside `chosen`, hidden by its leading dot.
std::optional<std::string> make_temporary(const std::string& chosen, int& error_number) {
  gchar* dir = g_path_get_dirname(chosen.c_str());
  gchar* base = g_path_get_basename(chosen.c_str());
  std::string pattern = std::string(dir) + "/." + base + ".XXXXXX.part";
  g_free(dir);
  g_free(base);
  int fd = ::mkstemps(pattern.data(), 5);
  if (fd < 0) {
    error_number = errno;
    return std::nullopt;
  }
  ::close(fd);
  return pattern;
}

void report(Saving& saving, DownloadOutcome outcome) {
  auto native = saving.window.lock();
  if (!native || !native->downloads.done) return;
  Window window(native);
  native->downloads.done(window, outcome);
}

// On the disk before it takes the chosen name.
bool flush(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

// WebKit tells a write that failed as a cancelled load: when the folder
// cannot hold the whole file, that is the cause the user is told.
int cause_of_failure(WebKitDownload* download, const Saving& saving) {
  struct statvfs space {};
  gchar* dir = g_path_get_dirname(saving.temporary.c_str());
  const bool measured = !saving.temporary.empty() && ::statvfs(dir, &space) == 0;
  g_free(dir);
  if (!measured) return 0;
  guint64 needed = webkit_download_get_received_data_length(download);
  if (WebKitURIResponse* response = webkit_download_get_response(download))
    needed = std::max<guint64>(needed, webkit_uri_response_get_content_length(response));
  return guint64(space.f_bavail) * space.f_frsize < needed ? ENOSPC : 0;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  Saving* saving = saving_of(download);
  if (!saving || saving->cancelled || saving->error) return;  // we cancelled it ourselves
  saving->error = error && error->message ? error->message : "";
  saving->error_number = cause_of_failure(download, *saving);
}

void on_finished(WebKitDownload* download, gpointer) {
  Saving* saving = saving_of(download);
  if (!saving) return;
  if (!saving->cancelled && !saving->error) {
    if (flush(saving->temporary) && ::rename(saving->temporary.c_str(), saving->chosen.c_str()) == 0)
      return report(*saving, {DownloadOutcome::Kind::Saved, saving->chosen, {}});
    saving->error_number = errno;
    saving->error = system_error(saving->error_number);
  }
  if (!saving->temporary.empty()) ::unlink(saving->temporary.c_str());
  if (saving->cancelled) return report(*saving, {DownloadOutcome::Kind::Cancelled, {}, {}});
  report(*saving, {DownloadOutcome::Kind::Failed, {}, *saving->error, saving->error_number});
}

void start_writing(WebKitDownload* download, Saving& saving, const std::string& chosen) {
  saving.chosen = chosen;
  auto temporary = make_temporary(chosen, saving.error_number);
  if (!temporary) {
    saving.error = system_error(saving.error_number);
    webkit_download_cancel(download);
    return;
  }
  saving.temporary = *temporary;
  webkit_download_set_allow_overwrite(download, TRUE);  // the temporary file is there already
  gchar* uri = g_filename_to_uri(temporary->c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

// The chooser's one answer; a chooser closed by other means cancels.
struct Asking {
  WebKitDownload* download;  // referenced until the answer
  bool answered = false;
};

void on_chooser_response(GtkDialog* chooser, gint response, gpointer data) {
  auto* asking = static_cast<Asking*>(data);
  if (asking->answered) return;
  asking->answered = true;
  WebKitDownload* download = asking->download;
  Saving* saving = saving_of(download);
  gchar* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)) : nullptr;
  if (file) {
    start_writing(download, *saving, file);
    g_free(file);
  } else {
    saving->cancelled = true;
    webkit_download_cancel(download);
  }
  g_object_unref(download);
  gtk_widget_destroy(GTK_WIDGET(chooser));
}

void forget_asking(gpointer data, GClosure*) {
  auto* asking = static_cast<Asking*>(data);
  if (!asking->answered) {
    saving_of(asking->download)->cancelled = true;
    webkit_download_cancel(asking->download);
    g_object_unref(asking->download);
  }
  delete asking;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto core = static_cast<std::weak_ptr<AppCore>*>(data)->lock();
  if (!core) return FALSE;
  auto native = window_of_view(native_of(*core), webkit_download_get_web_view(download));
  if (!native || !native->window || !native->downloads.texts) return FALSE;

  g_object_set_data_full(G_OBJECT(download), "vesmire-saving", new Saving{native, {}, {}, false, std::nullopt},
                         [](gpointer saving) { delete static_cast<Saving*>(saving); });
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);

  SaveChooserTexts texts = native->downloads.texts();
  GtkWidget* chooser = gtk_file_chooser_dialog_new(texts.title.c_str(), GTK_WINDOW(native->window),
                                                   GTK_FILE_CHOOSER_ACTION_SAVE, texts.cancel_label.c_str(),
                                                   GTK_RESPONSE_CANCEL, texts.accept_label.c_str(),
                                                   GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);  // and the download is cancelled
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), downloads_folder().c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested ? suggested : "");
  g_signal_connect_data(chooser, "response", G_CALLBACK(on_chooser_response),
                        new Asking{WEBKIT_DOWNLOAD(g_object_ref(download))}, forget_asking, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(chooser));
  // The download waits until the destination is set or it is cancelled.
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

void handle_downloads(const std::shared_ptr<AppCore>& core) {
  // Lives as long as the process, like the web context.
  g_signal_connect(native_of(*core).web_context, "download-started", G_CALLBACK(on_download_started),
                   new std::weak_ptr<AppCore>(core));
}

}  // namespace vesmire::platform
