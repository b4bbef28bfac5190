#pragma once
// Checks of texts that become header values. libcurl sends header values verbatim, so a value
// holding a line break would split the request: such values are refused before sending.

#include <string_view>

namespace bv::api {

// Whether `value` may stand in a header: no control byte other than tab, and no DEL.
bool header_value_allowed(std::string_view value);

// Whether `text` reads as a MIME type: type "/" subtype, then any ";" name=value parameters
// (a value a token or a quoted string).
bool media_type_parses(std::string_view text);

} // namespace bv::api
