#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/gtk/native.hpp"
#include "platform/replace_process.hpp"

namespace vesmire::platform {

namespace {

using Done = std::function<void(bool)>;

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* done = static_cast<Done*>(data);
  if (*done) {
    Done once = std::move(*done);
    *done = nullptr;
    once(response == GTK_RESPONSE_ACCEPT);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void delete_done(gpointer data, GClosure*) {
  auto* done = static_cast<Done*>(data);
  if (*done) (*done)(false);  // destroyed without an answer
  delete done;
}

}  // namespace

void AppNative::show_message(MessageDialog dialog, Done done) {
  if (std::find(plugins.begin(), plugins.end(), Plugin::Dialogs) == plugins.end()) return done(false);
  const bool question = dialog.accept_label && dialog.decline_label;
  GtkWidget* widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             question ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", dialog.text.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  if (question) {
    // The accepting button sits last, where GTK puts the affirmative one.
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.decline_label->c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.accept_label->c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
  }
  g_signal_connect_data(widget, "response", G_CALLBACK(on_response), new Done(std::move(done)), delete_done,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(widget));
}

Status AppNative::restart(const std::string& program) { return replace_process(program); }

}  // namespace vesmire::platform
