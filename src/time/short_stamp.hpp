#pragma once
// The short local time shown beside conversation rows and messages.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace bv::time {

// "%H:%M" for a time stamp of today, "%d.%m %H:%M" for any other day (of any year), both in the
// system's local time zone; empty for an absent or malformed time stamp (see parse_rfc3339).
std::string short_stamp(std::optional<std::string_view> stamp);

// As above, with `now` as the current time.
std::string short_stamp(std::optional<std::string_view> stamp,
                        std::chrono::system_clock::time_point now);

} // namespace bv::time
