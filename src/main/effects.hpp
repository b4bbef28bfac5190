#pragma once
// The effect runner: performs the core's commands with the service client, the keychain and the
// platform, and answers each with the message the core expects. The only place where the core's
// work touches the outside world. Runs on the toolkit's worker threads; any number of commands
// may run at once.

#include "api/api.hpp"
#include "core/command.hpp"
#include "core/message.hpp"
#include "toolkit/payload.hpp"

namespace bv {

class Effects {
public:
    explicit Effects(api::Api api) : api_(std::move(api)) {}

    // May throw (out of memory, say); the executor below turns that into the command's answer.
    Message run(const Command& command) const;

    // The toolkit's executor: a payload holding a Command in, a payload holding a Message out.
    // Every command gets its answer, a failed one when performing it threw (effects_answer.hpp).
    toolkit::Payload operator()(const toolkit::Payload& command) const;

private:
    api::Api api_; // a clone of App.api: both share one connection pool
};

} // namespace bv
