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
  GtkWidget* stop = nullptr;   // the stop offer's check box, if any
  GtkWidget* entry = nullptr;  // a prompt's text field, if any
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* asked = static_cast<Asked*>(data);
  if (asked->done) {
    Done once = std::move(asked->done);
    asked->done = nullptr;
    DialogAnswer answer;
    answer.accepted = response == GTK_RESPONSE_ACCEPT;
    answer.stop = asked->stop && stop_ticked(asked->stop);
    if (asked->entry) answer.text = gtk_entry_get_text(GTK_ENTRY(asked->entry));
    once(std::move(answer));
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void delete_asked(gpointer data, GClosure*) {
  auto* asked = static_cast<Asked*>(data);
  if (asked->done) asked->done({});  // destroyed without an answer
  delete asked;
}

// The address to copy, whole and selectable however long it is: wrapped at
// any character, and scrolled past a few lines, so that the dialog keeps to
// the screen with its button in sight.
GtkWidget* copyable_text(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  // No hyphen drawn where a line breaks: what is read is what is copied.
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), 160);
  gtk_container_add(GTK_CONTAINER(scrolled), label);
  gtk_widget_show_all(scrolled);
  return scrolled;
}

}  // namespace

GtkWidget* stop_offer_box(const std::string& label) {
  GtkWidget* check = gtk_check_button_new_with_label(label.c_str());
  gtk_widget_show(check);
  return check;
}

bool stop_ticked(GtkWidget* offer) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(offer)); }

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
  GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget));
  if (dialog.copyable) gtk_box_pack_start(GTK_BOX(area), copyable_text(*dialog.copyable), FALSE, FALSE, 0);
  auto* asked = new Asked{std::move(done)};
  if (dialog.entry) {
    asked->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(asked->entry), dialog.entry->c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(asked->entry), TRUE);
    gtk_box_pack_start(GTK_BOX(area), asked->entry, FALSE, FALSE, 0);
    gtk_widget_show(asked->entry);
  }
  if (dialog.stop_offer) {
    asked->stop = stop_offer_box(*dialog.stop_offer);
    gtk_box_pack_end(GTK_BOX(area), asked->stop, FALSE, FALSE, 0);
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
