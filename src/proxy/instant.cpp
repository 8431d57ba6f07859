/*
 * Converts instants to text and back, all in UTC. Writing clamps the instant, splits it into a
 * date and a time of day, and prints those in a fixed layout. Both parsers gather plain integers
 * first and pass them to one checked constructor, so an impossible date such as 30 February comes
 * back empty. RFC 3339 text is read by fixed positions, cookie dates token by token. No state is
 * kept between calls.
 */
#include "proxy/instant.hpp"
#include "url/ascii.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vesmire {

namespace {

using namespace std::chrono;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits from `at`; a sign, a space or too little text gives nothing, so a
// result is never negative.
std::optional<int> number(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!digit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Only upper bounds are tested for the time, as callers pass no negative numbers. date.ok() knows
// month lengths and leap years; a leap second, written as 60, is refused.
std::optional<Instant> instant_of(int y, int mo, int d, int h, int mi, int s) {
  year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return Instant(sys_days(date)) + hours(h) + minutes(mi) + seconds(s);
}

constexpr std::array<const char*, 7> DAY_NAMES = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> MONTH_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields {
  year_month_day date;
  hh_mm_ss<seconds> time;
};

Fields fields_of(Instant at) {
  // floor rounds towards the past, so the time of day is never negative: one microsecond before
  // 1970 becomes 1969-12-31 23:59:59.
  auto whole = floor<seconds>(at);
  auto day_start = floor<days>(whole);
  return {year_month_day(day_start), hh_mm_ss<seconds>(whole - day_start)};
}

// The colon, 0x3A, lies in the gap between two ranges, so a time such as 08:49:37 stays one token.
// Digits, letters and bytes from 0x7F up are no delimiters either.
bool delimiter(char c) {
  auto b = static_cast<unsigned char>(c);
  return b == 0x09 || (b >= 0x20 && b <= 0x2F) || (b >= 0x3B && b <= 0x40) || (b >= 0x5B && b <= 0x60) ||
         (b >= 0x7B && b <= 0x7E);
}


}  // namespace

Instant now_utc() { return time_point_cast<microseconds>(system_clock::now()); }

Instant latest_instant() { return *instant_of(9999, 12, 31, 23, 59, 59); }

Instant earliest_instant() { return *instant_of(0, 1, 1, 0, 0, 0); }

Instant clamp_instant(Instant at) { return std::clamp(at, earliest_instant(), latest_instant()); }

std::string utc_text(Instant at) {
  // A year outside 0000-9999 would not read back as four digits.
  Fields f = fields_of(clamp_instant(at));
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u%c%02ld:%02ld:%02ldZ", int(f.date.year()), unsigned(f.date.month()),
                unsigned(f.date.day()), 'T', long(f.time.hours().count()), long(f.time.minutes().count()),
                long(f.time.seconds().count()));
  return out;
}

std::optional<Instant> parse_rfc3339(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (text[10] != 'T' && text[10] != 't') return std::nullopt;
  auto y = number(text, 0, 4), mo = number(text, 5, 2), d = number(text, 8, 2);
  auto h = number(text, 11, 2), mi = number(text, 14, 2), s = number(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  auto at = instant_of(*y, *mo, *d, *h, *mi, *s);
  if (!at) return std::nullopt;
  std::size_t i = 19;
  if (text[i] == '.') {
    std::size_t start = ++i;
    // The first fraction digit is worth 100000 microseconds, so .25 gives 200000 + 50000. After
    // six digits scale is 0: later digits are read but add nothing.
    long long micros = 0, scale = 100000;
    while (i < text.size() && digit(text[i])) {
      micros += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == start) return std::nullopt;
    *at += microseconds(micros);
  }
  if (i >= text.size()) return std::nullopt;
  if ((text[i] == 'Z' || text[i] == 'z') && i + 1 == text.size()) return clamp_instant(*at);
  // An offset such as +02:00 must be the last six characters; testing that first keeps text[i + 3]
  // in range.
  if ((text[i] != '+' && text[i] != '-') || i + 6 != text.size() || text[i + 3] != ':') return std::nullopt;
  auto oh = number(text, i + 1, 2), om = number(text, i + 4, 2);
  if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
  // A positive offset means local time is ahead of UTC, so it is subtracted: 01:00+02:00 is 23:00Z
  // of the day before.
  auto offset = hours(*oh) + minutes(*om);
  // An offset can carry the instant past the years the file's form can hold.
  return clamp_instant(text[i] == '+' ? *at - offset : *at + offset);
}

std::string imf_fixdate(Instant at) {
  Fields f = fields_of(clamp_instant(at));
  weekday wd{sys_days(f.date)};
  char out[40];
  std::snprintf(out, sizeof out, "%s, %02u %s %04d %02ld:%02ld:%02ld GMT", DAY_NAMES[wd.c_encoding()],
                unsigned(f.date.day()), MONTH_NAMES[unsigned(f.date.month()) - 1], int(f.date.year()),
                long(f.time.hours().count()), long(f.time.minutes().count()), long(f.time.seconds().count()));
  return out;
}

// Each token fills the first empty field it fits, tried as time, day, month, then year; one that
// fits none is skipped. In "Sun, 06 Nov 1994 08:49:37 GMT", 06 becomes the day, and 1994, too long
// for a day, the year.
std::optional<Instant> parse_cookie_date(std::string_view text) {
  std::optional<int> hour, minute, second, day_of_month, month_of_year, year_number;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiter(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !delimiter(text[i])) ++i;
    std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;

    if (!hour) {  // hms-time: 1*2DIGIT ":" 1*2DIGIT ":" 1*2DIGIT ( non-digit *OCTET )
      int parts[3];
      std::size_t k = 0;
      bool ok = true;
      for (int p = 0; p < 3 && ok; ++p) {
        std::size_t begin = k;
        int value = 0;
        while (k < token.size() && digit(token[k]) && k - begin < 2) value = value * 10 + (token[k++] - '0');
        if (k == begin) ok = false;
        parts[p] = value;
        if (p < 2) {
          if (k < token.size() && token[k] == ':')
            ++k;
          else
            ok = false;
        }
      }
      // Other text may follow the seconds, but not another digit: 08:49:37x passes, 08:49:371 does
      // not.
      if (ok && (k == token.size() || !digit(token[k]))) {
        hour = parts[0], minute = parts[1], second = parts[2];
        continue;
      }
    }
    auto leading_digits = [&](std::size_t min, std::size_t max) -> std::optional<int> {
      std::size_t k = 0;
      int value = 0;
      // Counts every digit but adds up only the few a match can have.
      for (; k < token.size() && digit(token[k]); ++k)
        if (k < max) value = value * 10 + (token[k] - '0');
      if (k < min || k > max) return std::nullopt;
      return value;
    };
    if (!day_of_month) {
      if (auto v = leading_digits(1, 2)) {
        day_of_month = v;
        continue;
      }
    }
    if (!month_of_year && token.size() >= 3) {
      std::string prefix{ascii::lower(token[0]), ascii::lower(token[1]), ascii::lower(token[2])};
      bool found = false;
      for (int m = 0; m < 12 && !found; ++m) {
        std::string name{ascii::lower(MONTH_NAMES[m][0]), ascii::lower(MONTH_NAMES[m][1]), ascii::lower(MONTH_NAMES[m][2])};
        if (prefix == name) month_of_year = m + 1, found = true;
      }
      if (found) continue;
    }
    if (!year_number) {
      if (auto v = leading_digits(2, 4)) {
        year_number = v;
        continue;
      }
    }
  }
  if (!hour || !day_of_month || !month_of_year || !year_number) return std::nullopt;
  int y = *year_number;
  // Two-digit years get a century here: 94 becomes 1994, 69 becomes 2069.
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  if (*day_of_month < 1 || *day_of_month > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  // Day 31 has passed for any month so far; 31 April fails here.
  return instant_of(y, *month_of_year, *day_of_month, *hour, *minute, *second);
}

}  // namespace vesmire
