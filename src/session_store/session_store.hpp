#pragma once
// The session token in the system keychain (Secret Service on Linux): service
// "com.orvane.brambleview.desktop", account "session-token". Every call blocks; never call it on
// the main thread.

#include <optional>
#include <string>
#include <string_view>

namespace bv::session_store {

inline constexpr std::string_view service = "com.orvane.brambleview.desktop";
inline constexpr std::string_view account = "session-token";

// The stored token exactly as stored, or none when there is none, it cannot be read, or it is
// blank.
std::optional<std::string> load();

// Writes the token; on failure one line "[brambleview] could not store the session: <error>".
void store(std::string_view token);

// Deletes the item; failures are silent.
void clear();

} // namespace bv::session_store
