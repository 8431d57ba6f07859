#pragma once
// Test support for the probes that take pictures of GTK widgets.
#include <gtk/gtk.h>

#include <chrono>

namespace vesmire::platform {

// Iterates the UI loop until GTK has drawn the widget's window anew: laid
// out and painted, so that a picture taken then shows it whole. False on
// timeout.
bool drawn_anew(GtkWidget* widget, std::chrono::milliseconds timeout);

}  // namespace vesmire::platform
