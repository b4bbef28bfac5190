#pragma once
// The session token in the system keychain (Secret Service on Linux): service
// "com.orvane.brambleview.desktop", account "session-token". Every call blocks; never call it on
// the main thread.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bv::session_store {

inline constexpr std::string_view service = "com.orvane.brambleview.desktop";
inline constexpr std::string_view account = "session-token";

// The keychain item named by `service` and `account`. Each call waits for the keychain's answer;
// errors are the keychain's own description. The secret never appears in an error.
class Entry {
public:
    // The secret's bytes as stored.
    std::expected<std::string, std::string> read() const;
    // Creates the item or replaces its secret.
    std::expected<void, std::string> write(std::string_view secret) const;
    // Removes the item; a missing item is not an error.
    std::expected<void, std::string> remove() const;

private:
    friend std::optional<Entry> entry();
    Entry() = default;
};

// A handle of the item, or none when no keychain can be reached from this process at all: no
// application object to run the keychain's jobs, no session bus, or no keychain service (the
// Secret Service, or KDE's wallet daemon) running on the bus or startable by it.
std::optional<Entry> entry();

// The stored token exactly as stored, or none when there is none, it cannot be read, or it is
// blank.
std::optional<std::string> load();

// Writes the token; on failure one line "[brambleview] could not store the session: <error>".
void store(std::string_view token);

// Deletes the item; failures are silent.
void clear();

} // namespace bv::session_store
