// Prints how fast resolve_asset answers: lookups per second and time per lookup
// for a small page, a 1 MB script module and a missing path, and how its
// decompression throughput compares with the raw brotli decoder on the same bytes.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/resolve_asset.hpp"

// Builds a synthetic page and script module, compresses them with brotli into in-memory file
// tables, then times resolve_asset on those tables and on the built-in one. A single timing loop
// serves both sides of the comparison: lookups wraps resolve_asset, raw_decoder wraps
// BrotliDecoderDecompress, and each call reports the bytes it produced. row prints one
// measurement, while ratio takes both for the same entry and divides their throughputs.
const vesmire::FileTable& web_file_table();

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 0.5;  // per measurement

std::vector<std::uint8_t> compress(const std::string& plain) {
  // size goes in as the buffer's capacity and comes back as the number of bytes written, which is
  // why the buffer is trimmed to it afterwards.
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Deterministic text in the shape of the tools' data modules.
std::string script_module(std::size_t size) {
  static const char* words[] = {"甲子", "乙丑", "丙寅", "丁卯", "戊辰", "己巳", "庚午", "辛未", "壬申", "癸酉",
                                "正官", "七杀", "正印", "偏印", "比肩", "劫财", "食神", "伤官", "正财", "偏财"};
  std::string s = "// generated for the benchmark\n";
  // The fixed seed makes the text, and so its compressed size, the same on each run.
  std::uint32_t x = 12345;
  for (int n = 0; s.size() < size; ++n) {
    s += "export const TABLE_" + std::to_string(n) + " = Object.freeze([";
    for (int i = 0; i < 12; ++i) {
      // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The low bits of
      // such a sequence repeat quickly, so the picks below shift them away first.
      x = x * 1664525u + 1013904223u;
      s += '"';
      // The modulus must match the number of entries in words.
      s += words[(x >> 16) % 20];
      s += "\", ";
      s += std::to_string((x >> 8) % 360);
      s += ", ";
    }
    s += "]);\n";
  }
  // The loop ends on a whole line at or past size, so the surplus is cut to give exactly the
  // length asked for.
  s.resize(size);
  return s;
}

std::string small_page() {
  std::string s = "<!doctype html>\n<html lang=\"zh-Hans\">\n<head><meta charset=\"utf-8\"><title>八字</title>\n"
                  "<link rel=\"stylesheet\" href=\"shared/chrome.css\"></head>\n<body>\n";
  // size() counts UTF-8 bytes, not characters. The section that reaches 6000 is kept whole and the
  // closing tags follow, so the page ends up slightly larger.
  for (int i = 0; s.size() < 6000; ++i) {
    s += "<section class=\"panel\"><h2>第" + std::to_string(i) + "节</h2><p>日主与十神的关系，依五行生克而定。</p></section>\n";
  }
  return s + "</body>\n</html>\n";
}

struct Measured {
  double per_second;
  double micros;
  double bytes_per_second;
};

template <class F>
Measured measure(F&& once) {
  std::size_t n = 0, bytes = 0;
  const auto start = Clock::now();
  std::chrono::duration<double> spent{};
  while (spent.count() < kSeconds) {
    // Reading the clock once per 16 calls keeps its cost out of short lookups. A slow batch may
    // overrun kSeconds, but the rates divide by the time really spent: 320 calls in 0.5 s give 640
    // per second and 1562.5 us each.
    for (int i = 0; i < 16; ++i, ++n) bytes += once();
    spent = Clock::now() - start;
  }
  return {n / spent.count(), spent.count() * 1e6 / n, bytes / spent.count()};
}

Measured lookups(const vesmire::FileTable& table, const std::string& path) {
  return measure([&] {
    const auto result = vesmire::resolve_asset(table, path);
    const auto* asset = std::get_if<vesmire::Asset>(&result);
    // A result that holds no asset counts as zero bytes, so such a lookup still adds to lookups
    // per second but not to MB/s.
    return asset ? asset->bytes.size() : std::size_t{0};
  });
}

Measured raw_decoder(const vesmire::FileEntry& entry) {
  // Allocated once, outside the timed loop, so the raw figure covers decoding alone.
  std::vector<std::uint8_t> out(entry.plain_size);
  return measure([&] {
    // Reset for each call, because the decoder reads it as the room available and overwrites it
    // with the decoded length.
    std::size_t size = out.size();
    BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &size, out.data());
    return size;
  });
}

void row(const char* what, const vesmire::FileTable& table, const std::string& path) {
  const Measured m = lookups(table, path);
  std::printf("  %-34s %12.0f lookups/s %10.2f us/lookup %9.1f MB/s\n", what, m.per_second, m.micros,
              m.bytes_per_second / 1e6);
}

// path is what resolve_asset is asked for and key is the name stored in the table, as with "bazi"
// and "/bazi.html". A table without the key prints no line.
void ratio(const char* what, const vesmire::FileTable& table, const std::string& path, const std::string& key) {
  const vesmire::FileEntry* entry = table.find(key);
  if (!entry) return;
  const Measured ours = lookups(table, path);
  const Measured raw = raw_decoder(*entry);
  std::printf("  %-34s %9.1f MB/s vs raw %9.1f MB/s  ratio %.3f\n", what, ours.bytes_per_second / 1e6,
              raw.bytes_per_second / 1e6, ours.bytes_per_second / raw.bytes_per_second);
}

}  // namespace

int main() {
  const std::string page = small_page();
  const std::string module = script_module(1 << 20);
  const auto page_z = compress(page);
  const auto module_z = compress(module);
  const vesmire::FileEntry entries[] = {
      {"/bazi.html", page_z, page.size()},
      {"/index.html", page_z, page.size()},
      {"/shared/data.js", module_z, module.size()},
  };
  const vesmire::FileTable table{entries};
  // Holds just the first entry, /bazi.html, so a missing path finds no /index.html here.
  const vesmire::FileTable no_portal{std::span(entries, 1)};

  std::printf("bench table: page %zu bytes (%zu compressed), module %zu bytes (%zu compressed), quality %d\n",
              page.size(), page_z.size(), module.size(), module_z.size(), BROTLI_MAX_QUALITY);
  std::printf("lookups\n");
  row("small page (bazi)", table, "bazi");
  row("1 MB module (shared/data.js)", table, "shared/data.js");
  row("missing path, portal fallback", table, "no/such/page");
  row("missing path, no portal", no_portal, "no/such/page");
  std::printf("resolve_asset against BrotliDecoderDecompress, same bytes\n");
  ratio("small page", table, "bazi", "/bazi.html");
  ratio("1 MB module", table, "shared/data.js", "/shared/data.js");

  const vesmire::FileTable& web = web_file_table();
  std::printf("built-in web table: %zu entries\n", web.entries.size());
  if (web.find("/index.html")) row("portal (index.html)", web, "");
  ratio("largest entry", web, "shared/vendor/opencc/full.js", "/shared/vendor/opencc/full.js");
  return 0;
}
