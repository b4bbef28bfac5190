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

// Characters of a word after which a line may break. A line breaks only at white space, so a
// long link or a run of letters would otherwise stretch a row or a bubble past its edge.
inline constexpr std::size_t longest_word = 12;
inline constexpr std::string_view zero_width_space = "\u200B";

namespace detail {

// Stands for no character: before a word, or a byte that begins no valid sequence.
inline constexpr char32_t no_char = 0x110000;

// The code point of the valid sequence of `n` bytes at `s[i]`, or `no_char` for a lone byte.
inline char32_t code_point(std::string_view s, std::size_t i, std::size_t n) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (n == 1) return lead < 0x80 ? char32_t(lead) : no_char;
    char32_t c = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return c;
}

inline bool in(char32_t c, char32_t low, char32_t high) {
    return c >= low && c <= high;
}

inline bool regional_indicator(char32_t c) {
    return in(c, 0x1F1E6, 0x1F1FF);
}

// Scripts whose letters join into clusters that a plain rule cannot tell apart: the Indic ones
// (a virama and the consonant after it make one conjunct) and Hangul's conjoining letters. Their
// words are separated by blanks, so a run of them gets no break of its own.
inline bool joining_script(char32_t c) {
    return in(c, 0x0900, 0x0DFF) || in(c, 0x1100, 0x11FF);
}

// A character that belongs to the one before it on screen: a combining mark, a joiner, a
// variation selector, a skin-tone modifier, an emoji tag.
inline bool extends(char32_t c) {
    return in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) || c == 0x05BF ||
           in(c, 0x05C1, 0x05C2) || in(c, 0x05C4, 0x05C5) || c == 0x05C7 || in(c, 0x0610, 0x061A) ||
           in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06DC) || in(c, 0x06DF, 0x06E4) ||
           in(c, 0x06E7, 0x06E8) || in(c, 0x06EA, 0x06ED) || c == 0x0E31 || in(c, 0x0E34, 0x0E3A) ||
           in(c, 0x0E47, 0x0E4E) || c == 0x0EB1 || in(c, 0x0EB4, 0x0EBC) || in(c, 0x0EC8, 0x0ECD) ||
           in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || in(c, 0x200C, 0x200D) ||
           in(c, 0x20D0, 0x20FF) || in(c, 0x3099, 0x309A) || in(c, 0xFE00, 0xFE0F) ||
           in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F) ||
           in(c, 0xE0100, 0xE01EF);
}

} // namespace detail

// `s` with a zero-width space after every `longest_word` characters of a word, so the layout can
// break a word that does not fit. What it shows is unchanged: a break goes only between two
// characters that are drawn apart, never inside an accented letter, an emoji sequence or a flag,
// and so it may come a few characters later.
inline std::string breakable(std::string_view s) {
    std::string out;
    std::size_t copied = 0;              // bytes of `s` already in `out`
    std::size_t run = 0;                 // characters since white space or a break
    char32_t previous = detail::no_char; // the character before `s[i]` in this word
    std::size_t indicators = 0;          // regional indicators just before `s[i]`
    for (std::size_t i = 0; i < s.size();) {
        if (const auto white = detail::white_at(s, i); white > 0) {
            i += white;
            run = 0;
            previous = detail::no_char;
            indicators = 0;
            continue;
        }
        const auto n = detail::char_length(s, i);
        if (s.substr(i, n) == zero_width_space) {
            i += n;
            run = 0;
            previous = detail::no_char;
            indicators = 0;
            continue;
        }
        const auto c = detail::code_point(s, i, n);
        if (run >= longest_word) {
            // A byte that is no character is kept as it is, and may be broken around.
            const bool apart = previous == detail::no_char || c == detail::no_char ||
                               (!detail::extends(c) && previous != 0x200D &&
                                !(detail::regional_indicator(c) && indicators % 2 == 1) &&
                                !(detail::joining_script(c) && detail::joining_script(previous)));
            if (apart) {
                out.append(s.substr(copied, i - copied));
                out.append(zero_width_space);
                copied = i;
                run = 0;
            }
        }
        indicators = detail::regional_indicator(c) ? indicators + 1 : 0;
        previous = c;
        ++run;
        i += n;
    }
    if (copied == 0) return std::string(s); // no word too long: the usual case
    out.append(s.substr(copied));
    return out;
}

} // namespace bv::text
