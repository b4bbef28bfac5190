#pragma once
// A JSON text parsed once into a flat, read-only tree: one node per value in document order, each
// container followed by its descendants. Unlike a map-based tree it keeps every member of an
// object, repeated keys included, so a record read from the response text can refuse a key of
// its own that came twice, while a record read from an already parsed value takes the last one.
//
// Strings without escapes are views into the parsed text, which must outlive the tree; strings
// with escapes are decoded into the tree's own buffer.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    using Index = std::uint32_t;

    static constexpr Index root = 0;
    // Deeper nesting is refused: it is far beyond anything the service sends, and turning an
    // untyped value into nlohmann::json (and copying or comparing it) recurses once per level.
    static constexpr std::size_t max_depth = 256;

    // Exactly one JSON text (RFC 8259) with only space, tab, line feed and carriage return around
    // it; none for an empty text, a syntax error, invalid UTF-8 (also a lone surrogate escape), a
    // number beyond the double range, nesting deeper than max_depth or anything after the value.
    // Integers without sign, fraction or exponent that fit 64 bits are Unsigned; negative ones
    // that fit are Signed; every other number is Float. Never throws but for lack of memory.
    static std::optional<JsonTree> parse(std::string_view text);

    // The same tree for a value that is already parsed (an nlohmann object holds each key once);
    // none when it nests deeper than max_depth or holds binary data.
    static std::optional<JsonTree> from_json(const Json& value);

    Kind kind(Index i) const { return nodes_[i].kind; }
    std::string_view text(Index i) const { return view(nodes_[i].text); }
    std::uint64_t unsigned_value(Index i) const { return nodes_[i].number.u; }
    std::int64_t signed_value(Index i) const { return nodes_[i].number.i; }
    double float_value(Index i) const { return nodes_[i].number.d; }

    // Children of an array or object: the first is i + 1 (when i has any), each next one starts
    // where the previous one's subtree ends.
    Index end(Index i) const { return nodes_[i].end; }
    // The key of a node whose parent is an object.
    std::string_view key(Index i) const { return view(nodes_[i].key); }

    // The value as nlohmann::json; of a repeated key the last occurrence remains.
    Json to_json(Index i) const;

private:
    struct Span {
        std::uint32_t offset = 0, length = 0;
        bool decoded = false; // in decoded_ rather than in the parsed text
    };
    struct Node {
        Kind kind = Kind::Null;
        Index end = 0;
        Span key, text;
        union {
            std::uint64_t u;
            std::int64_t i;
            double d;
        } number{0};
    };

    std::string_view view(const Span& s) const {
        return {(s.decoded ? decoded_.data() : text_.data()) + s.offset, s.length};
    }

    friend class JsonTreeParser;
    friend class JsonTreeCopier;

    std::string_view text_;
    std::string decoded_;
    std::vector<Node> nodes_;
};

} // namespace bv::api
