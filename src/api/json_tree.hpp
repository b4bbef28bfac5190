#pragma once
// A JSON text checked once and then read in place. No node is built per value: a value is named
// by the offset of its first byte, and a container's members are found by scanning its text. So
// reading an answer costs little beyond the answer itself, whatever its shape: a body of tiny
// values ("[0,0,0,...]") would cost many times its size in any tree of nodes.
//
// Every member of an object stays visible, repeated keys included, so a record read from the
// response text can refuse a key of its own that came twice, while a record read from an already
// parsed value takes the last one. The text must outlive the reader unless the reader owns it
// (from_json).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bv::api {

using Json = nlohmann::json;

class JsonTree {
public:
    enum class Kind : std::uint8_t {
        Null,
        False,
        True,
        Unsigned,
        Signed,
        Float,
        String,
        Array,
        Object
    };
    // The offset of a value's first byte (for a key: of its opening quote).
    using Index = std::uint32_t;

    static constexpr Index root = 0;
    static constexpr Index no_key = static_cast<Index>(-1);
    // Deeper nesting is refused: it is far beyond anything the service sends, and turning an
    // untyped value into nlohmann::json (and copying or comparing it) recurses once per level.
    static constexpr std::size_t max_depth = 256;

    // Exactly one JSON text (RFC 8259) with only space, tab, line feed and carriage return around
    // it; none for an empty text, a syntax error, invalid UTF-8 (also a lone surrogate escape), a
    // number beyond the double range, nesting deeper than max_depth or anything after the value.
    // Integers without sign, fraction or exponent that fit 64 bits are Unsigned; negative ones
    // that fit are Signed; every other number is Float. Allocates nothing and never throws.
    static std::optional<JsonTree> parse(std::string_view text);

    // The same reading for a value that is already parsed (an nlohmann object holds each key
    // once): its serialised text, owned by the result. None when it nests deeper than max_depth
    // or holds binary data. Throws only for lack of memory.
    static std::optional<JsonTree> from_json(const Json& value);

    Kind kind(Index i) const;
    // kind(i) == k, without reading a number where k is no number kind.
    bool is(Index i, Kind k) const;
    // A string value or key with its escapes decoded.
    std::string text(Index i) const;
    // The string value or key at i as it stands in the text, when it holds no escape.
    std::optional<std::string_view> plain_text(Index i) const;
    // Whether the string value or key at i decodes to `s`.
    bool text_equals(Index i, std::string_view s) const;
    std::uint64_t unsigned_value(Index i) const; // Kind::Unsigned
    std::int64_t signed_value(Index i) const;    // Kind::Signed
    double float_value(Index i) const;           // Kind::Float

    // Calls each(key, value) for the members of an array or object, in order; for an array the
    // key is no_key.
    template <class F>
    void children(Index container, F&& each) const;

    // The text read, from the value's first byte: offsets are into it.
    const char* data() const { return text_.data(); }

    // The value as nlohmann::json; of a repeated key the last occurrence remains.
    Json to_json(Index i) const;

private:
    Index space(Index p) const;        // the first offset from p that is not white space
    Index after(Index value) const;    // the offset just after the value
    Index after_string(Index q) const; // just after the string whose opening quote is at q

    std::unique_ptr<const std::string> owned_; // the text of from_json
    std::string_view text_;                    // starts at the value; nothing before it
};

template <class F>
void JsonTree::children(Index container, F&& each) const {
    const bool object = text_[container] == '{';
    Index p = space(container + 1);
    if (text_[p] == '}' || text_[p] == ']') return;
    for (;;) {
        Index key = no_key;
        if (object) {
            key = p;
            p = space(space(after_string(p)) + 1); // past the colon
        }
        const Index value = p;
        each(key, value);
        p = space(after(value));
        if (text_[p] != ',') return;
        p = space(p + 1);
    }
}

} // namespace bv::api
