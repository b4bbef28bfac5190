#pragma once
// The session token in the system keychain (Secret Service on Linux): service
// "com.orvane.brambleview.desktop", account "session-token". Every call blocks, each for no
// longer than its deadline; never call it on the main thread.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bv::session_store {

inline constexpr std::string_view service = "com.orvane.brambleview.desktop";
inline constexpr std::string_view account = "session-token";

// How long a keychain call may keep its caller waiting. A hung keychain daemon holds a call for
// about fifty seconds before the bus gives up; the program goes on without it long before.
inline constexpr std::chrono::milliseconds default_deadline{10'000};

// Why a keychain call did not do what it was asked.
enum class Failure {
    Unusable, // no keychain can be reached from this process
    Refused,  // the keychain answered with an error: locked, denied, no keyring to write into
    TimedOut, // no answer within the deadline
};

// The keychain item named by `service` and `account`. Each call waits for the keychain's answer
// up to its deadline; errors are the keychain's own description. The secret never appears in an
// error.
class Entry {
public:
    // The secret's bytes as stored.
    std::expected<std::string, std::string>
    read(std::chrono::milliseconds deadline = default_deadline) const;
    // Creates the item or replaces its secret.
    std::expected<void, std::string>
    write(std::string_view secret, std::chrono::milliseconds deadline = default_deadline) const;
    // Removes the item; a missing item is not an error.
    std::expected<void, std::string>
    remove(std::chrono::milliseconds deadline = default_deadline) const;

private:
    friend std::optional<Entry> entry();
    Entry() = default;
};

// A handle of the item, or none when no keychain can be reached from this process at all: no
// application object to run the keychain's jobs, no session bus, or no keychain service (the
// Secret Service, or KDE's wallet daemon) running on the bus or startable by it.
std::optional<Entry> entry();

// The stored token exactly as stored, or none when there is none, it cannot be read, or it is
// blank. Fails only with Failure::TimedOut: a keychain that does not answer in time says nothing
// about whether a token is stored.
std::expected<std::optional<std::string>, Failure> load_within(std::chrono::milliseconds deadline);

// Writes the token; on failure (a deadline passed included) one line "[brambleview] could not
// store the session: <error>". No keychain at all is Failure::Unusable and silent.
std::expected<void, Failure> store_within(std::string_view token,
                                          std::chrono::milliseconds deadline);

// Deletes the item, silently; succeeds when no item remains (or none was there).
std::expected<void, Failure> clear_within(std::chrono::milliseconds deadline);

// The three above with the default deadline and their outcome dropped.
std::optional<std::string> load();
void store(std::string_view token);
void clear();

} // namespace bv::session_store
