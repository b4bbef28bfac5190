#pragma once
// The one thread on which every keychain job of the program runs.
//
// QtKeychain queues its jobs in a single executor object that belongs to the thread that used
// the keychain first, and it needs that thread's event loop to start the next job. Pool threads
// come and go and run no event loop between tasks, so after the first caller a job from any
// other thread would never start. One long-lived thread with its own event loop owns the
// executor instead, and callers on any thread hand their job over and wait.

#include <expected>
#include <string>
#include <string_view>

namespace bv::session_store::detail {

enum class JobKind { Read, Write, Remove };

// Whether the keychain's jobs can run at all in this process: an application object exists, a
// session bus answers, and a keychain service runs on it or can be started by it. Asks the bus,
// so it blocks briefly; never call it on the main thread.
bool keychain_usable();

// Runs one job for the item and waits until it ends. Read gives the secret's bytes; Write and
// Remove give an empty text. The error is the keychain's description.
std::expected<std::string, std::string> run_job(JobKind kind, std::string_view secret = {});

} // namespace bv::session_store::detail
