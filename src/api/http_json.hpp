#pragma once
// The JSON request bodies: one compact object whose members are strings, in the given order.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace bv::api {

using JsonMember = std::pair<std::string_view, std::string_view>;

// `{"key":"value",...}` without white space, standard escapes, other characters as UTF-8. Bytes
// that are not UTF-8 become U+FFFD rather than failing the request.
std::string compact_object(std::initializer_list<JsonMember> members);

} // namespace bv::api
