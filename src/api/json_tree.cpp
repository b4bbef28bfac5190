/*
 * Reads values in place from a checked JSON text. Each accessor takes a value's offset, finds its
 * end by rescanning the text with after and after_string, and decodes only what it is asked for.
 * Numbers are parsed again by read_number on every call to kind or to a value getter. from_json
 * serialises an nlohmann value and parses the text, which the tree then owns; to_json builds an
 * nlohmann value recursively through children.
 */
#include "api/json_tree.hpp"

#include "api/json_text.hpp"

#include <cstring>
#include <utility>

namespace bv::api {

using json_text::decode_escape;
using json_text::is_number_char;
using json_text::Number;
using json_text::read_number;

namespace {

// Whether the value can be written as JSON text that reads back as itself within the depth limit.
bool writable(const Json& v, std::size_t depth) {
    switch (v.type()) {
    case Json::value_t::array:
    case Json::value_t::object:
        // A container at max_depth is refused before its members are visited, so this recursion
        // also stops at the limit.
        if (depth >= JsonTree::max_depth) return false;
        for (const auto& e : v)
            if (!writable(e, depth + 1)) return false;
        return true;
    // Binary data has no JSON form that reads back as binary, and discarded is no value at all.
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
    // The tree's view points into this string, so ownership moves in only after parsing; the
    // unique_ptr keeps the string's address fixed when the JsonTree is moved.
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
        // Relies on the checked text: a closing quote always exists, and the backward count stops
        // at the opening quote at latest. E.g. in "a\\" the final quote follows two backslashes
        // and ends the string.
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
        // The checked text guarantees the spelling, so true and null take four bytes and false
        // takes five.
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
                // Strings are skipped whole so that brackets inside them do not count, as in
                // {"a":"]"}.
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
        // A number ends at its first byte that no number literal can hold, such as ',' or '}'.
        while (p < text_.size() && is_number_char(text_[p]))
            ++p;
        return p;
    }
    }
}

bool JsonTree::is(Index i, Kind k) const {
    switch (k) {
    // These kinds are decided by the first byte alone, so no number is parsed for them.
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
        // The literal is parsed again on every call; the kind is not stored.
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
    // Excludes both quotes: for "ab" at i, after_string gives i + 4, leaving length 2 from i + 1.
    const std::string_view raw = text_.substr(i + 1, after_string(i) - i - 2);
    if (raw.find('\\') != std::string_view::npos) return std::nullopt;
    return raw;
}

bool JsonTree::text_equals(Index i, std::string_view s) const {
    // Without escapes the raw bytes are compared, and no decoded copy is built.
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
        // A first pass counts the elements so the array reserves its storage once, at the cost of
        // scanning the text twice.
        children(i, [&](Index, Index) { ++count; });
        Json out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(count);
        children(i, [&](Index, Index v) { elements.push_back(to_json(v)); });
        return out;
    }
    case Kind::Object: {
        Json out = Json::object();
        // A repeated key is assigned again, so its last occurrence remains.
        children(i, [&](Index k, Index v) { out[text(k)] = to_json(v); });
        return out;
    }
    }
    return nullptr;
}

} // namespace bv::api
