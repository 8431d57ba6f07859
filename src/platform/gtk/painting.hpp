#pragma once
// How a webview turns its pages into pixels on this machine.
#include <filesystem>

typedef struct _WebKitWebView WebKitWebView;

namespace vesmire::platform {

// Whether `dri` (the kernel's folder of graphics devices) holds a render node,
// the device a GPU draws through; a missing folder holds none.
bool has_render_node(const std::filesystem::path& dri);

// Sets how `view` paints: composited on the GPU where there is one, else
// painted plainly, region by region.
void choose_painting(WebKitWebView* view);

}  // namespace vesmire::platform
