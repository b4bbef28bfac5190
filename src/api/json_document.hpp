#pragma once
// One response body parsed strictly into a JSON tree that also remembers, per object, which keys
// came more than once. The tree itself keeps the last occurrence of a repeated key, which is what
// a value read "as already parsed" sees; a record read from the response text asks this document
// whether one of its own keys was repeated and then refuses the object.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bv::api {

using Json = nlohmann::json;

class JsonDocument {
public:
    // Deeper nesting than this is refused: it is far beyond anything the service sends, and
    // copying or comparing untyped values recurses once per level.
    static constexpr std::size_t max_depth = 256;

    // The body as exactly one JSON text, with only space, tab, line feed and carriage return
    // around it; none for an empty body, a syntax error, invalid UTF-8, a byte-order mark, a
    // number out of the double range, too deep a nesting or anything after the value.
    // Never throws.
    static std::optional<JsonDocument> parse(std::string_view text);

    const Json& root() const { return root_; }

    // The keys that occurred more than once in `object` (a value inside this document's tree),
    // or null when none did. A pointer into the document: valid while it lives.
    const std::vector<std::string>* repeated_keys(const Json& object) const;

private:
    friend class JsonTreeBuilder;

    Json root_;
    std::unordered_map<const Json::object_t*, std::vector<std::string>> repeated_;
    // Values displaced by a later occurrence of their key. Kept alive so that no new object can
    // reuse the address of one whose repeated keys are on record.
    std::vector<Json> displaced_;
};

} // namespace bv::api
