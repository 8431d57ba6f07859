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

GtkWidget* present_message(GtkWindow* parent, MessageDialog dialog, Done done) {
  const bool question = dialog.accept_label && dialog.decline_label;
  const bool labelled_notice = !question && dialog.accept_label;
  GtkWidget* widget =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                             question || labelled_notice ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", dialog.text.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  // A window that closes takes its dialogs along, which then answer no.
  if (parent) gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  if (question) {
    // The accepting button sits last, where GTK puts the affirmative one.
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.decline_label->c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.accept_label->c_str(), GTK_RESPONSE_ACCEPT);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
  } else if (labelled_notice) {
    // A notice's one button only closes it: its answer is no acceptance.
    gtk_dialog_add_button(GTK_DIALOG(widget), dialog.accept_label->c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
  }
  g_signal_connect_data(widget, "response", G_CALLBACK(on_response), new Done(std::move(done)), delete_done,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(widget));
  return widget;
}

void AppNative::show_message(MessageDialog dialog, Done done) {
  if (std::find(plugins.begin(), plugins.end(), Plugin::Dialogs) == plugins.end()) return done(false);
  present_message(nullptr, std::move(dialog), std::move(done));
}

Status AppNative::restart(const std::string& program) { return replace_process(program); }

}  // namespace vesmire::platform
