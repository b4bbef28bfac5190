#include "api/json_tree.hpp"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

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

} // namespace

// Recursive descent over the text; every failure is a plain false, so nothing is thrown.
class JsonTreeParser {
public:
    JsonTreeParser(std::string_view text, JsonTree& tree)
        : p_(text.data()), end_(text.data() + text.size()), begin_(text.data()), tree_(tree) {}

    bool document() {
        skip_space();
        if (!value(0)) return false;
        skip_space();
        return p_ == end_;
    }

private:
    using Node = JsonTree::Node;
    using Kind = JsonTree::Kind;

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
        const auto self = static_cast<JsonTree::Index>(tree_.nodes_.size());
        tree_.nodes_.emplace_back();
        bool ok = false;
        switch (*p_) {
        case '{':
            ok = depth < JsonTree::max_depth && object(self, depth);
            break;
        case '[':
            ok = depth < JsonTree::max_depth && array(self, depth);
            break;
        case '"': {
            ++p_;
            JsonTree::Span text;
            ok = string(text);
            tree_.nodes_[self].kind = Kind::String;
            tree_.nodes_[self].text = text;
            break;
        }
        case 't':
            ok = word("true", Kind::True, self);
            break;
        case 'f':
            ok = word("false", Kind::False, self);
            break;
        case 'n':
            ok = word("null", Kind::Null, self);
            break;
        default:
            ok = number(tree_.nodes_[self]);
        }
        tree_.nodes_[self].end = static_cast<JsonTree::Index>(tree_.nodes_.size());
        return ok;
    }

    bool object(JsonTree::Index self, std::size_t depth) {
        ++p_;
        tree_.nodes_[self].kind = Kind::Object;
        skip_space();
        if (next_is('}')) return true;
        for (;;) {
            skip_space();
            if (!next_is('"')) return false;
            JsonTree::Span key;
            if (!string(key)) return false;
            skip_space();
            if (!next_is(':')) return false;
            skip_space();
            const auto child = static_cast<JsonTree::Index>(tree_.nodes_.size());
            if (!value(depth + 1)) return false;
            tree_.nodes_[child].key = key;
            skip_space();
            if (next_is(',')) continue;
            return next_is('}');
        }
    }

    bool array(JsonTree::Index self, std::size_t depth) {
        ++p_;
        tree_.nodes_[self].kind = Kind::Array;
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

    bool word(std::string_view w, Kind kind, JsonTree::Index self) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()))
            return false;
        p_ += w.size();
        tree_.nodes_[self].kind = kind;
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong form, no surrogate, nothing
    // above U+10FFFF).
    bool utf8_sequence() {
        const auto b0 = static_cast<unsigned char>(*p_);
        std::size_t n = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            n = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            n = 3;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            n = 4;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end_ - p_) < n) return false;
        const auto b1 = static_cast<unsigned char>(p_[1]);
        if (b1 < low || b1 > high) return false;
        for (std::size_t k = 2; k < n; ++k)
            if ((static_cast<unsigned char>(p_[k]) & 0xC0) != 0x80) return false;
        p_ += n;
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

    bool escape(std::string& out) {
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u': {
            std::uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false; // a low surrogate first
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!next_is('\\') || !next_is('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, cp);
            return true;
        }
        default:
            return false;
        }
    }

    // The rest of a string after its opening quote. Without escapes it stays a view into the
    // text; with escapes it is decoded into the tree's buffer.
    bool string(JsonTree::Span& out) {
        const char* start = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = {offset(start), static_cast<std::uint32_t>(p_ - start), false};
                ++p_;
                return true;
            }
            if (c == '\\') break;
            if (c < 0x20) return false;
            if (c < 0x80)
                ++p_;
            else if (!utf8_sequence())
                return false;
        }
        if (p_ == end_) return false;

        std::string& buffer = tree_.decoded_;
        const std::size_t first = buffer.size();
        buffer.append(start, p_);
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                out = {static_cast<std::uint32_t>(first),
                       static_cast<std::uint32_t>(buffer.size() - first), true};
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!escape(buffer)) return false;
                continue;
            }
            if (c < 0x20) return false;
            const char* run = p_;
            if (c < 0x80)
                ++p_;
            else if (!utf8_sequence())
                return false;
            buffer.append(run, p_);
        }
        return false;
    }

    bool digits() {
        if (p_ == end_ || !is_digit(*p_)) return false;
        while (p_ != end_ && is_digit(*p_))
            ++p_;
        return true;
    }

    bool number(Node& node) {
        const char* start = p_;
        const bool negative = next_is('-');
        if (next_is('0')) {
            // a leading zero stands alone; a digit after it is refused by the caller
        } else if (!digits()) {
            return false;
        }
        bool integer = true;
        if (next_is('.')) {
            integer = false;
            if (!digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            integer = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        if (integer) {
            std::uint64_t magnitude = 0;
            const auto [end, ec] = std::from_chars(start + (negative ? 1 : 0), p_, magnitude);
            if (ec == std::errc() && end == p_) {
                constexpr auto limit =
                    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
                if (!negative) {
                    node.kind = Kind::Unsigned;
                    node.number.u = magnitude;
                    return true;
                }
                if (magnitude <= limit) {
                    node.kind = Kind::Signed;
                    node.number.i = magnitude == limit ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(magnitude);
                    return true;
                }
            }
        }
        // Fractions, exponents and integers beyond 64 bits.
        double d = 0;
        const auto [end, ec] = std::from_chars(start, p_, d);
        if (ec == std::errc::result_out_of_range) {
            const std::string_view literal(start, static_cast<std::size_t>(p_ - start));
            if (overflows(literal)) return false;
            d = negative ? -0.0 : 0.0;
        } else if (ec != std::errc() || end != p_) {
            return false;
        }
        node.kind = Kind::Float;
        node.number.d = d;
        return true;
    }

    std::uint32_t offset(const char* at) const { return static_cast<std::uint32_t>(at - begin_); }

    const char* p_;
    const char* end_;
    const char* begin_;
    JsonTree& tree_;
};

std::optional<JsonTree> JsonTree::parse(std::string_view text) {
    // Offsets are 32-bit; no answer of the service comes near 4 GiB.
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    JsonTree tree;
    tree.text_ = text;
    tree.nodes_.reserve(text.size() / 16 + 1);
    JsonTreeParser parser(text, tree);
    if (!parser.document()) return std::nullopt;
    return tree;
}

class JsonTreeCopier {
public:
    explicit JsonTreeCopier(JsonTree& tree) : tree_(tree) {}

    bool value(const Json& v, std::size_t depth, const std::string* key) {
        using Kind = JsonTree::Kind;
        const auto self = static_cast<JsonTree::Index>(tree_.nodes_.size());
        tree_.nodes_.emplace_back();
        if (key != nullptr) tree_.nodes_[self].key = keep(*key);
        bool ok = true;
        switch (v.type()) {
        case Json::value_t::null:
            break;
        case Json::value_t::boolean:
            tree_.nodes_[self].kind = v.get<bool>() ? Kind::True : Kind::False;
            break;
        case Json::value_t::number_unsigned:
            tree_.nodes_[self].kind = Kind::Unsigned;
            tree_.nodes_[self].number.u = v.get<std::uint64_t>();
            break;
        case Json::value_t::number_integer: {
            // A value built in C++ from a signed type (json{{"total", 5}}) holds a signed integer
            // whatever its sign; only a negative one stays Signed, so that unsigned fields read
            // the rest. nlohmann's parser gives "-0" as this same signed 0, so it reads as 0.
            const auto i = v.get<std::int64_t>();
            if (i >= 0) {
                tree_.nodes_[self].kind = Kind::Unsigned;
                tree_.nodes_[self].number.u = static_cast<std::uint64_t>(i);
            } else {
                tree_.nodes_[self].kind = Kind::Signed;
                tree_.nodes_[self].number.i = i;
            }
            break;
        }
        case Json::value_t::number_float:
            tree_.nodes_[self].kind = Kind::Float;
            tree_.nodes_[self].number.d = v.get<double>();
            break;
        case Json::value_t::string:
            tree_.nodes_[self].kind = Kind::String;
            tree_.nodes_[self].text = keep(*v.get_ptr<const Json::string_t*>());
            break;
        case Json::value_t::array:
            tree_.nodes_[self].kind = Kind::Array;
            if (depth >= JsonTree::max_depth) return false;
            for (const auto& e : *v.get_ptr<const Json::array_t*>())
                if (!value(e, depth + 1, nullptr)) return false;
            break;
        case Json::value_t::object:
            tree_.nodes_[self].kind = Kind::Object;
            if (depth >= JsonTree::max_depth) return false;
            for (const auto& [k, e] : *v.get_ptr<const Json::object_t*>())
                if (!value(e, depth + 1, &k)) return false;
            break;
        default: // binary and discarded values are not JSON
            ok = false;
        }
        tree_.nodes_[self].end = static_cast<JsonTree::Index>(tree_.nodes_.size());
        return ok;
    }

private:
    JsonTree::Span keep(const std::string& s) {
        const auto first = tree_.decoded_.size();
        tree_.decoded_ += s;
        return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(s.size()), true};
    }

    JsonTree& tree_;
};

std::optional<JsonTree> JsonTree::from_json(const Json& value) {
    JsonTree tree;
    JsonTreeCopier copier(tree);
    if (!copier.value(value, 0, nullptr)) return std::nullopt;
    if (tree.decoded_.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return tree;
}

Json JsonTree::to_json(Index i) const {
    const Node& n = nodes_[i];
    switch (n.kind) {
    case Kind::Null:
        return nullptr;
    case Kind::False:
        return false;
    case Kind::True:
        return true;
    case Kind::Unsigned:
        return n.number.u;
    case Kind::Signed:
        return n.number.i;
    case Kind::Float:
        return n.number.d;
    case Kind::String:
        return std::string(text(i));
    case Kind::Array: {
        Json out = Json::array();
        for (Index c = i + 1; c < n.end; c = nodes_[c].end)
            out.push_back(to_json(c));
        return out;
    }
    case Kind::Object: {
        Json out = Json::object();
        for (Index c = i + 1; c < n.end; c = nodes_[c].end)
            out[std::string(key(c))] = to_json(c);
        return out;
    }
    }
    return nullptr;
}

} // namespace bv::api
