#pragma once
// The one thread on which every keychain job of the program runs.
//
// QtKeychain queues its jobs in a single executor object that belongs to the thread that used
// the keychain first, and it needs that thread's event loop to start the next job. Pool threads
// come and go and run no event loop between tasks, so after the first caller a job from any
// other thread would never start. One long-lived thread with its own event loop owns the
// executor instead, and callers on any thread hand their job over and wait, each no longer than
// its deadline.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace bv::session_store::detail {

enum class JobKind { Read, Write, Remove };

// Why a job gave no result: the keychain has no such item, it refused the job (or failed) in
// some other way, or it did not answer before the caller's deadline.
struct JobError {
    enum class Kind { NotFound, Failed, TimedOut };
    Kind kind = Kind::Failed;
    std::string text; // the keychain's description, or ours for a deadline
};

// Whether the keychain's jobs can run at all in this process: an application object exists, a
// session bus answers, and a keychain service runs on it or can be started by it. Asks the bus,
// so it blocks briefly; never call it on the main thread.
bool keychain_usable();

// Runs one job for the item and waits until it ends or `deadline` has passed. Read gives the
// secret's bytes; Write and Remove give an empty text. A job past its deadline goes on in the
// background and is forgotten; jobs after it queue behind it and meet their own deadlines.
std::expected<std::string, JobError> run_job(JobKind kind, std::chrono::milliseconds deadline,
                                             std::string_view secret = {});

} // namespace bv::session_store::detail
