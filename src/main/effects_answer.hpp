#pragma once
// Every command the core hands the effect runner ends in exactly one message, also when
// performing it throws (out of memory while a large answer is kept or wrapped, or anything else
// escaping a library). The core sets a busy flag (sending, signing in, a post in flight) for many
// commands and clears it only on their answer; a command that ended in nothing would leave the
// window stuck.

#include "core/command.hpp"
#include "core/message.hpp"
#include "toolkit/payload.hpp"

#include <new>
#include <string_view>
#include <utility>

namespace bv::effects {

// The answer the core gets for a command that could not be performed: for a call to the service,
// a failed call of that command's message, so the busy flag clears, the error line shows and
// what the agent typed stays for another try; for the sign-out's deletion, a kept token; for the
// commands whose outcome does not matter (storing the token, notifications, opening a link), the
// usual Message::Noop; a read mark, whose failure is never shown, ends in its own failed answer so
// that the next mark can go.
Message failure_answer(const Command& command);

// One line on standard error naming the command and why it failed; never its contents (they hold
// tokens, passwords and what the agent typed).
void report_failure(const Command& command, const char* why) noexcept;

// The message as the runtime carries it back: the answer of a call made with a session's token
// goes with that token (a `SessionAnswer`), so that the core can tell it from the answers of a
// session signed in later.
toolkit::Payload wrap(const Command& command, Message message);

// Runs `perform` for `command` and wraps its message for the runtime. When either throws, the
// command's failure answer is built instead, once the attempt and whatever it held are gone.
template <class Perform>
toolkit::Payload answer(const Command& command, Perform&& perform) {
    bool out_of_memory = false;
    try {
        return wrap(command, Message(std::forward<Perform>(perform)()));
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    } catch (...) {}
    report_failure(command, out_of_memory ? "out of memory" : "unexpected error");
    return wrap(command, failure_answer(command));
}

} // namespace bv::effects
