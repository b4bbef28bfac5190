/*
 * Parses an RFC 3339 date-time into a UTC instant by walking one Cursor over the text.
 * parse_rfc3339 reads the date, the separator and the time in order, running each step only if the
 * one before matched, then hands the cursor to offset for the zone suffix. The cursor's position
 * is the only shared state: a read that fails leaves it where it was, and any failure makes the
 * whole result none.
 */
#include "time/rfc3339.hpp"

#include <cstddef>

namespace bv::time {
namespace {

// Reads the text left to right; every step fails once anything did not match.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // The next `count` ASCII digits as a number.
    std::optional<int> digits(std::size_t count) {
        // Checked before reading, so a text that ends early fails instead of reading past its end;
        // at_ never passes the size, so the subtraction cannot wrap.
        if (text_.size() - at_ < count) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        // Advanced only once every digit matched, so a failed read consumes nothing.
        at_ += count;
        return value;
    }
    // The next character, when it is one of `choices`.
    std::optional<char> one_of(std::string_view choices) {
        if (at_ == text_.size() || choices.find(text_[at_]) == std::string_view::npos)
            return std::nullopt;
        return text_[at_++];
    }
    bool skip(char c) { return one_of(std::string_view(&c, 1)).has_value(); }
    bool done() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::chrono::seconds> offset(Cursor& in) {
    const auto sign = in.one_of("Zz+-");
    if (!sign) return std::nullopt;
    if (*sign == 'Z' || *sign == 'z') return std::chrono::seconds(0);
    const auto hours = in.digits(2);
    if (!hours || !in.skip(':')) return std::nullopt;
    const auto minutes = in.digits(2);
    // Ranges are checked only after both fields were read: "+24:00" is well-formed but fails here.
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const std::chrono::seconds value = std::chrono::hours(*hours) + std::chrono::minutes(*minutes);
    // The sign is applied to the whole offset: "-05:30" gives -19800 seconds.
    return *sign == '-' ? -value : value;
}

} // namespace

std::optional<std::chrono::sys_seconds> parse_rfc3339(std::string_view text) {
    using namespace std::chrono;
    Cursor in(text);
    const auto y = in.digits(4);
    const bool dash1 = y && in.skip('-');
    const auto m = dash1 ? in.digits(2) : std::nullopt;
    const bool dash2 = m && in.skip('-');
    const auto d = dash2 ? in.digits(2) : std::nullopt;
    // A failure anywhere in the date leaves d empty, so this one check covers every date field.
    if (!d || !in.one_of("Tt ")) return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*m)),
                              day(static_cast<unsigned>(*d))};
    // ok() rejects dates that do not exist, such as "2023-02-29" or month 13.
    if (!date.ok()) return std::nullopt;

    const auto hh = in.digits(2);
    const bool colon1 = hh && in.skip(':');
    const auto mm = colon1 ? in.digits(2) : std::nullopt;
    const bool colon2 = mm && in.skip(':');
    const auto ss = colon2 ? in.digits(2) : std::nullopt;
    if (!ss || *hh > 23 || *mm > 59 || *ss > 60) return std::nullopt;
    if (in.skip('.')) {
        if (!in.digits(1)) return std::nullopt;
        // Any further fraction digits are consumed and dropped.
        while (in.digits(1)) {}
    }
    const auto shift = offset(in);
    if (!shift || !in.done()) return std::nullopt;
    // A leap second belongs to the minute it ends.
    const seconds time_of_day = hours(*hh) + minutes(*mm) + seconds(*ss == 60 ? 59 : *ss);
    // Subtracting the offset turns local time into UTC: "12:00:00+02:00" gives 10:00:00 UTC.
    return sys_days(date) + time_of_day - *shift;
}

} // namespace bv::time
