#pragma once
// Instants of cookie expiry and their three text forms: the file's UTC form,
// RFC 3339 as read back, and the dates of Set-Cookie headers.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vesmire {

// Microseconds reach well past the year 9999 that cookie dates can name.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

Instant now_utc();

// The range of instants a cookie may carry, the years the file's four digits
// can write: 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
Instant earliest_instant();
Instant latest_instant();
Instant clamp_instant(Instant at);

// "YYYY-MM-DDTHH:MM:SSZ"; a fraction of a second is dropped.
std::string utc_text(Instant at);

// Any RFC 3339 date-time: fractions of a second and numeric offsets allowed;
// the instant is clamped into the range above.
std::optional<Instant> parse_rfc3339(std::string_view text);

// The IMF-fixdate of HTTP, e.g. "Sun, 06 Nov 1994 08:49:37 GMT".
std::string imf_fixdate(Instant at);

// The lenient cookie-date reading of RFC 6265 (section 5.1.1).
std::optional<Instant> parse_cookie_date(std::string_view text);

}  // namespace vesmire
