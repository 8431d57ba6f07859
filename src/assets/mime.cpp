/*
 * Picks the MIME type of a file from its leading bytes and, failing that, from the ending of its
 * path. mime_type_of walks an ordered table of signature tests through by_signature, where the
 * first match wins, and falls back to by_extension, which answers text/html for endings it does
 * not know. The tests are built on a few bounds-checked helpers, so short or empty input simply
 * fails to match. Nothing here keeps state between calls.
 */
#include "assets/mime.hpp"

#include <algorithm>
#include <array>

namespace vesmire {
namespace {

using Bytes = std::span<const std::uint8_t>;

// True when magic stands at offset. Signatures holding a zero byte must be passed as a string_view
// with an explicit length, because a plain literal converts only up to its first zero and would
// then match too much.
bool at(Bytes b, std::size_t offset, std::string_view magic) {
  // The offset is compared first so that the subtraction cannot wrap, even for an offset read from
  // the file itself. With 10 bytes, offset 8 and "WEBP", 2 bytes remain, fewer than 4, so there is
  // no match.
  if (b.size() < offset || b.size() - offset < magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t x) { return static_cast<std::uint8_t>(m) == x; });
}

// Reads four bytes, lowest first: 28 00 00 00 gives 0x28, or 40. There is no bounds check, so
// callers must first make sure that offset + 4 bytes exist.
std::uint32_t le32(Bytes b, std::size_t offset) {
  // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
  // otherwise reach the sign bit of int.
  return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<std::uint32_t>(b[offset + 3]) << 24;
}

// The needle has to lie wholly within the first limit bytes, or within the whole input when that
// is shorter; one that straddles the limit is not found.
bool contains(Bytes b, std::size_t limit, std::string_view needle) {
  const auto end = b.begin() + static_cast<std::ptrdiff_t>(std::min(limit, b.size()));
  return std::search(b.begin(), end, needle.begin(), needle.end(),
                     [](std::uint8_t x, char n) { return x == static_cast<std::uint8_t>(n); }) != end;
}

// ISO base media files ("ftyp" box): the major brand names the kind.
bool ftyp(Bytes b, std::initializer_list<std::string_view> brands) {
  // Bytes 0 to 3 hold the box size, which varies, so the test starts at 4. Only the major brand at
  // 8 is read, not the compatible brands after it; brands are four characters, padded with spaces
  // as in "qt  ".
  if (!at(b, 4, "ftyp")) return false;
  return std::any_of(brands.begin(), brands.end(), [&](std::string_view brand) { return at(b, 8, brand); });
}

// Bytes 4 to 7 are the chunk size and are skipped; the form at 8 tells WEBP, AVI and WAVE apart.
bool riff(Bytes b, std::string_view form) { return at(b, 0, "RIFF") && at(b, 8, form); }

// "BM" alone is too common a start for text; the DIB header size must fit too.
bool bmp(Bytes b) {
  // The 18 bytes are the 14-byte file header plus the 4-byte size that le32 reads next. In plain
  // text starting with "BM" those four bytes are printable characters, which make a number far
  // above 124.
  if (!at(b, 0, "BM") || b.size() < 18) return false;
  const std::uint32_t dib = le32(b, 14);
  return dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 || dib == 124;
}

// Two zero bytes, then a little-endian type (1 for icons, 2 for cursors) and an image count that
// must not be zero. The count check matters because the other bytes are nearly all zero and would
// match much unrelated data.
bool icon(Bytes b, std::uint8_t type) {
  return b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == type && b[3] == 0 && (b[4] | b[5]) != 0;
}

bool portable_executable(Bytes b) {
  // 0x40 bytes guarantee that the four-byte header offset at 0x3C can be read.
  if (!at(b, 0, "MZ") || b.size() < 0x40) return false;
  const std::uint32_t pe = le32(b, 0x3C);
  // The offset comes from the file and may point anywhere; at() rejects it when the mark would not
  // fit. An offset of 0x80 needs at least 0x84 bytes.
  return at(b, pe, std::string_view("PE\0\0", 4));
}

// Matches a bare MPEG frame header, for files without an ID3 tag. The mask 0xE6 keeps the top
// three sync bits and the two layer bits, and 0xE2 demands Layer III: 0xFB passes, while the AAC
// bytes 0xF1 and 0xF9 give 0xE0 and are left to the audio/aac entry. A high nibble of 0xF in the
// third byte is an invalid bitrate and is refused.
bool mp3_frame(Bytes b) {
  return b.size() >= 3 && b[0] == 0xFF && (b[1] & 0xE6) == 0xE2 && (b[2] & 0xF0) != 0xF0;
}

bool zip(Bytes b) {
  // The three marks are a local file header, the end record that opens an empty archive, and the
  // mark of a spanned archive.
  return at(b, 0, "PK\x03\x04") || at(b, 0, "PK\x05\x06") || at(b, 0, "PK\x07\x08");
}

// Office Open XML packages name their main part near the start of the archive.
bool ooxml(Bytes b, std::string_view folder) {
  // The folder name alone could occur in any ZIP, so one of the package's own part names must be
  // present too. The search works on raw bytes because ZIP stores entry names uncompressed.
  return at(b, 0, "PK\x03\x04") && contains(b, 4096, folder) &&
         (contains(b, 4096, "[Content_Types].xml") || contains(b, 4096, "_rels/.rels"));
}

// Changes ASCII letters only, independent of locale; other bytes pass through unchanged.
char lower(std::uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// An HTML start: a doctype, comment or one of the usual leading tags, followed by
// a space or ">" (case does not matter).
bool html(Bytes b) {
  // Entries must be lowercase, because only the input byte is lowered before the comparison.
  // Matching starts at byte 0, so leading white space prevents a match.
  static constexpr std::array<std::string_view, 17> kStarts{
      "<!doctype html", "<html", "<head", "<body", "<script", "<iframe", "<h1", "<div", "<font",
      "<table", "<a", "<style", "<title", "<b", "<br", "<p", "<!--"};
  for (std::string_view s : kStarts) {
    // An input of exactly the tag's length is skipped as well, since the byte after the tag is
    // read below.
    if (b.size() <= s.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < s.size() && same; ++i) same = lower(b[i]) == s[i];
    if (!same) continue;
    const std::uint8_t next = b[s.size()];
    // The check on the next byte keeps a short tag from matching a longer one: "<br>" fails "<b"
    // because "r" follows, then matches "<br". A comment opening may be followed by any byte.
    if (s == "<!--" || next == ' ' || next == '>' || next == '\t' || next == '\n' || next == '\r') return true;
  }
  return false;
}

struct Signature {
  std::string_view mime;
  // A plain function pointer, so the lambdas in the table must stay without captures.
  bool (*match)(Bytes);
};

// Order matters where one format is a special case of another (AMR before shell
// script, office packages before ZIP, WebM before Matroska).
const Signature kSignatures[] = {
    // Images
    {"image/png", [](Bytes b) { return at(b, 0, "\x89PNG\r\n\x1A\n"); }},
    {"image/jpeg", [](Bytes b) { return at(b, 0, "\xFF\xD8\xFF"); }},
    {"image/gif", [](Bytes b) { return at(b, 0, "GIF87a") || at(b, 0, "GIF89a"); }},
    {"image/webp", [](Bytes b) { return riff(b, "WEBP"); }},
    {"image/x-canon-cr2", [](Bytes b) { return at(b, 0, std::string_view("II*\0", 4)) && at(b, 8, "CR"); }},
    {"image/tiff", [](Bytes b) { return at(b, 0, std::string_view("II*\0", 4)) || at(b, 0, std::string_view("MM\0*", 4)); }},
    {"image/bmp", bmp},
    {"image/vnd.microsoft.icon", [](Bytes b) { return icon(b, 1); }},
    {"image/x-icon", [](Bytes b) { return icon(b, 2); }},  // cursor
    {"image/avif", [](Bytes b) { return ftyp(b, {"avif", "avis"}); }},
    {"image/heic", [](Bytes b) { return ftyp(b, {"heic", "heix", "hevc", "hevx", "heim", "heis"}); }},
    {"image/heif", [](Bytes b) { return ftyp(b, {"mif1", "msf1"}); }},
    {"image/jxl", [](Bytes b) { return at(b, 0, "\xFF\x0A") || at(b, 0, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12)); }},
    {"image/jp2", [](Bytes b) { return at(b, 0, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)); }},
    {"image/vnd.adobe.photoshop", [](Bytes b) { return at(b, 0, "8BPS"); }},
    {"image/vnd.djvu", [](Bytes b) { return at(b, 0, "AT&TFORM") && (at(b, 12, "DJVU") || at(b, 12, "DJVM")); }},
    {"image/x-xcf", [](Bytes b) { return at(b, 0, "gimp xcf "); }},
    {"image/vnd.radiance", [](Bytes b) { return at(b, 0, "#?RADIANCE\n"); }},
    {"image/x-exr", [](Bytes b) { return at(b, 0, "\x76\x2F\x31\x01"); }},
    {"image/vnd.ms-photo", [](Bytes b) { return at(b, 0, "II\xBC"); }},
    // Video
    {"video/webm", [](Bytes b) { return at(b, 0, "\x1A\x45\xDF\xA3") && contains(b, 64, "webm"); }},
    {"video/x-matroska", [](Bytes b) { return at(b, 0, "\x1A\x45\xDF\xA3"); }},
    {"video/quicktime", [](Bytes b) { return ftyp(b, {"qt  "}) || at(b, 4, "moov") || at(b, 4, "mdat"); }},
    {"video/x-m4v", [](Bytes b) { return ftyp(b, {"M4V ", "M4VH", "M4VP"}); }},
    {"audio/mp4", [](Bytes b) { return ftyp(b, {"M4A ", "M4B ", "M4P "}); }},
    {"video/3gpp", [](Bytes b) { return ftyp(b, {"3gp4", "3gp5", "3gp6", "3gs7"}); }},
    {"video/3gpp2", [](Bytes b) { return ftyp(b, {"3g2a", "3g2b", "3g2c"}); }},
    {"video/mp4", [](Bytes b) { return ftyp(b, {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "dash", "MSNV", "F4V ", "mmp4"}); }},
    {"video/x-msvideo", [](Bytes b) { return riff(b, "AVI "); }},
    {"video/x-flv", [](Bytes b) { return at(b, 0, "FLV\x01"); }},
    {"video/mpeg", [](Bytes b) { return at(b, 0, std::string_view("\0\0\x01\xBA", 4)) || at(b, 0, std::string_view("\0\0\x01\xB3", 4)); }},
    {"video/x-ms-asf", [](Bytes b) { return at(b, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"); }},
    // Audio
    {"audio/mpeg", [](Bytes b) { return (at(b, 0, "ID3") && b.size() > 3 && b[3] >= 2 && b[3] <= 4) || mp3_frame(b); }},
    {"audio/opus", [](Bytes b) { return at(b, 0, "OggS") && at(b, 28, "OpusHead"); }},
    {"audio/ogg", [](Bytes b) { return at(b, 0, std::string_view("OggS\0", 5)); }},
    {"audio/x-flac", [](Bytes b) { return at(b, 0, "fLaC"); }},
    {"audio/x-wav", [](Bytes b) { return riff(b, "WAVE"); }},
    {"audio/aiff", [](Bytes b) { return at(b, 0, "FORM") && (at(b, 8, "AIFF") || at(b, 8, "AIFC")); }},
    {"audio/midi", [](Bytes b) { return at(b, 0, std::string_view("MThd\0\0\0\x06", 8)); }},
    {"audio/amr", [](Bytes b) { return at(b, 0, "#!AMR"); }},
    {"audio/aac", [](Bytes b) { return b.size() >= 2 && b[0] == 0xFF && (b[1] == 0xF1 || b[1] == 0xF9); }},
    {"audio/x-musepack", [](Bytes b) { return at(b, 0, "MPCK"); }},
    {"audio/x-m4a", [](Bytes b) { return ftyp(b, {"F4A "}); }},
    // Documents (office packages are ZIP archives and come before it)
    {"application/pdf", [](Bytes b) { return at(b, 0, "%PDF-"); }},
    {"application/postscript", [](Bytes b) { return at(b, 0, "%!PS"); }},
    {"application/rtf", [](Bytes b) { return at(b, 0, "{\\rtf"); }},
    {"application/epub+zip", [](Bytes b) { return at(b, 0, "PK\x03\x04") && at(b, 30, "mimetypeapplication/epub+zip"); }},
    {"application/vnd.oasis.opendocument.text", [](Bytes b) { return at(b, 30, "mimetypeapplication/vnd.oasis.opendocument.text"); }},
    {"application/vnd.oasis.opendocument.spreadsheet", [](Bytes b) { return at(b, 30, "mimetypeapplication/vnd.oasis.opendocument.spreadsheet"); }},
    {"application/vnd.oasis.opendocument.presentation", [](Bytes b) { return at(b, 30, "mimetypeapplication/vnd.oasis.opendocument.presentation"); }},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", [](Bytes b) { return ooxml(b, "word/"); }},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", [](Bytes b) { return ooxml(b, "xl/"); }},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", [](Bytes b) { return ooxml(b, "ppt/"); }},
    {"application/x-ole-storage", [](Bytes b) { return at(b, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }},
    // Archives
    {"application/zip", zip},
    {"application/gzip", [](Bytes b) { return at(b, 0, "\x1F\x8B\x08"); }},
    {"application/x-bzip2", [](Bytes b) { return at(b, 0, "BZh") && b.size() > 3 && b[3] >= '1' && b[3] <= '9'; }},
    {"application/x-xz", [](Bytes b) { return at(b, 0, std::string_view("\xFD" "7zXZ\0", 6)); }},
    {"application/x-7z-compressed", [](Bytes b) { return at(b, 0, "7z\xBC\xAF\x27\x1C"); }},
    {"application/vnd.rar", [](Bytes b) { return at(b, 0, std::string_view("Rar!\x1A\x07\0", 7)) || at(b, 0, std::string_view("Rar!\x1A\x07\x01\0", 8)); }},
    {"application/x-tar", [](Bytes b) { return at(b, 257, "ustar"); }},
    {"application/zstd", [](Bytes b) { return at(b, 0, "\x28\xB5\x2F\xFD"); }},
    {"application/x-lz4", [](Bytes b) { return at(b, 0, "\x04\x22\x4D\x18"); }},
    {"application/x-lzip", [](Bytes b) { return at(b, 0, "LZIP"); }},
    {"application/x-compress", [](Bytes b) { return at(b, 0, "\x1F\x9D") || at(b, 0, "\x1F\xA0"); }},
    {"application/vnd.ms-cab-compressed", [](Bytes b) { return at(b, 0, std::string_view("MSCF\0\0\0\0", 8)); }},
    {"application/x-rpm", [](Bytes b) { return at(b, 0, "\xED\xAB\xEE\xDB"); }},
    {"application/vnd.debian.binary-package", [](Bytes b) { return at(b, 0, "!<arch>\ndebian-binary"); }},
    {"application/x-unix-archive", [](Bytes b) { return at(b, 0, "!<arch>\n"); }},
    {"application/x-iso9660-image", [](Bytes b) { return at(b, 0x8001, "CD001"); }},
    {"application/vnd.sqlite3", [](Bytes b) { return at(b, 0, std::string_view("SQLite format 3\0", 16)); }},
    // Fonts
    {"font/woff", [](Bytes b) { return at(b, 0, "wOFF"); }},
    {"font/woff2", [](Bytes b) { return at(b, 0, "wOF2"); }},
    {"font/ttf", [](Bytes b) { return at(b, 0, std::string_view("\0\x01\0\0\0", 5)); }},
    {"font/otf", [](Bytes b) { return at(b, 0, std::string_view("OTTO\0", 5)); }},
    {"font/collection", [](Bytes b) { return at(b, 0, "ttcf"); }},
    // Programs
    {"application/wasm", [](Bytes b) { return at(b, 0, std::string_view("\0asm", 4)); }},
    {"application/x-executable", [](Bytes b) { return at(b, 0, "\x7F" "ELF"); }},
    {"application/vnd.microsoft.portable-executable", portable_executable},
    {"application/x-mach-binary", [](Bytes b) {
       // 32-bit and 64-bit magic numbers, each in both byte orders.
       return at(b, 0, "\xFE\xED\xFA\xCE") || at(b, 0, "\xFE\xED\xFA\xCF") ||
              at(b, 0, "\xCE\xFA\xED\xFE") || at(b, 0, "\xCF\xFA\xED\xFE");
     }},
    {"application/java-vm", [](Bytes b) { return at(b, 0, "\xCA\xFE\xBA\xBE"); }},
    {"application/vnd.android.dex", [](Bytes b) { return at(b, 0, "dex\n"); }},
    {"application/x-nintendo-nes-rom", [](Bytes b) { return at(b, 0, "NES\x1A"); }},
    {"application/x-google-chrome-extension", [](Bytes b) { return at(b, 0, "Cr24"); }},
    {"application/vnd.tcpdump.pcap", [](Bytes b) { return at(b, 0, "\xD4\xC3\xB2\xA1") || at(b, 0, "\xA1\xB2\xC3\xD4"); }},
    {"application/x-sharedlib", [](Bytes b) { return at(b, 0, "\xCA\xFE\xD0\x0D"); }},
    {"application/dicom", [](Bytes b) { return at(b, 128, "DICM"); }},
    {"application/x-hdf5", [](Bytes b) { return at(b, 0, "\x89HDF\r\n\x1A\n"); }},
    // Text kinds. A byte-order mark says only "text": the path's ending decides.
    {"text/plain", [](Bytes b) { return at(b, 0, "\xEF\xBB\xBF") || at(b, 0, "\xFF\xFE") || at(b, 0, "\xFE\xFF"); }},
    {"text/xml", [](Bytes b) { return at(b, 0, "<?xml"); }},
    {"text/html", html},
    {"text/x-shellscript", [](Bytes b) { return at(b, 0, "#!"); }},
};

// Returns the type of the first matching entry, or an empty view when none matches, as for an
// empty file.
std::string_view by_signature(Bytes bytes) {
  for (const auto& s : kSignatures) {
    if (s.match(bytes)) return s.mime;
  }
  return {};
}

// Looks only at what follows the last dot and compares it case-sensitively: "/app.min.js" gives
// "js", whereas "/APP.JS" falls through to text/html. The returned views point at string literals
// and stay valid.
std::string_view by_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const std::string_view ext = path.substr(dot + 1);
  struct Ext {
    std::string_view ext, mime;
  };
  static constexpr Ext kTable[] = {
      {"css", "text/css"},        {"less", "text/css"},
      {"sass", "text/css"},       {"styl", "text/css"},
      {"csv", "text/csv"},        {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},  {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},       {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"}, {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& e : kTable) {
    if (e.ext == ext) return e.mime;
  }
  return "text/html";
}

}  // namespace

std::string mime_type_of(std::string_view path, std::span<const std::uint8_t> bytes) {
  // SVG is text that often starts with "<?xml" or a comment, which the signatures would report as
  // text/xml or text/html, so its ending decides alone.
  if (!path.ends_with(".svg")) {
    const std::string_view sniffed = by_signature(bytes);
    // Recognised content outranks the ending: JPEG bytes under "/logo.png" give image/jpeg. A
    // text/plain result only means a byte-order mark was seen, so "/app.js" starting with EF BB BF
    // still becomes text/javascript.
    if (!sniffed.empty() && sniffed != "text/plain") return std::string(sniffed);
  }
  return std::string(by_extension(path));
}

}  // namespace vesmire
