/*
 * Decodes the PNG entries of the embedded icon table into GTK's default icon list; an entry that
 * cannot be unpacked or decoded is skipped without failing the rest.
 */
#include "platform/gtk/program_icon.hpp"

#include <gtk/gtk.h>

#include "assets/decompress.hpp"

const vesmire::FileTable& program_icon_table();

namespace vesmire::platform {

namespace {

GdkPixbuf* pixbuf_of(const std::vector<std::uint8_t>& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its picture; this reference outlives it and passes to the caller.
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    // A loader must be closed before its last reference goes, also after a failed write.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

bool set_program_icon() {
  // Every size the program carries; the window manager picks the one it shows.
  GList* icons = nullptr;
  for (const FileEntry& entry : program_icon_table().entries) {
    if (!entry.key.ends_with(".png")) continue;
    auto png = decompress_entry(entry);
    if (!png) continue;
    if (GdkPixbuf* pixbuf = pixbuf_of(*png)) icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return false;
  gtk_window_set_default_icon_list(icons);
  // GTK holds its own references by now.
  g_list_free_full(icons, g_object_unref);
  return true;
}

}  // namespace vesmire::platform
