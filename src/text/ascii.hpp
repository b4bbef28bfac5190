#pragma once
// The service writes kinds and roles ("AGENT", "visitor") in any letter case; only ASCII letters
// are folded, and blanks around a word are not forgiven.

#include <algorithm>
#include <string_view>

namespace bv::text {

inline bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace bv::text
