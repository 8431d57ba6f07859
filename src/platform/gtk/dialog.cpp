#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/gtk/native.hpp"
#include "platform/replace_process.hpp"

namespace vesmire::platform {

namespace {

using Done = std::function<void(DialogAnswer)>;

struct Asked {
  Done done;
  GtkWidget* stop = nullptr;  // the stop offer's check box, if any
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  if (asked->done) {
    Done once = std::move(asked->done);
    asked->done = nullptr;
    bool stop = asked->stop && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(asked->stop));
    once({response == GTK_RESPONSE_ACCEPT, stop});
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void delete_asked(gpointer data, GClosure*) {
  auto* asked = static_cast<Asked*>(data);
  if (asked->done) asked->done({false, false});  // destroyed without an answer
  delete asked;
}

}  // namespace

GtkWidget* present_message(GtkWindow* parent, bool modal, MessageDialog dialog, Done done) {
  const bool question = dialog.accept_label && dialog.decline_label;
  const bool labelled_notice = !question && dialog.accept_label;
  GtkWidget* widget = gtk_message_dialog_new(parent, modal ? GTK_DIALOG_MODAL : GtkDialogFlags(0),
                                             question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             question || labelled_notice ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                             dialog.text.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  // A window that closes takes its dialogs along, which then answer no.
  if (parent) gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  if (dialog.copyable) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", dialog.copyable->c_str());
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget));
    GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
    // The second label holds the secondary text.
    if (GList* second = g_list_nth(labels, 1); second && GTK_IS_LABEL(second->data))
      gtk_label_set_selectable(GTK_LABEL(second->data), TRUE);
    g_list_free(labels);
  }
  auto* asked = new Asked{std::move(done)};
  if (dialog.stop_offer) {
    asked->stop = gtk_check_button_new_with_label(dialog.stop_offer->c_str());
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget));
    gtk_box_pack_end(GTK_BOX(area), asked->stop, FALSE, FALSE, 0);
    gtk_widget_show(asked->stop);
  }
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
  g_signal_connect_data(widget, "response", G_CALLBACK(on_response), asked, delete_asked, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(widget));
  return widget;
}

void AppNative::show_message(MessageDialog dialog, std::function<void(bool)> done) {
  if (std::find(plugins.begin(), plugins.end(), Plugin::Dialogs) == plugins.end()) return done(false);
  // Over the program's window, not modal: the window and its page go on
  // working while the dialog waits.
  GtkWindow* parent = nullptr;
  for (const auto& [label, window] : windows)
    if (window->window) {
      parent = GTK_WINDOW(window->window);
      break;
    }
  present_message(parent, false, std::move(dialog), [done = std::move(done)](DialogAnswer answer) { done(answer.accepted); });
}

Status AppNative::restart(const std::string& program) { return replace_process(program); }

}  // namespace vesmire::platform
