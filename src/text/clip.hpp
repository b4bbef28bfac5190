#pragma once
// Bounds on texts from the service before they reach the layout. Laying out a line costs the
// toolkit time in proportion to its length (a name of 20 MB held the window for half a minute),
// while no one reads past a few hundred characters of a name: so every text the views show is
// cut to a generous limit first, reading no further into it than the limit needs.

#include "text/trim.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace bv::text {

// Characters kept of a text shown on one line (names, sites, labels, chips).
inline constexpr std::size_t line_limit = 200;
// Characters kept of a text shown over several lines (a message bubble, a note, a draft).
inline constexpr std::size_t block_limit = 5000;

inline constexpr std::string_view ellipsis = "\u2026";

namespace detail {
// Length of the character that starts at `s[i]`: a whole UTF-8 sequence, or 1 for a byte that
// does not begin a valid one (counted as one character and kept as it is).
inline std::size_t char_length(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80    ? 1
                          : lead >= 0xF8 ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 1;
    if (n == 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}
} // namespace detail

// The longest start of `s` that holds at most `max_chars` characters, never ending inside a
// UTF-8 sequence. Reads at most 4 * max_chars bytes.
inline std::string_view clip(std::string_view s, std::size_t max_chars) {
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < max_chars && i < s.size(); ++chars)
        i += detail::char_length(s, i);
    return s.substr(0, i);
}

// `s` cut to `max_chars` characters, the last of them "…" when anything was cut.
inline std::string shorten(std::string_view s, std::size_t max_chars = line_limit) {
    if (max_chars == 0) return {};
    const auto kept = clip(s, max_chars);
    if (kept.size() == s.size()) return std::string(kept);
    std::string out(clip(kept, max_chars - 1));
    out += ellipsis;
    return out;
}

// The trimmed text shortened to `max_chars`, or none when it is blank. Only the first
// 4 * max_chars characters are looked at: a text that is blank that far counts as blank.
inline std::optional<std::string> non_blank_line(std::string_view s,
                                                 std::size_t max_chars = line_limit) {
    const auto window = clip(s, 4 * max_chars);
    const auto trimmed = trim(window);
    if (trimmed.empty()) return std::nullopt;
    if (window.size() < s.size()) {
        // Cut inside the text: what follows is unknown, so the end is not trimmed away.
        std::string out(clip(trimmed, max_chars - 1));
        out += ellipsis;
        return out;
    }
    return shorten(trimmed, max_chars);
}

} // namespace bv::text
