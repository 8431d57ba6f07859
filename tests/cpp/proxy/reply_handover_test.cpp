// A forwarded reply reaches the webview without its body being copied on the
// UI thread: the GLib bytes handed to WebKit are the very buffer the worker
// filled, released with the bytes.
#include <gtest/gtest.h>

#include "platform/gtk/native.hpp"

TEST(ReplyHandover, TheBodyBufferItselfBecomesTheBytes) {
  for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(8) << 20}) {
    std::vector<std::uint8_t> body(size, 'b');
    const std::uint8_t* where = body.data();
    GBytes* bytes = vesmire::platform::bytes_taking(std::move(body));
    gsize held = 0;
    const void* data = g_bytes_get_data(bytes, &held);
    EXPECT_EQ(held, size);
    if (size) EXPECT_EQ(data, where) << size;
    g_bytes_unref(bytes);
  }
}
