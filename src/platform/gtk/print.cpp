/*
 * Shows a GTK print dialog for a page's print operation and, once it is accepted, hands the chosen
 * settings and page setup to the operation and starts it. The call returns as soon as the dialog
 * is up; a heap record carries the operation and the callback until the dialog answers or is
 * destroyed. Either end reaches the callback, which is emptied on first use so that it runs once.
 */
#include <gtk/gtkunixprint.h>

#include "platform/gtk/native.hpp"

namespace vesmire::platform {

namespace {

struct Printing {
  // An owned reference, dropped in delete_printing.
  WebKitPrintOperation* operation;
  std::function<void(DialogAnswer)> done;
  // Belongs to the dialog, so it is readable only until that is destroyed; null without a stop
  // offer.
  GtkWidget* stop = nullptr;
};

void on_print_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* printing = static_cast<Printing*>(data);
  if (printing->done) {
    // Taken out first, so that neither a second response nor delete_printing calls it again.
    auto once = std::move(printing->done);
    printing->done = nullptr;
    // Closing the dialog, or any response but OK, counts as declined and prints nothing.
    const bool accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
      GtkPrintUnixDialog* chosen = GTK_PRINT_UNIX_DIALOG(dialog);
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chosen);
      if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chosen))
        gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
      webkit_print_operation_set_print_settings(printing->operation, settings);
      // The settings came as a new reference; the page setup below is borrowed and stays
      // unreleased.
      g_object_unref(settings);
      webkit_print_operation_set_page_setup(printing->operation, gtk_print_unix_dialog_get_page_setup(chosen));
      webkit_print_operation_print(printing->operation);
    }
    DialogAnswer answer;
    answer.accepted = accepted;
    // Read while the check box still exists: destroying the dialog takes it along.
    answer.stop = printing->stop && stop_ticked(printing->stop);
    once(std::move(answer));
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void delete_printing(gpointer data, GClosure*) {
  auto* printing = static_cast<Printing*>(data);
  if (printing->done) printing->done({});  // destroyed without an answer
  g_object_unref(printing->operation);
  delete printing;
}

}  // namespace

void present_print(GtkWindow* parent, WebKitPrintOperation* operation, const MessageDialog& texts,
                   std::function<void(DialogAnswer)> done) {
  GtkWidget* widget = gtk_print_unix_dialog_new(texts.title.c_str(), parent);
  GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(widget);
  // What the webview does itself when it lays out the pages.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                   GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                   GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                   GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  // Puts paper size and orientation into this dialog, whose page setup is read back on acceptance.
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation))
    gtk_print_unix_dialog_set_settings(dialog, settings);
  if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
    gtk_print_unix_dialog_set_page_setup(dialog, setup);
  // Modal over the window; closing the window still works (see let_windows_close)
  // and takes the dialog along.
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  auto relabel = [dialog](gint response, const std::optional<std::string>& label) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    // Without a label of ours the button keeps GTK's own text.
    if (button && GTK_IS_BUTTON(button) && label) gtk_button_set_label(GTK_BUTTON(button), label->c_str());
  };
  relabel(GTK_RESPONSE_OK, texts.accept_label);
  relabel(GTK_RESPONSE_CANCEL, texts.decline_label);
  // The dialog outlasts this call, so the operation needs a reference of its own.
  auto* printing = new Printing{WEBKIT_PRINT_OPERATION(g_object_ref(operation)), std::move(done)};
  if (texts.stop_offer) {
    printing->stop = stop_offer_box(*texts.stop_offer);
    gtk_widget_set_margin_start(printing->stop, 12);
    gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(widget))), printing->stop, FALSE, FALSE, 0);
  }
  // The record's life is tied to the connection: delete_printing frees it when the dialog goes,
  // answered or not.
  g_signal_connect_data(widget, "response", G_CALLBACK(on_print_response), printing, delete_printing,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(widget));
}

}  // namespace vesmire::platform
