#include "api/json_tree.hpp"

#include "text/utf8.hpp"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace bv::api {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
            position = in_fraction ? -(fraction_zeros + 1) : 0;
        }
        if (!in_fraction) {
            if (seen) ++int_digits;
        } else if (!seen) {
            ++fraction_zeros;
        }
    }
    if (!seen) return false; // zero never overflows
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
    return position + exponent > 0;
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
bool read_number(std::string_view literal, Number& out) {
    const bool negative = literal.starts_with('-');
    const bool integer = literal.find_first_of(".eE") == std::string_view::npos;
    const char* first = literal.data();
    const char* last = first + literal.size();
    if (integer) {
        std::uint64_t magnitude = 0;
        const auto [end, ec] = std::from_chars(first + (negative ? 1 : 0), last, magnitude);
        if (ec == std::errc() && end == last) {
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
    const auto [end, ec] = std::from_chars(first, last, out.d);
    if (ec == std::errc::result_out_of_range) {
        if (overflows(literal)) return false;
        out.d = negative ? -0.0 : 0.0;
        return true;
    }
    return ec == std::errc() && end == last;
}

bool is_number_char(char c) {
    return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Decodes one escape of a checked text, the backslash already passed; returns what follows it.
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

} // namespace

// Recursive descent over the text that only checks it; every failure is a plain false, and
// nothing is allocated.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()) {}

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

namespace {

// Whether the value can be written as JSON text that reads back as itself within the depth limit.
bool writable(const Json& v, std::size_t depth) {
    switch (v.type()) {
    case Json::value_t::array:
    case Json::value_t::object:
        if (depth >= JsonTree::max_depth) return false;
        for (const auto& e : v)
            if (!writable(e, depth + 1)) return false;
        return true;
    case Json::value_t::binary:
    case Json::value_t::discarded:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<JsonTree> JsonTree::from_json(const Json& value) {
    if (!writable(value, 0)) return std::nullopt;
    // Bytes that are not UTF-8 in a text built in code become U+FFFD, as in a request body.
    auto text = std::make_unique<const std::string>(
        value.dump(-1, ' ', false, Json::error_handler_t::replace));
    auto tree = parse(*text);
    if (!tree) return std::nullopt;
    tree->owned_ = std::move(text);
    return tree;
}

JsonTree::Index JsonTree::space(Index p) const {
    while (p < text_.size() &&
           (text_[p] == ' ' || text_[p] == '\t' || text_[p] == '\n' || text_[p] == '\r'))
        ++p;
    return p;
}

JsonTree::Index JsonTree::after_string(Index q) const {
    // The next quote that no backslash escapes: one preceded by an even run of backslashes.
    const char* begin = text_.data();
    const char* p = begin + q + 1;
    const char* end = begin + text_.size();
    for (;;) {
        p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        std::size_t backslashes = 0;
        while (p[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0) return static_cast<Index>(p - begin) + 1;
        ++p;
    }
}

JsonTree::Index JsonTree::after(Index value) const {
    switch (text_[value]) {
    case '"':
        return after_string(value);
    case 't':
    case 'n':
        return value + 4;
    case 'f':
        return value + 5;
    case '{':
    case '[': {
        std::size_t depth = 0;
        Index p = value;
        for (;;) {
            const char c = text_[p];
            if (c == '"') {
                p = after_string(p);
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return p + 1;
            }
            ++p;
        }
    }
    default: {
        Index p = value;
        while (p < text_.size() && is_number_char(text_[p]))
            ++p;
        return p;
    }
    }
}

bool JsonTree::is(Index i, Kind k) const {
    switch (k) {
    case Kind::Object:
        return text_[i] == '{';
    case Kind::Array:
        return text_[i] == '[';
    case Kind::String:
        return text_[i] == '"';
    case Kind::Null:
        return text_[i] == 'n';
    default:
        return kind(i) == k;
    }
}

JsonTree::Kind JsonTree::kind(Index i) const {
    switch (text_[i]) {
    case '{':
        return Kind::Object;
    case '[':
        return Kind::Array;
    case '"':
        return Kind::String;
    case 't':
        return Kind::True;
    case 'f':
        return Kind::False;
    case 'n':
        return Kind::Null;
    default: {
        Number n;
        read_number(text_.substr(i, after(i) - i), n);
        return n.kind;
    }
    }
}

std::uint64_t JsonTree::unsigned_value(Index i) const {
    Number n;
    read_number(text_.substr(i, after(i) - i), n);
    return n.u;
}

std::int64_t JsonTree::signed_value(Index i) const {
    Number n;
    read_number(text_.substr(i, after(i) - i), n);
    return n.i;
}

double JsonTree::float_value(Index i) const {
    Number n;
    read_number(text_.substr(i, after(i) - i), n);
    return n.d;
}

std::string JsonTree::text(Index i) const {
    const Index end = after_string(i) - 1; // the closing quote
    const char* p = text_.data() + i + 1;
    const char* last = text_.data() + end;
    std::string out;
    out.reserve(static_cast<std::size_t>(last - p)); // decoding never makes a text longer
    while (p != last) {
        const char* run = p;
        while (p != last && *p != '\\')
            ++p;
        out.append(run, p);
        if (p != last) p = decode_escape(p + 1, out);
    }
    return out;
}

std::optional<std::string_view> JsonTree::plain_text(Index i) const {
    const std::string_view raw = text_.substr(i + 1, after_string(i) - i - 2);
    if (raw.find('\\') != std::string_view::npos) return std::nullopt;
    return raw;
}

bool JsonTree::text_equals(Index i, std::string_view s) const {
    if (const auto plain = plain_text(i)) return *plain == s;
    return text(i) == s;
}

Json JsonTree::to_json(Index i) const {
    switch (kind(i)) {
    case Kind::Null:
        return nullptr;
    case Kind::False:
        return false;
    case Kind::True:
        return true;
    case Kind::Unsigned:
        return unsigned_value(i);
    case Kind::Signed:
        return signed_value(i);
    case Kind::Float:
        return float_value(i);
    case Kind::String:
        return text(i);
    case Kind::Array: {
        std::size_t count = 0;
        children(i, [&](Index, Index) { ++count; });
        Json out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(count);
        children(i, [&](Index, Index v) { elements.push_back(to_json(v)); });
        return out;
    }
    case Kind::Object: {
        Json out = Json::object();
        children(i, [&](Index k, Index v) { out[text(k)] = to_json(v); });
        return out;
    }
    }
    return nullptr;
}

} // namespace bv::api
