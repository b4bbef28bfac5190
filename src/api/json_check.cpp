/*
 * Checks that a response body is exactly one JSON text before a JsonTree is made over it.
 * JsonTree::parse drops leading white space, refuses texts too long for a 32-bit offset, and runs
 * JsonChecker, whose document() descends through value, object, array, string and number with one
 * cursor over the text. Each method moves p_ past what it accepted, so a false anywhere ends the
 * whole check. The tree takes the text only after document() returned true.
 */
#include "api/json_text.hpp"
#include "api/json_tree.hpp"

#include "text/utf8.hpp"

#include <cstring>

namespace bv::api {

using json_text::hex_digit;
using json_text::is_digit;
using json_text::Number;
using json_text::read_number;

// Recursive descent over the text that only checks it; every failure is a plain false, and
// nothing is allocated.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()) {}

    // Trailing white space is skipped, then any byte left fails: "1 2" reads the 1 and stops at
    // the 2.
    bool document() {
        if (!value(0)) return false;
        skip_space();
        return p_ == end_;
    }

private:
    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool next_is(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // Depth counts the containers entered above this value: the root is at 0, so a container at
    // depth JsonTree::max_depth is refused before its bracket is consumed. A byte that starts no
    // other kind falls to number, which refuses it.
    bool value(std::size_t depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{':
            return depth < JsonTree::max_depth && object(depth);
        case '[':
            return depth < JsonTree::max_depth && array(depth);
        case '"':
            ++p_;
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

    // A comma sends the loop back for another key, so a trailing comma fails: in {"a":1,} the loop
    // expects a quote and finds the brace.
    bool object(std::size_t depth) {
        ++p_;
        skip_space();
        if (next_is('}')) return true;
        for (;;) {
            skip_space();
            if (!next_is('"') || !string()) return false;
            skip_space();
            if (!next_is(':')) return false;
            skip_space();
            if (!value(depth + 1)) return false;
            skip_space();
            if (next_is(',')) continue;
            return next_is('}');
        }
    }

    bool array(std::size_t depth) {
        ++p_;
        skip_space();
        if (next_is(']')) return true;
        for (;;) {
            skip_space();
            if (!value(depth + 1)) return false;
            skip_space();
            if (next_is(',')) continue;
            return next_is(']');
        }
    }

    bool word(std::string_view w) {
        // The length is compared first so memcmp never reads past end_; "tru" at the end of the
        // text fails here.
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()))
            return false;
        p_ += w.size();
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong form, no surrogate, nothing
    // above U+10FFFF).
    bool utf8_sequence() {
        if (static_cast<unsigned char>(*p_) < 0x80) return false;
        const auto sequence =
            text::utf8_sequence(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        if (!sequence.valid) return false;
        p_ += sequence.length;
        return true;
    }

    bool hex4(std::uint32_t& out) {
        // Four bytes must remain before any is read, and each one that is not a hex digit fails
        // the escape.
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hex_digit(p_[k]);
            if (d < 0) return false;
            out = out * 16 + static_cast<std::uint32_t>(d);
        }
        p_ += 4;
        return true;
    }

    bool escape() {
        if (p_ == end_) return false;
        switch (*p_++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u': {
            std::uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false; // a low surrogate first
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!next_is('\\') || !next_is('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // The rest of a string after its opening quote.
    bool string() {
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!escape()) return false;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++p_;
            } else if (!utf8_sequence()) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    bool digits() {
        if (p_ == end_ || !is_digit(*p_)) return false;
        while (p_ != end_ && is_digit(*p_))
            ++p_;
        return true;
    }

    bool number() {
        const char* start = p_;
        next_is('-');
        if (next_is('0')) {
            // a leading zero stands alone; a digit after it is refused by the caller
        } else if (!digits()) {
            return false;
        }
        // Only the digit rules are checked here; read_number then decides on the whole literal,
        // and its refusal fails the value too.
        if (next_is('.') && !digits()) return false;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        Number n;
        return read_number({start, static_cast<std::size_t>(p_ - start)}, n);
    }

    const char* p_;
    const char* end_;
};

std::optional<JsonTree> JsonTree::parse(std::string_view text) {
    // Offsets are 32-bit; no answer of the service comes near 4 GiB.
    if (text.size() >= std::numeric_limits<Index>::max()) return std::nullopt;
    // Leading white space is removed so that the tree's text starts at the value; trailing white
    // space is left for document() to skip.
    std::size_t lead = 0;
    while (lead < text.size() &&
           (text[lead] == ' ' || text[lead] == '\t' || text[lead] == '\n' || text[lead] == '\r'))
        ++lead;
    text.remove_prefix(lead);
    if (!JsonChecker(text).document()) return std::nullopt;
    JsonTree tree;
    tree.text_ = text;
    return tree;
}

} // namespace bv::api
