// Files the pages offer to save: the user picks the place in GTK's file
// chooser; WebKit writes into a private hidden folder beside it, whose file is
// renamed over the chosen name only once it is whole, so that name holds
// either what it held before or the whole file. The folder's name is short
// and fixed, so any name the chooser takes can be saved; it is locked while
// in use and removed when the download ends or its window closes, and one
// left behind (by a crash) is swept when its folder is next saved to.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

namespace {

// What one download of a window of ours has come to.
struct Saving {
  std::weak_ptr<WindowNative> window;
  std::string chosen;
  std::string folder, temporary;  // the private folder and the file WebKit writes in it
  int lock = -1;                  // the folder, locked while it is in use
  bool cancelled = false;
  std::optional<std::string> error;
  int error_number = 0;
};

constexpr std::string_view PRIVATE_PREFIX = ".vesmire-part-";
constexpr std::size_t PRIVATE_RANDOM = 6;  // mkdtemp's XXXXXX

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

// Empties and removes a private folder through its open descriptor: only
// the files in it go, never anything it might link to.
void remove_private(int dir_fd, int parent_fd, const char* name) {
  if (DIR* dir = ::fdopendir(::dup(dir_fd))) {
    while (dirent* entry = ::readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        ::unlinkat(dir_fd, entry->d_name, 0);
    ::closedir(dir);
  }
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// Removes the folder of a saving that is over, and lets its lock go.
void end_private(Saving& saving) {
  if (saving.lock < 0) return;
  gchar* parent = g_path_get_dirname(saving.folder.c_str());
  gchar* name = g_path_get_basename(saving.folder.c_str());
  int parent_fd = ::open(parent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd >= 0) {
    remove_private(saving.lock, parent_fd, name);
    ::close(parent_fd);
  }
  g_free(parent);
  g_free(name);
  ::close(saving.lock);
  saving.lock = -1;
}

bool is_private_name(std::string_view name) {
  if (name.size() != PRIVATE_PREFIX.size() + PRIVATE_RANDOM || !name.starts_with(PRIVATE_PREFIX)) return false;
  return std::all_of(name.begin() + PRIVATE_PREFIX.size(), name.end(), [](char c) { return g_ascii_isalnum(c); });
}

// Private folders of ours in `dir` that no running program holds: left by
// one that ended without removing them.
void sweep_leftovers(const std::string& dir) {
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  std::vector<std::string> names;
  if (DIR* listing = ::fdopendir(::dup(dir_fd))) {
    while (dirent* entry = ::readdir(listing))
      if (is_private_name(entry->d_name)) names.push_back(entry->d_name);
    ::closedir(listing);
  }
  for (const std::string& name : names) {
    int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      remove_private(fd, dir_fd, name.c_str());
    ::close(fd);
  }
  ::close(dir_fd);
}

// A private, locked folder beside `chosen`, hidden by its leading dot.
bool make_private(Saving& saving) {
  gchar* dir = g_path_get_dirname(saving.chosen.c_str());
  std::string folder = std::string(dir) + "/" + std::string(PRIVATE_PREFIX) + std::string(PRIVATE_RANDOM, 'X');
  g_free(dir);
  if (!::mkdtemp(folder.data())) {
    saving.error_number = errno;
    return false;
  }
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    saving.error_number = errno;
    if (fd >= 0) ::close(fd);
    ::rmdir(folder.c_str());
    return false;
  }
  saving.folder = folder;
  saving.temporary = folder + "/file";
  saving.lock = fd;
  return true;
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
  if (auto native = saving->window.lock()) native->downloads_writing.erase(download);
  if (!saving->cancelled && !saving->error) {
    if (flush(saving->temporary) && ::rename(saving->temporary.c_str(), saving->chosen.c_str()) == 0) {
      end_private(*saving);
      return report(*saving, {DownloadOutcome::Kind::Saved, saving->chosen, {}});
    }
    saving->error_number = errno;
    saving->error = system_error(saving->error_number);
  }
  end_private(*saving);
  if (saving->cancelled) return report(*saving, {DownloadOutcome::Kind::Cancelled, {}, {}});
  report(*saving, {DownloadOutcome::Kind::Failed, {}, *saving->error, saving->error_number});
}

void start_writing(WebKitDownload* download, Saving& saving, const std::string& chosen) {
  saving.chosen = chosen;
  gchar* dir = g_path_get_dirname(chosen.c_str());
  sweep_leftovers(dir);
  g_free(dir);
  if (!make_private(saving)) {
    saving.error = system_error(saving.error_number);
    webkit_download_cancel(download);
    return;
  }
  if (auto native = saving.window.lock()) native->downloads_writing.insert(download);
  gchar* uri = g_filename_to_uri(saving.temporary.c_str(), nullptr, nullptr);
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

  auto* saving = new Saving;
  saving->window = native;
  g_object_set_data_full(G_OBJECT(download), "vesmire-saving", saving,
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

void end_downloads(WindowNative& window) {
  // The program may end with the window: nothing of a file still being
  // written stays behind.
  auto writing = std::move(window.downloads_writing);
  window.downloads_writing.clear();
  for (WebKitDownload* download : writing)
    if (Saving* saving = saving_of(download)) {
      saving->cancelled = true;
      saving->window.reset();
      end_private(*saving);
      webkit_download_cancel(download);
    }
}

void handle_downloads(const std::shared_ptr<AppCore>& core) {
  // Lives as long as the process, like the web context.
  g_signal_connect(native_of(*core).web_context, "download-started", G_CALLBACK(on_download_started),
                   new std::weak_ptr<AppCore>(core));
}

}  // namespace vesmire::platform
