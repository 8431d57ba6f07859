/*
 * Checks which type mime_type_of picks for a path and the bytes of its file. Two tables of cases
 * run through one parameterised test: the first holds the bytes to plain text so that the ending
 * decides, the second varies the bytes so that signatures compete with endings. Together they fix
 * the order of the rules: an ".svg" ending wins over the bytes, a recognised signature wins over
 * other endings, and text/html is what remains. The small builders make container headers that
 * differ only in the field that names the format.
 */
#include "assets/mime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vesmire {
namespace {

// Hands over pointer and length, so zero bytes inside the string count as content. The byte view
// borrows from the argument and holds only for this call.
std::string type(std::string_view path, std::string_view bytes) {
  return mime_type_of(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Builds the opening box of an MP4-like file. Its size field says 0x18, or 24: 8 bytes of header,
// a brand of 4 and 12 zeros. The length 8 is given because the literal starts with a zero byte and
// would otherwise read as empty. The literal is split after \x18 because "f" is a hex digit and
// would join the escape.
std::string ftyp(std::string_view brand) {
  return std::string("\0\0\0\x18" "ftyp", 8) + std::string(brand) + std::string(12, '\0');
}

// The form name lands at byte 8, after the tag and the size. The first eight bytes are the same
// for WebP, WAV and AVI, so that name alone tells them apart.
std::string riff(std::string_view form) { return std::string("RIFF\x24\0\0\0", 8) + std::string(form) + "data"; }

// Bytes given as a bare literal end at its first zero byte: the PNG header below arrives as eight
// bytes. Where a zero has to reach the check, as in the icon header that begins with two, the case
// builds a std::string with an explicit length.
struct Case {
  std::string path;
  std::string bytes;
  std::string mime;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of Case. It leaves out
// the bytes, which are often unprintable.
void PrintTo(const Case& c, std::ostream* os) { *os << "\"" << c.path << "\" -> " << c.mime; }

class MimeType : public ::testing::TestWithParam<Case> {};

// Runs once for each case of both tables; the prefix ByEnding or BySignature in the test name
// tells which table failed.
TEST_P(MimeType, Decides) {
  const Case& c = GetParam();
  EXPECT_EQ(type(c.path, c.bytes), c.mime);
}

// Bytes that no signature claims, so the ending decides.
const std::string kPlain = "plain words";

// The bytes stay neutral, so "sitemap.xml" is a page here, while the same path with an XML
// declaration is text/xml in the next table. "A.JS" shows that case is not folded, and "a." that
// an empty ending counts as none.
INSTANTIATE_TEST_SUITE_P(
    ByEnding, MimeType,
    ::testing::Values(
        Case{"a.css", kPlain, "text/css"}, Case{"a.less", kPlain, "text/css"},
        Case{"a.sass", kPlain, "text/css"}, Case{"a.styl", kPlain, "text/css"},
        Case{"a.csv", kPlain, "text/csv"}, Case{"a.html", kPlain, "text/html"},
        Case{"a.ico", kPlain, "image/vnd.microsoft.icon"}, Case{"a.js", kPlain, "text/javascript"},
        Case{"a.mjs", kPlain, "text/javascript"}, Case{"a.json", kPlain, "application/json"},
        Case{"a.jsonld", kPlain, "application/ld+json"}, Case{"a.mp4", kPlain, "video/mp4"},
        Case{"a.bin", kPlain, "application/octet-stream"}, Case{"a.rtf", kPlain, "application/rtf"},
        Case{"a.svg", kPlain, "image/svg+xml"}, Case{"a.txt", kPlain, "text/plain"},
        // Everything else, and no ending at all, is a page.
        Case{"sitemap.xml", kPlain, "text/html"}, Case{"manifest.webmanifest", kPlain, "text/html"},
        Case{"notes.md", kPlain, "text/html"}, Case{"LICENSE", kPlain, "text/html"},
        Case{"=", "", "text/html"}, Case{"", "", "text/html"},
        // The last "." counts, even inside a folder name; endings are exact.
        Case{"v1.2/readme", kPlain, "text/html"}, Case{"x.tar.js", kPlain, "text/javascript"},
        Case{"A.JS", kPlain, "text/html"}, Case{"a.", kPlain, "text/html"}));

// Most binary cases use the path "a", which has no ending, so a missed signature would show up as
// text/html. Where an ending is present it disagrees with the bytes: a PNG header gives image/png
// under "a.js" but image/svg+xml under "a.svg". The look-alikes stop just short of a match:
// "<pre>" starts like "<p>", and the last case has the first four bytes of the icon header but an
// image count of 0 instead of 1. Literals are split where the next character, such as the "7"
// after \xFD, would extend a hex escape.
INSTANTIATE_TEST_SUITE_P(
    BySignature, MimeType,
    ::testing::Values(
        Case{"a.js", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", "image/png"},
        Case{"a", "\xFF\xD8\xFF\xE0\0\x10JFIF", "image/jpeg"},
        Case{"a", "GIF89a\x01\0\x01\0", "image/gif"}, Case{"a", "GIF87a\x01\0\x01\0", "image/gif"},
        Case{"a", riff("WEBP"), "image/webp"}, Case{"a", riff("WAVE"), "audio/x-wav"},
        Case{"a", riff("AVI "), "video/x-msvideo"},
        Case{"a.txt", std::string("\0\0\x01\0\x01\0\x10\x10", 8), "image/vnd.microsoft.icon"},
        Case{"a", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), "image/bmp"},
        Case{"a", std::string("II*\0\x08\0\0\0", 8), "image/tiff"},
        Case{"a", std::string("MM\0*\0\0\0\x08", 8), "image/tiff"},
        Case{"a", ftyp("avif"), "image/avif"}, Case{"a", ftyp("heic"), "image/heic"},
        Case{"a", ftyp("isom"), "video/mp4"}, Case{"a", ftyp("M4A "), "audio/mp4"},
        Case{"a", ftyp("qt  "), "video/quicktime"},
        Case{"a", "%PDF-1.7\n", "application/pdf"},
        Case{"a", "PK\x03\x04\x14\0\0\0", "application/zip"},
        Case{"a", "PK\x03\x04\x14\x01\x02\x03[Content_Types].xml word/document.xml",
             "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        Case{"a", "\x1F\x8B\x08\0\0\0\0\0", "application/gzip"},
        Case{"a", "7z\xBC\xAF\x27\x1C\0\x04", "application/x-7z-compressed"},
        Case{"a", std::string("Rar!\x1A\x07\x01\0", 8), "application/vnd.rar"},
        Case{"a", "BZh91AY&SY", "application/x-bzip2"},
        Case{"a", std::string("\xFD" "7zXZ\0\0", 7), "application/x-xz"},
        Case{"a", "wOFF\0\x01\0\0", "font/woff"}, Case{"a", "wOF2\0\x01\0\0", "font/woff2"},
        Case{"a", std::string("\0\x01\0\0\0\x10\0\x80", 8), "font/ttf"},
        Case{"a", std::string("OTTO\0\x0A\0\x80", 8), "font/otf"},
        Case{"a", std::string("\0asm\x01\0\0\0", 8), "application/wasm"},
        Case{"a", "\x7F" "ELF\x02\x01\x01", "application/x-executable"},
        Case{"a", "ID3\x04\0\0\0\0\0\0", "audio/mpeg"}, Case{"a", "\xFF\xFB\x90\x64", "audio/mpeg"},
        Case{"a", std::string("OggS\0\x02", 6), "audio/ogg"}, Case{"a", "fLaC\0\0\0\x22", "audio/x-flac"},
        Case{"a", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm", "video/webm"},
        Case{"a", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x88matroska", "video/x-matroska"},
        Case{"a", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "application/x-ole-storage"},
        Case{"a", "#!AMR\n", "audio/amr"},
        // Text kinds: they win over every ending but ".svg".
        Case{"sitemap.xml", "<?xml version=\"1.0\"?><urlset/>", "text/xml"},
        Case{"a.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
        Case{"a.svg", "\x89PNG\r\n\x1A\n", "image/svg+xml"},
        Case{"a.js", "<!doctype html><title>x</title>", "text/html"},
        Case{"a.css", "<!DOCTYPE HTML>", "text/html"}, Case{"a.png", "<html lang=\"zh\">", "text/html"},
        Case{"a.txt", "<p>para</p>", "text/html"}, Case{"a.txt", "<!-- note -->", "text/html"},
        Case{"run.txt", "#!/bin/sh\necho hi\n", "text/x-shellscript"},
        // A byte-order mark only says "text": the ending still decides.
        Case{"a.css", "\xEF\xBB\xBF:root{}", "text/css"}, Case{"a.json", "\xEF\xBB\xBF{}", "application/json"},
        // Short or look-alike starts are not signatures.
        Case{"a.txt", "<pre>x</pre>", "text/plain"}, Case{"a.txt", "<htmlish>", "text/plain"},
        Case{"a.txt", "BMW drivers and their cars", "text/plain"}, Case{"a.txt", "MZ is a prefix", "text/plain"},
        Case{"a.txt", "\x89PN", "text/plain"}, Case{"a.json", "true", "application/json"},
        Case{"a.txt", std::string("\0\0\x01\0\0\0", 6), "text/plain"}));

}  // namespace
}  // namespace vesmire
