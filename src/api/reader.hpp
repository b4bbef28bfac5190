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

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace bv::api {

// The envelope's data as T when the body is a readable envelope with success true and data
// present and not null; otherwise none. T is one of the payload records, Dropped for endpoints
// that only need a success, or nlohmann::json for the payload as an untyped value.
template <class T>
std::optional<T> read_payload(std::string_view body);

// A record T whose object is the whole response text (repeated own keys refused).
template <class T>
std::optional<T> read_from_text(std::string_view text);

// A record T from an already parsed value (a repeated key has already given way to its last
// occurrence).
template <class T>
std::optional<T> read_from_value(const nlohmann::json& value);

// A lenient list from its field's already parsed value: null gives the empty list; an array
// gives the elements that read as T, in their order, dropping the rest; any other kind is none
// (a failure of the record that holds the list). T is ConversationSummary, Message, Attachment,
// Note or CollabMessage.
template <class T>
std::optional<std::vector<T>> lossy_vec(const nlohmann::json& value);

} // namespace bv::api
