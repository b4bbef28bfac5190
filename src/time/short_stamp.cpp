/*
 * Formats a time stamp as a short local time. The overload without a clock reads the system clock
 * and defers to the one taking now, which turns both the parsed stamp and now into local calendar
 * time and compares their dates to choose the format.
 */
#include "time/short_stamp.hpp"

#include "time/rfc3339.hpp"

#include <cstdio>
#include <ctime>

namespace bv::time {
namespace {

// The local calendar time of an instant by the system's zone rules for that instant.
std::optional<std::tm> local(std::chrono::sys_seconds instant) {
    const std::time_t seconds = static_cast<std::time_t>(instant.time_since_epoch().count());
    std::tm out{};
    // localtime_r fills the caller's tm, so no shared static buffer is involved; a failed
    // conversion gives none.
    if (!::localtime_r(&seconds, &out)) return std::nullopt;
    return out;
}

} // namespace

std::string short_stamp(std::optional<std::string_view> stamp) {
    return short_stamp(stamp, std::chrono::system_clock::now());
}

std::string short_stamp(std::optional<std::string_view> stamp,
                        std::chrono::system_clock::time_point now) {
    const auto today = local(std::chrono::floor<std::chrono::seconds>(now));
    // Texts shorter than 19 bytes ("YYYY-MM-DDThh:mm:ss") are refused before parsing.
    if (!stamp || stamp->size() < 19 || !today) return {};
    const auto instant = parse_rfc3339(*stamp);
    const auto when = instant ? local(*instant) : std::nullopt;
    if (!when) return {};
    char text[64];
    // A different year counts as a different day, and 23:59 yesterday shows as "30.04 23:59" on 1
    // May.
    if (when->tm_year == today->tm_year && when->tm_mon == today->tm_mon &&
        when->tm_mday == today->tm_mday)
        std::snprintf(text, sizeof text, "%02d:%02d", when->tm_hour, when->tm_min);
    else
        std::snprintf(text, sizeof text, "%02d.%02d %02d:%02d", when->tm_mday, when->tm_mon + 1,
                      when->tm_hour, when->tm_min);
    return text;
}

} // namespace bv::time
