#pragma once
// The pieces of JSON text that both the check of a whole text (json_check.cpp) and the reading of
// checked values (json_tree.cpp) need: number literals and string escapes.

#include "api/json_tree.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace bv::api::json_text {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

inline bool is_number_char(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The value of a hexadecimal digit; -1 for any other character.
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a number literal holds. Only a literal without sign, fraction or exponent that fits 64 bits
// is Unsigned; a negative integer that fits is Signed; every other number is Float.
struct Number {
    JsonTree::Kind kind = JsonTree::Kind::Float;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;
};

// `literal` is a well-formed JSON number; false when its double is out of range.
bool read_number(std::string_view literal, Number& out);

// Decodes one escape of a checked text, the backslash already passed; returns what follows it.
const char* decode_escape(const char* p, std::string& out);

} // namespace bv::api::json_text
