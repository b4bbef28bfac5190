#include "api/json_fields.hpp"

#include <limits>

namespace bv::api {

bool read_value(JsonAt v, std::string& out) {
    if (!v.is(JsonTree::Kind::String)) return false;
    out = v.tree.text(v.index);
    return true;
}

bool read_value(JsonAt v, HeldText& out) {
    if (!v.is(JsonTree::Kind::String)) return false;
    out = v.tree.text(v.index);
    return true;
}

bool read_value(JsonAt v, bool& out) {
    if (v.kind() != JsonTree::Kind::True && v.kind() != JsonTree::Kind::False) return false;
    out = v.kind() == JsonTree::Kind::True;
    return true;
}

// Only a literal written without sign, fraction or exponent is Unsigned: "-0" and "-1" are
// Signed, "3.0", "1e3" and anything above the 64-bit range are Float.
bool read_value(JsonAt v, std::uint64_t& out) {
    if (v.kind() != JsonTree::Kind::Unsigned) return false;
    out = v.tree.unsigned_value(v.index);
    return true;
}

bool read_value(JsonAt v, std::uint32_t& out) {
    std::uint64_t wide = 0;
    if (!read_value(v, wide) || wide > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(wide);
    return true;
}

bool read_value(JsonAt v, Json& out) {
    out = v.tree.to_json(v.index);
    return true;
}

bool read_value(JsonAt, Dropped&) {
    return true;
}

} // namespace bv::api
