#pragma once
// Strict UTF-8, as texts from the service and names from the file system must be: no overlong
// forms, no surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <string_view>

namespace bv::text {

// The sequence at the start of `bytes`, which must not be empty. A valid one gives its length
// (1 to 4); an invalid one gives the length of its longest well-formed beginning (at least 1),
// the bytes that one U+FFFD stands for when a reader replaces them.
struct Utf8Sequence {
    std::size_t length = 0;
    bool valid = false;
};

inline Utf8Sequence utf8_sequence(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {.length = 1, .valid = true};
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {.length = 1, .valid = false};
    }
    std::size_t k = 1; // bytes of the sequence that are well-formed so far
    while (k < n && k < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) break;
        ++k;
    }
    return {.length = k, .valid = k == n};
}

inline bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto sequence = utf8_sequence(text.substr(i));
        if (!sequence.valid) return false;
        i += sequence.length;
    }
    return true;
}

} // namespace bv::text
