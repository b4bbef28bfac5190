#pragma once
// What of a keychain item's secret counts as a session token.

#include <optional>
#include <string>

namespace bv::session_store::detail {

// The secret unchanged when it is UTF-8 text that is not blank (Unicode white space at both ends
// removed); none otherwise. Blanks around a token are kept: they belong to what was stored.
std::optional<std::string> token_from_secret(std::string secret);

} // namespace bv::session_store::detail
