#include "api/json_text.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace bv::api::json_text {

namespace {

// Picks 1 to 4 bytes by the code point's range; e.g. U+00E9 (0xE9) is below 0x800, giving
// 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Whether a decimal literal whose double is out of range is too large (rather than too small):
// the decimal exponent of its first significant digit decides.
bool overflows(std::string_view literal) {
    std::size_t i = literal.starts_with('-') ? 1 : 0;
    long long position = 0; // exponent of the first significant digit, before the "e" part
    long long int_digits = 0;
    bool seen = false, in_fraction = false;
    long long fraction_zeros = 0;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        const char c = literal[i];
        if (c == '.') {
            in_fraction = true;
            continue;
        }
        if (!seen && c != '0') {
            seen = true;
            // A first digit in the fraction lies one place further down for each zero before it:
            // "0.00123" has two such zeros, so position is -3, as in 1.23e-3.
            position = in_fraction ? -(fraction_zeros + 1) : 0;
        }
        if (!in_fraction) {
            if (seen) ++int_digits;
        } else if (!seen) {
            ++fraction_zeros;
        }
    }
    if (!seen) return false; // zero never overflows
    // Integer digits override the fraction's count: "123.4" has three, so position is 2.
    if (!in_fraction || int_digits > 0) position = int_digits - 1;
    long long exponent = 0;
    if (i < literal.size()) {
        ++i;
        bool negative = false;
        if (literal[i] == '+' || literal[i] == '-') negative = literal[i++] == '-';
        for (; i < literal.size(); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (literal[i] - '0');
        if (negative) exponent = -exponent;
    }
    // E.g. "1e400" gives 0 + 400 > 0, too large; "1e-400" gives -400, too small.
    return position + exponent > 0;
}

} // namespace

bool read_number(std::string_view literal, Number& out) {
    const bool negative = literal.starts_with('-');
    // Any '.', 'e' or 'E' makes the literal a Float even when its value is whole, as in "1.0" or
    // "1e2".
    const bool integer = literal.find_first_of(".eE") == std::string_view::npos;
    const char* first = literal.data();
    const char* last = first + literal.size();
    if (integer) {
        std::uint64_t magnitude = 0;
        const auto [end, ec] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
        if (ec == std::errc() && end == last) {
            // 2^63, the magnitude of the smallest int64; it cannot be negated as an int64 and is
            // special-cased below.
            constexpr auto limit =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (!negative) {
                out.kind = JsonTree::Kind::Unsigned;
                out.u = magnitude;
                return true;
            }
            if (magnitude <= limit) {
                out.kind = JsonTree::Kind::Signed;
                out.i = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
                return true;
            }
        }
    }
    // Fractions, exponents and integers beyond 64 bits.
    out.kind = JsonTree::Kind::Float;
    // Integer literals beyond 64 bits also end up here, e.g. 18446744073709551616, for which
    // from_chars into uint64 reports out of range, and they become Float.
    const auto [end, ec] = std::from_chars(first, last, out.d);
    if (ec == std::errc::result_out_of_range) {
        if (overflows(literal)) return false;
        // A literal too small for a double keeps its sign as zero, so "-1e-400" reads as -0.0.
        out.d = negative ? -0.0 : 0.0;
        return true;
    }
    return ec == std::errc() && end == last;
}

const char* decode_escape(const char* p, std::string& out) {
    const char c = *p++;
    switch (c) {
    case 'b':
        out.push_back('\b');
        return p;
    case 'f':
        out.push_back('\f');
        return p;
    case 'n':
        out.push_back('\n');
        return p;
    case 'r':
        out.push_back('\r');
        return p;
    case 't':
        out.push_back('\t');
        return p;
    case 'u': {
        auto hex4 = [](const char* h) {
            std::uint32_t v = 0;
            for (int k = 0; k < 4; ++k)
                v = v * 16 + static_cast<std::uint32_t>(hex_digit(h[k]));
            return v;
        };
        std::uint32_t cp = hex4(p);
        p += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) { // a high surrogate: its low half follows as \uXXXX
            cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4(p + 2) - 0xDC00);
            p += 6;
        }
        append_utf8(out, cp);
        return p;
    }
    default: // '"', '\\' and '/'
        out.push_back(c);
        return p;
    }
}

} // namespace bv::api::json_text
