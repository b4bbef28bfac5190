#pragma once
// Reading the service's JSON answers into records.
//
// Every answer is the envelope {"success", "data"}. A record read from the response text
// refuses a repeated key of its own; a record read from an already parsed value (an element of a
// lenient list and everything inside it) takes the last occurrence. Required fields fail when
// absent or null, optional ones give none, defaulted ones give their default when absent and fail
// on null. Unsigned integers come only from integer literals in range. Lenient lists drop the
// elements that fail and keep the order of the rest.

#include "api/records.hpp"

#include <optional>
#include <string_view>

namespace bv::api {

// The envelope's data as T when the body is a readable envelope with success true and data
// present and not null; otherwise none. T is one of the payload records, or nlohmann::json for
// endpoints that drop the payload.
template <class T> std::optional<T> read_payload(std::string_view body);

} // namespace bv::api
