#pragma once
// What a failed transfer means to the person who meets it: a short sentence
// of ours in the page's script, and the transfer's own words below it for
// whoever needs the detail.
#include <string>
#include <string_view>

namespace vesmire {

// The sentence for a libcurl result code, a line feed, then `detail` (the
// transfer's error text). Read from TRADITIONAL when it is made.
std::string network_failure_text(int curl_code, std::string_view detail);

}  // namespace vesmire
