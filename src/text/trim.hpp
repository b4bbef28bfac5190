#pragma once
// Trimming by the Unicode White_Space property, as the service's names, links and live-event
// fields are tested: blanks, tabs and line breaks, but also no-break and ideographic spaces.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bv::text {

inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace detail {
// Length of the UTF-8 sequence that starts at `s[i]` when it is a White_Space character, else 0.
inline std::size_t white_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return is_white_space(b) ? 1 : 0;
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    return is_white_space(c) ? n : 0;
}
// Start of the UTF-8 character that ends at `end` (exclusive).
inline std::size_t char_start_before(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}
} // namespace detail

// The text without White_Space at both ends (a view into `s`).
inline std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto n = detail::white_at(s, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto start = detail::char_start_before(s, end);
        if (start < begin || detail::white_at(s, start) != end - start) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// The text without White_Space at its end; its start is kept (a view into `s`).
inline std::string_view trim_end(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0) {
        const auto start = detail::char_start_before(s, end);
        if (detail::white_at(s, start) != end - start) break;
        end = start;
    }
    return s.substr(0, end);
}

// The trimmed text, or none when nothing is left.
inline std::optional<std::string> non_blank(std::string_view s) {
    auto t = trim(s);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

} // namespace bv::text
