// file_table_gen <web dir> <out dir> <accessor>
//
// Compresses every file below <web dir> with brotli into <out dir>/<accessor>.bin
// and writes <out dir>/<accessor>.cpp, which pulls the blob in with `.incbin` and
// defines `const vesmire::FileTable& <accessor>()`. Keys are "/" + the path as
// spelled on disk; the two empty entries "/" and "/=" are added. Entries are
// sorted by key in byte order so the table can be searched by bisection.
//
// Outputs are rewritten only when their content changes, and the first line of
// the .cpp records a fingerprint of the inputs so an unchanged folder costs one
// read instead of a full recompression. <out dir>/<accessor>.cache maps each
// file's content fingerprint to its bytes in the last blob, so a change to one
// file recompresses that file alone.

#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kQuality = BROTLI_MAX_QUALITY;
constexpr int kWindowBits = BROTLI_DEFAULT_WINDOW;
constexpr std::string_view kFormat = "file-table-3";

struct Entry {
  std::string key;
  std::string plain;
  std::string compressed;
  bool reused = false;
  std::string content;  // content key, for the cache
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> read_if_exists(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return read_file(path);
}

void write_if_changed(const fs::path& path, std::string_view content) {
  if (auto old = read_if_exists(path); old && *old == content) return;
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

bool lies_inside(const fs::path& root, const fs::path& target) {
  auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  return r == root.end();
}

// Walks `dir`, following symbolic links only while they stay inside `root`.
// `chain` holds the real paths of the folders being walked, so a link back to
// one of them cannot loop.
void walk(const fs::path& root, const fs::path& dir, const std::string& prefix,
          std::vector<fs::path>& chain, std::vector<Entry>& out,
          std::vector<fs::path>& sources) {
  for (const auto& item : fs::directory_iterator(dir)) {
    const std::string name = item.path().filename().string();
    const std::string key = prefix + "/" + name;
    fs::path real = item.path();
    if (item.is_symlink()) {
      std::error_code ec;
      real = fs::canonical(item.path(), ec);
      if (ec || !lies_inside(root, real)) continue;
    }
    std::error_code ec;
    const auto status = fs::status(real, ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      const fs::path canon = fs::canonical(real);
      if (std::find(chain.begin(), chain.end(), canon) != chain.end()) continue;
      chain.push_back(canon);
      walk(root, real, key, chain, out, sources);
      chain.pop_back();
    } else if (fs::is_regular_file(status)) {
      out.push_back(Entry{key, {}, {}});
      sources.push_back(real);
    }
  }
}

std::string compress(const std::string& plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(kQuality, kWindowBits, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli failed");
  }
  out.resize(size);
  return out;
}

void compress_all(std::vector<Entry>& entries) {
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Largest first, so one big file does not finish last on its own.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return entries[a].plain.size() > entries[b].plain.size();
  });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      for (std::size_t i; (i = next++) < order.size();) {
        Entry& e = entries[order[i]];
        if (!e.reused) e.compressed = compress(e.plain);
      }
    } catch (...) {
      failed = true;
    }
  };
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (failed) throw std::runtime_error("compression failed");
}

// FNV-1a, 64 bits: enough to notice that an input changed.
struct Fingerprint {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 0x100000001b3ull;
    }
    add_size(s.size());
  }
  void add_size(std::uint64_t n) {
    for (int i = 0; i < 8; ++i) {
      h ^= (n >> (8 * i)) & 0xff;
      h *= 0x100000001b3ull;
    }
  }
  std::string hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
};

std::string content_key(const std::string& plain) {
  Fingerprint fp;
  fp.add(kFormat);
  fp.add_size(kQuality);
  fp.add_size(kWindowBits);
  fp.add_size(BrotliEncoderVersion());
  fp.add(plain);
  return fp.hex() + ":" + std::to_string(plain.size());
}

// The last run's compressed files, by content key: "<key> <offset> <size>" a
// line. Anything odd (a missing or shorter blob, a bad line) just means the
// file is compressed again.
void reuse_cached(const fs::path& cache_path, const fs::path& bin_path, std::vector<Entry>& entries) {
  const auto cache = read_if_exists(cache_path);
  const auto blob = read_if_exists(bin_path);
  if (!cache || !blob) return;
  std::istringstream lines(*cache);
  std::string key;
  std::size_t offset = 0;
  std::size_t size = 0;
  std::vector<std::pair<std::string, std::string_view>> known;
  while (lines >> key >> offset >> size) {
    if (offset > blob->size() || size > blob->size() - offset) return;
    known.emplace_back(key, std::string_view(*blob).substr(offset, size));
  }
  std::sort(known.begin(), known.end());
  for (auto& e : entries) {
    const std::string& k = e.content;
    auto it = std::lower_bound(known.begin(), known.end(), k,
                               [](const auto& a, const std::string& b) { return a.first < b; });
    if (it != known.end() && it->first == k) {
      e.compressed = std::string(it->second);
      e.reused = true;
    }
  }
}

std::string cache_text(const std::vector<Entry>& entries) {
  std::string out;
  std::size_t offset = 0;
  for (const auto& e : entries) {
    out += e.content + " " + std::to_string(offset) + " " + std::to_string(e.compressed.size()) + "\n";
    offset += e.compressed.size();
  }
  return out;
}

// Every byte outside printable ASCII, and the quote, backslash and question mark,
// as a three-digit octal escape: never ambiguous with the byte that follows.
std::string c_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

bool is_identifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string source_text(const std::string& fingerprint, const fs::path& web_dir,
                        const fs::path& bin_path, const std::string& accessor,
                        const std::vector<Entry>& entries, std::size_t blob_size) {
  const std::string sym = "vesmire_blob_" + accessor;
  std::ostringstream s;
  s << "// fingerprint " << fingerprint << "\n"
    << "// Generated by file_table_gen from " << web_dir.generic_string() << "; do not edit.\n"
    << "#include <cstdint>\n#include <string_view>\n\n#include \"assets/file_table.hpp\"\n\n"
    << "__asm__(\n"
    << "    \".pushsection .rodata." << sym << ",\\\"a\\\",@progbits\\n\"\n"
    << "    \".balign 16\\n\"\n"
    << "    \".globl " << sym << "\\n\"\n"
    << "    \".hidden " << sym << "\\n\"\n"
    << "    \".type " << sym << ", @object\\n\"\n"
    << "    \"" << sym << ":\\n\"\n"
    << "    \".incbin \\\"\" " << c_string(bin_path.string()) << " \"\\\"\\n\"\n"
    << "    \".size " << sym << ", . - " << sym << "\\n\"\n"
    << "    \".popsection\\n\");\n\n"
    << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t " << sym << "["
    << std::max<std::size_t>(blob_size, 1) << "];\n\n"
    << "namespace {\nusing namespace std::string_view_literals;\n"
    << "constexpr vesmire::FileEntry kEntries[] = {\n";
  std::size_t offset = 0;
  for (const auto& e : entries) {
    s << "    {" << c_string(e.key) << "sv, {" << sym << " + " << offset << ", "
      << e.compressed.size() << "}, " << e.plain.size() << "},\n";
    offset += e.compressed.size();
  }
  s << "};\n"
    << "constexpr vesmire::FileTable kTable{kEntries};\n"
    << "}  // namespace\n\n"
    << "const vesmire::FileTable& " << accessor << "();\n"
    << "const vesmire::FileTable& " << accessor << "() { return kTable; }\n";
  return s.str();
}

int run(const fs::path& web_arg, const fs::path& out_dir, const std::string& accessor) {
  if (!is_identifier(accessor)) throw std::runtime_error("accessor must be an identifier");
  const fs::path web_dir = fs::canonical(web_arg);
  fs::create_directories(out_dir);
  const fs::path cpp_path = fs::absolute(out_dir / (accessor + ".cpp"));
  const fs::path bin_path = fs::absolute(out_dir / (accessor + ".bin"));
  const fs::path cache_path = fs::absolute(out_dir / (accessor + ".cache"));

  std::vector<Entry> entries;
  std::vector<fs::path> sources;
  std::vector<fs::path> chain{web_dir};
  walk(web_dir, web_dir, "", chain, entries, sources);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].plain = read_file(sources[i]);
  // Two empty entries with no file behind them.
  for (std::string key : {"/", "/="}) {
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; })) {
      entries.push_back(Entry{key, {}, {}});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

  Fingerprint fp;
  fp.add(kFormat);
  fp.add_size(kQuality);
  fp.add_size(kWindowBits);
  fp.add_size(BrotliEncoderVersion());
  fp.add(bin_path.string());
  fp.add(accessor);
  for (const auto& e : entries) {
    fp.add(e.key);
    fp.add(e.plain);
  }
  const std::string fingerprint = fp.hex();
  if (auto old = read_if_exists(cpp_path); old && fs::exists(bin_path) &&
                                           old->starts_with("// fingerprint " + fingerprint + "\n")) {
    return 0;
  }

  for (auto& e : entries) e.content = content_key(e.plain);
  reuse_cached(cache_path, bin_path, entries);
  compress_all(entries);
  std::string blob;
  for (const auto& e : entries) blob += e.compressed;
  // The cache goes first: an old cache beside a new blob would hand out wrong bytes.
  fs::remove(cache_path);
  write_if_changed(bin_path, blob);
  write_if_changed(cache_path, cache_text(entries));
  write_if_changed(cpp_path, source_text(fingerprint, web_dir, bin_path, accessor, entries, blob.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: file_table_gen <web dir> <out dir> <accessor>\n";
    return 2;
  }
  try {
    return run(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "file_table_gen: " << e.what() << "\n";
    return 1;
  }
}
