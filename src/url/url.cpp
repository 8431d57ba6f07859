/*
 * Reads addresses in two ways. parse_url and resolve_url share parse(), which cleans the text,
 * finds the scheme and either hands the rest to parse_authority_and_rest or builds on the base;
 * finish() then normalises the path and encodes query and fragment. read_address instead refuses
 * doubtful text and cuts the rest at its separators, keeping user information, path, query and
 * fragment as written. Both go through scheme_of and parse_host, so scheme and host come out in
 * the same form. The helpers share no state and report failure through their return values.
 */
#include "url/url.hpp"

#include "url/ascii.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesmire {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_slash(char c) { return c == '/' || c == '\\'; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii::lower(c);
  return out;
}

// Needs a character that passed is_hex; anything else gives a meaningless number, so callers test
// first.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return ascii::lower(c) - 'a' + 10;
}

enum class EncodeSet { Fragment, Query, Path, Userinfo };

// '%' is in none of the sets, so an escape already in the input passes unchanged: "%20" stays
// "%20" and does not become "%2520". Bytes outside printable ASCII are encoded in every set.
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  auto in = [c](std::string_view chars) { return chars.find(char(c)) != std::string_view::npos; };
  switch (set) {
    case EncodeSet::Fragment:
      return in(" \"<>`");
    case EncodeSet::Query:
      return in(" \"#<>'");
    case EncodeSet::Path:
      return in(" \"#<>?^`{}");
    case EncodeSet::Userinfo:
      return in(" \"#<>?^`{}/:;=@[\\]|");
  }
  return false;
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (char ch : text) {
    // Without the cast a byte from 0x80 up could be negative, and c >> 4 would index outside
    // `digits`. UTF-8 text is thus escaped byte by byte.
    auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, set)) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += ch;
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a cut or malformed escape such as "%4" or "%zz" is
    // copied as it stands. Decoding is a single pass: "%2541" gives "%41", not "A".
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Also serves as the test for a web scheme: parse() refuses a scheme that has no value here, and
// read_address asks for "//" and a host only when there is one.
std::optional<unsigned> default_port(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

// One IPv4 part: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && ascii::lower(part[1]) == 'x') {
    radix = 16;
    // A bare "0x" leaves no digits behind and reads as 0.
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char c : part) {
    // 99 is above every radix, so a character that is no hex digit ends the reading. In "08" the 8
    // is refused as well, because the radix is 8 by then.
    int digit = is_hex(c) ? hex_value(c) : 99;
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Clamping just above 32 bits keeps the next multiplication within 64 bits however many digits
    // follow, and the value still fails the range checks in parse_ipv4.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays too large
  }
  return value;
}

// Decides from the last label alone whether a host has to be an IPv4 address; one trailing dot is
// ignored. "example.0x1f" counts, and parse_host then refuses it because parse_ipv4 cannot read
// "example" as a number.
bool ends_in_number(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
    parts.push_back(host.substr(start, dot - start));
  parts.push_back(host.substr(start));
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' && ascii::lower(last[1]) == 'x';
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
    parts.push_back(host.substr(start, dot - start));
  parts.push_back(host.substr(start));
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // With n parts the last one covers 5 - n bytes: the limit is 2^8 for four parts and 2^32 for a
  // single one, which is why the shifted constant is 64 bits wide.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// "[v6]" in its one written form: eight pieces in lower-case hex, the first
// longest run of two or more zero pieces written "::".
std::optional<std::string> parse_ipv6(std::string_view input) {
  if (input.size() < 3 || input.front() != '[' || input.back() != ']') return std::nullopt;
  const std::string inside(input.substr(1, input.size() - 2));
  // A zero byte inside the text would end c_str() early and hide what follows it, so only hex
  // digits, ':' and '.' reach inet_pton.
  if (!std::all_of(inside.begin(), inside.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; }))
    return std::nullopt;
  unsigned char bytes[16];
  if (::inet_pton(AF_INET6, inside.c_str(), bytes) != 1) return std::nullopt;
  unsigned pieces[8];
  // The bytes are in network order, high byte first: 0x20 and 0x01 make the piece 0x2001.
  for (int i = 0; i < 8; ++i) pieces[i] = unsigned(bytes[2 * i]) << 8 | bytes[2 * i + 1];
  // Starting at length 1 and comparing with > means that a lone zero piece is not shortened and
  // that the earlier of two equal runs wins.
  int run_start = -1, run_length = 1;
  for (int i = 0; i < 8;) {
    int end = i;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - i > run_length) run_start = i, run_length = end - i;
    i = end == i ? i + 1 : end;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  for (int i = 0; i < 8; ++i) {
    if (i == run_start) {
      // A piece before the run has already written its own ':', so one more completes the "::"; a
      // run at the start has to write both. Pieces 1,0,0,0,0,0,0,1 give "[1:" then ":" then "1]".
      out += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    std::string piece;
    // The piece.empty() test forces one round, so a zero piece outside the run is written "0";
    // other pieces get no leading zeros.
    for (unsigned value = pieces[i]; piece.empty() || value; value >>= 4) piece.insert(piece.begin(), digits[value & 15]);
    out += piece;
    if (i < 7) out += ':';
  }
  return out + "]";
}

// The order of steps matters. A bracketed address is parsed undecoded; other hosts are
// percent-decoded before the character check, so "a%2Fb" becomes "a/b" and is refused. A '%' left
// over from a broken escape is refused too. The IPv4 test comes last, and a host that ends in a
// number but is no valid address is an error, not a name.
std::variant<std::string, Error> parse_host(std::string_view input) {
  if (input.empty()) return Error{"没有主机名"};
  if (input.front() == '[') {
    auto address = parse_ipv6(input);
    if (!address) return Error{"IPv6 地址写得不对"};
    return *address;
  }
  std::string host = percent_decode(input);
  for (char ch : host) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return Error{"不支持国际化域名"};
    if (c <= 0x20 || c == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(ch) != std::string_view::npos)
      return Error{"主机名里有不能用的字符"};
  }
  host = lowered(host);
  if (ends_in_number(host)) {
    auto address = parse_ipv4(host);
    if (!address) return Error{"IPv4 地址写得不对"};
    return *address;
  }
  return host;
}

bool single_dot(std::string_view segment) { return segment == "." || lowered(segment) == "%2e"; }

// Escaped dots count as dots, in either letter case, so "/a/%2E%2E/b" is normalised to "/b" just
// as "/a/../b" is.
bool double_dot(std::string_view segment) {
  std::string s = lowered(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// Adds the segments of `input` (a path without its leading slash) to `segments`.
void parse_path(std::vector<std::string>& segments, std::string_view input) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < input.size() && !is_slash(input[end])) ++end;
    std::string_view segment = input.substr(start, end - start);
    bool last = end == input.size();
    if (double_dot(segment)) {
      // With nothing left to remove, ".." is ignored, so a path cannot climb above the root.
      if (!segments.empty()) segments.pop_back();
      // A dot segment at the end names a folder; the empty segment keeps its trailing slash.
      // "a/b/.." leaves {"a", ""}, which join_path writes as "/a/".
      if (last) segments.emplace_back();
    } else if (single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      std::string encoded;
      append_encoded(encoded, segment, EncodeSet::Path);
      segments.push_back(std::move(encoded));
    }
    if (last) return;
    start = end + 1;
  }
}

// Undoes join_path: "/a/" gives {"a", ""}. The root gives no segments at all, and the first
// character is skipped as the leading slash.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty() || path == "/") return segments;
  std::size_t start = 1;
  for (std::size_t slash; (slash = path.find('/', start)) != std::string_view::npos; start = slash + 1)
    segments.emplace_back(path.substr(start, slash - start));
  segments.emplace_back(path.substr(start));
  return segments;
}

std::string join_path(const std::vector<std::string>& segments) {
  if (segments.empty()) return "/";
  std::string out;
  for (const auto& s : segments) out.append("/").append(s);
  return out;
}

// Path, query and fragment of `rest`, which starts after the authority or
// with the relative path; `segments` holds what the path starts from.
void finish(Url& url, std::vector<std::string> segments, std::string_view rest, bool path_present) {
  // Whichever of '?' and '#' comes first ends the path, so in "a#b?c" the '?' belongs to the
  // fragment.
  std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  std::string_view path = rest.substr(0, path_end);
  // A reference made only of a query or fragment must bypass parse_path, which would add an empty
  // segment for the empty path and turn a base path "/a" into "/a/".
  if (path_present) {
    if (!path.empty() && is_slash(path.front())) path.remove_prefix(1);
    parse_path(segments, path);
  }
  url.path = join_path(segments);
  rest.remove_prefix(path_end);
  if (!rest.empty() && rest.front() == '?') {
    std::size_t query_end = std::min(rest.find('#'), rest.size());
    std::string query;
    append_encoded(query, rest.substr(1, query_end - 1), EncodeSet::Query);
    // A bare '?' gives a query that is present but empty, so serialize() writes the '?' back.
    url.query = std::move(query);
    rest.remove_prefix(query_end);
  }
  if (!rest.empty() && rest.front() == '#') {
    std::string fragment;
    append_encoded(fragment, rest.substr(1), EncodeSet::Fragment);
    url.fragment = std::move(fragment);
  }
}

// `rest` begins at the authority, its slashes already removed by parse(). User information is cut
// off first, then the port, and what remains is the host; the text after the authority goes to
// finish() without starting segments.
UrlResult parse_authority_and_rest(std::string scheme, std::string_view rest) {
  Url url;
  url.scheme = std::move(scheme);
  // A backslash ends the authority just as a slash does: "a\@b" has the host "a" and the path
  // "/@b", not the host "b".
  std::size_t end = std::min(rest.find_first_of("/\\?#"), rest.size());
  std::string_view authority = rest.substr(0, end);
  rest.remove_prefix(end);
  // The last '@' separates the host; an earlier one belongs to the user information and is
  // escaped, so "u@v@h" has the user name "u%40v".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    std::size_t colon = std::min(userinfo.find(':'), userinfo.size());
    append_encoded(url.username, userinfo.substr(0, colon), EncodeSet::Userinfo);
    if (colon < userinfo.size()) append_encoded(url.password, userinfo.substr(colon + 1), EncodeSet::Userinfo);
  }
  std::string_view host = authority;
  std::size_t bracket = authority.rfind(']');
  std::size_t colon = authority.rfind(':');
  // Colons inside brackets belong to the IPv6 address; in "[::1]:8080" only the one after ']'
  // starts a port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    std::string_view port = authority.substr(colon + 1);
    if (!port.empty()) {
      if (!std::all_of(port.begin(), port.end(), is_digit)) return Error{"端口号写得不对"};
      unsigned long value = 0;
      for (char c : port) {
        value = value * 10 + unsigned(c - '0');
        // Testing after each digit stops a long number before it can overflow, while leading zeros
        // still pass: "0080" is 80.
        if (value > 65535) return Error{"端口号写得不对"};
      }
      if (value != default_port(url.scheme)) url.port = unsigned(value);
    }
  }
  auto parsed = parse_host(host);
  if (auto* error = std::get_if<Error>(&parsed)) return *error;
  url.host = std::get<std::string>(parsed);
  finish(url, {}, rest, true);
  return url;
}

// Tabs and line breaks go from the middle as well, before any separator is looked for, so a scheme
// broken across two lines is still recognised. Inner spaces stay and are encoded or refused later.
std::string cleaned(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  for (char c : input)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// The scheme at the start of `input`, lower case, when there is one.
std::optional<std::string> scheme_of(std::string_view input) {
  if (input.empty() || !is_alpha(input.front())) return std::nullopt;
  for (std::size_t i = 1; i < input.size(); ++i) {
    char c = input[i];
    // Whatever has the shape of a scheme is returned: "localhost:8080" gives "localhost", which
    // parse() then refuses as unsupported.
    if (c == ':') return lowered(input.substr(0, i));
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

UrlResult parse(std::string_view raw, const Url* base) {
  // `input` and the views cut from it point into `text`, so `text` has to live until the parts are
  // copied into the Url.
  std::string text = cleaned(raw);
  std::string_view input = text;
  std::string scheme;
  if (auto found = scheme_of(input)) {
    scheme = *found;
    if (!default_port(scheme)) return Error{"不支持“" + scheme + "”这种地址"};
    input.remove_prefix(scheme.size() + 1);
    // A scheme equal to the base's with no slash after it is a relative reference: against an
    // https base "https:b" resolves like "b". Without a base the same text names the host "b".
    bool relative = base && base->scheme == scheme && !(input.size() >= 1 && is_slash(input.front()));
    if (!relative) {
      while (!input.empty() && is_slash(input.front())) input.remove_prefix(1);
      return parse_authority_and_rest(scheme, input);
    }
  } else if (!base) {
    return Error{"不是完整的网址"};
  }
  // `base` is set from here on: a relative reference required it, and text without scheme or base
  // has already returned.
  if (input.size() >= 2 && is_slash(input[0]) && is_slash(input[1]))
    return parse_authority_and_rest(base->scheme, input.substr(2));

  Url url = *base;
  url.fragment.reset();
  if (!input.empty() && is_slash(input.front())) {
    url.query.reset();
    finish(url, {}, input, true);
    return url;
  }
  std::vector<std::string> segments = split_path(base->path);
  if (input.empty()) return url;
  if (input.front() == '?' || input.front() == '#') {
    if (input.front() == '?') url.query.reset();
    finish(url, segments, input, false);
    return url;
  }
  url.query.reset();
  // The last segment of the base is its file name, and the reference starts from the folder. For a
  // base path "/a/" that segment is empty, so "c" gives "/a/c" there too.
  if (!segments.empty()) segments.pop_back();
  finish(url, segments, input, true);
  return url;
}

}  // namespace

// Joins the fields as stored and escapes nothing, so they must already be in encoded form. A
// password without a user name is written ":p@".
std::string Url::serialize() const {
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out.append(":").append(password);
    out += "@";
  }
  out += host;
  if (port) out.append(":").append(std::to_string(*port));
  out += path_and_query();
  if (fragment) out.append("#").append(*fragment);
  return out;
}

std::string Url::path_and_query() const {
  std::string out = path;
  if (query) out.append("?").append(*query);
  return out;
}

UrlResult parse_url(std::string_view input) { return parse(input, nullptr); }

UrlResult resolve_url(const Url& base, std::string_view input) { return parse(input, &base); }

namespace {

bool host_char(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_'; }

// "host", "host:port" or "[v6]:port". A host that needs decoding (percent
// signs, non-ASCII) is not read at all.
bool read_host_port(std::string_view text, Url& url) {
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    // The first colon ends the host; in "a:b:1" the rest, "b:1", then fails the digit test.
    std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!std::all_of(host.begin(), host.end(), host_char)) return false;
  }
  // "host:" with nothing after the colon keeps the default port.
  if (port && !port->empty()) {
    // At most five digits reach std::stoul, so it cannot throw; 99999 still needs the limit below.
    if (port->size() > 5 || !std::all_of(port->begin(), port->end(), is_digit)) return false;
    unsigned value = unsigned(std::stoul(std::string(*port)));
    if (value > 65535) return false;
    // Set before the host is checked, so `url` can be half filled when this returns false;
    // read_address then drops it whole.
    url.port = value;
  }
  if (host.empty()) return true;
  auto parsed = parse_host(host);
  if (std::holds_alternative<Error>(parsed)) return false;
  url.host = std::get<std::string>(std::move(parsed));
  return true;
}

}  // namespace

std::optional<Url> read_address(std::string_view text) {
  // Refuses what cleaned() would strip. Past this loop the text is printable ASCII without
  // backslashes, so the searches below need to look for '/' alone.
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '\\') return std::nullopt;
  }
  auto scheme = scheme_of(text);
  if (!scheme || scheme->empty()) return std::nullopt;

  Url url;
  url.scheme = std::move(*scheme);
  std::string_view rest = text.substr(url.scheme.size() + 1);

  bool web = default_port(url.scheme).has_value();
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      std::size_t colon = std::min(userinfo.find(':'), userinfo.size());
      url.username = std::string(userinfo.substr(0, colon));
      if (colon < userinfo.size()) url.password = std::string(userinfo.substr(colon + 1));
      authority = authority.substr(at + 1);
    }
    if (!read_host_port(authority, url)) return std::nullopt;
    if (web && url.host.empty()) return std::nullopt;
  } else if (web) {
    return std::nullopt;  // "https:host" is a guess at what was meant
  }

  // The fragment is cut off before the query is looked for, so a '?' after '#' stays in the
  // fragment.
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  std::size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  url.path = std::string(rest);
  if (web && url.path.empty()) url.path.assign(1, '/');
  return url;
}

bool has_hidden_separator(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) return true;
  for (std::size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1)) {
    // Lowering makes "%2E" and "%2e" equal. A '%' near the end yields a shorter code, which
    // matches nothing. Plain dots and slashes are not reported.
    std::string code = lowered(path.substr(at + 1, 2));
    if (code == "2e" || code == "2f" || code == "5c") return true;
  }
  return false;
}

}  // namespace vesmire
