#pragma once
// The effect runner: performs the core's commands with the service client, the keychain and the
// platform, and answers each with the message the core expects. The only place where the core's
// work touches the outside world. Runs on the toolkit's worker threads, several commands at once.

#include "api/api.hpp"
#include "core/command.hpp"
#include "core/message.hpp"
#include "session_store/session_store.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/program.hpp"

#include <chrono>

namespace bv {

class Effects {
public:
    // `keychain_deadline`: how long a keychain call may hold its command before the command goes
    // on as if the keychain had failed.
    explicit Effects(api::Api api,
                     std::chrono::milliseconds keychain_deadline = session_store::default_deadline)
        : api_(std::move(api)), keychain_deadline_(keychain_deadline) {}

    // May throw (out of memory, say); the executor below turns that into the command's answer.
    Message run(const Command& command) const;

    // The toolkit's executor: a payload holding a Command in, a payload holding a Message out.
    // Every command gets its answer, a failed one when performing it threw (effects_answer.hpp).
    toolkit::Payload operator()(const toolkit::Payload& command) const;

    // The worker pool of a command: service calls apart from the keychain, files, previews and
    // the desktop, which may hold their threads for long.
    static toolkit::Lane lane(const toolkit::Payload& command);
    // The answer of a command that could not be started at all: its failure answer, so the busy
    // flag clears and the inbox shows the error.
    static toolkit::Payload refused(const toolkit::Payload& command);

    // This runner as the toolkit's executor, holding a copy of it.
    toolkit::Executor executor() const;

private:
    api::Api api_; // a clone of App.api: both share one connection pool
    std::chrono::milliseconds keychain_deadline_;
};

} // namespace bv
