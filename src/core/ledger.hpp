#pragma once
// The inbox's reloads on their way. A reload of one kind and target (the list, one conversation's
// thread, its team chat, its read mark) runs one at a time: asked for again while one is on its
// way, it waits, once, and runs when that answer is in. A burst of live events so costs two loads
// of each instead of one per event, and the screen still ends up as fresh as after the last event.
//
// Requests are numbered for the whole run and every answer carries its number back. An answer is
// applied only while no answer to a later request of its kind and target has been applied, so an
// old answer cannot take back what a newer one showed.

#include "api/records.hpp"
#include "toolkit/task.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bv {

struct Workspace;

// The loads of one kind and target.
struct Reload {
    std::uint64_t in_flight = 0; // the number of the request on its way; 0: none
    bool waiting = false;        // asked for again meanwhile: runs once the answer is in
    friend bool operator==(const Reload&, const Reload&) = default;
};

// A reply the service has stored, shown in its thread even when a thread asked for before it was
// stored arrives later.
struct KeptReply {
    std::string conversation_id;
    std::uint64_t stored_after = 0; // the last request numbered when the reply's answer came
    api::Message message;
    friend bool operator==(const KeptReply&, const KeptReply&) = default;
};

struct Ledger {
    Reload list;                           // whatever the filter: the next one loads the current
    std::map<std::string, Reload> threads; // by conversation id, while one is on its way
    std::map<std::string, Reload> teams;
    std::map<std::string, Reload> reads;
    std::vector<KeptReply> replies;
    // The requests whose answers are shown: the list's, and the open conversation's thread and
    // team chat.
    std::uint64_t list_shown = 0;
    std::uint64_t thread_shown = 0;
    std::uint64_t team_shown = 0;
    // The last request numbered when the open conversation's read mark was last answered: a list
    // asked for up to then may still count its messages as unread.
    std::optional<std::uint64_t> read_at;
    friend bool operator==(const Ledger&, const Ledger&) = default;
};

namespace ledger {

// A reload asked for: the number of the request to send, or none when one is on its way (the
// reload then waits behind it). `last` is the run's last request number.
std::optional<std::uint64_t> begin(std::uint64_t& last, Reload& reload);
std::optional<std::uint64_t> begin(std::uint64_t& last, std::map<std::string, Reload>& reloads,
                                   const std::string& target);

// The answer to `request` is in: whether the reload waiting behind it is to run now. Answers to
// anything but the request on its way (one from an earlier inbox) change nothing.
bool settle(Reload& reload, std::uint64_t request);
bool settle(std::map<std::string, Reload>& reloads, const std::string& target,
            std::uint64_t request);

// Whether the answer to `request` may replace what the answer to `shown` put on screen.
inline bool is_newer(std::uint64_t shown, std::uint64_t request) {
    return request >= shown;
}

// A stored reply of the open conversation, shown until a thread asked for after `last` arrives.
void keep_reply(Workspace& ws, std::uint64_t last, api::Message message);
// The open conversation's thread, answering `request`, was just shown: the replies it cannot hold
// yet are put back at its end; the ones it answers for are forgotten.
void restore_replies(Workspace& ws, std::uint64_t request);
// Forgets the replies of conversations no longer open whose threads are not on their way.
void prune_replies(Workspace& ws);

// Both tasks; none of them left out when it is none.
toolkit::Task also(toolkit::Task first, toolkit::Task second);

} // namespace ledger

} // namespace bv
