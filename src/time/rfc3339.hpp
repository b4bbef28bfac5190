#pragma once
// The service's time stamps: RFC 3339 date-times with an offset.

#include <chrono>
#include <optional>
#include <string_view>

namespace bv::time {

// The instant of `text`, to the second: "2024-05-01T10:00:00Z", "2024-05-01 12:00:00.5+02:00".
// A valid calendar date, "T", "t" or a blank, a time with seconds up to 60 (a leap second,
// counted as the second before it), an optional fraction (dropped), then "Z", "z" or an offset
// below 24 hours, and nothing after it; anything else is none.
std::optional<std::chrono::sys_seconds> parse_rfc3339(std::string_view text);

} // namespace bv::time
