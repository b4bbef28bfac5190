/*
 * Keeps the reload bookkeeping and the open conversation's stored replies: begin numbers a request
 * or marks it waiting, settle clears it on its answer and reports whether the waiting one should
 * run, and the reply functions patch threads asked for before a reply was stored.
 */
#include "core/ledger.hpp"

#include "core/state.hpp"

#include <algorithm>
#include <utility>

namespace bv::ledger {

std::optional<std::uint64_t> begin(std::uint64_t& last, Reload& reload) {
    if (reload.in_flight != 0) {
        reload.waiting = true;
        return std::nullopt;
    }
    // One shared counter numbers every request starting at 1, so 0 in in_flight means idle; with
    // last at 7 this sends request 8.
    reload.in_flight = ++last;
    return reload.in_flight;
}

std::optional<std::uint64_t> begin(std::uint64_t& last, std::map<std::string, Reload>& reloads,
                                   const std::string& target) {
    // operator[] creates the target's entry on first use; settle erases it again once nothing is
    // in flight.
    return begin(last, reloads[target]);
}

bool settle(Reload& reload, std::uint64_t request) {
    // Zero or a stale number leaves the reload untouched, so an old answer cannot release a newer
    // request.
    if (request == 0 || request != reload.in_flight) return false;
    reload.in_flight = 0;
    return std::exchange(reload.waiting, false);
}

bool settle(std::map<std::string, Reload>& reloads, const std::string& target,
            std::uint64_t request) {
    const auto it = reloads.find(target);
    if (it == reloads.end()) return false;
    const bool again = settle(it->second, request);
    // Only targets with a load on its way are kept, so the ledger stays as small as the traffic.
    if (it->second.in_flight == 0) reloads.erase(it);
    return again;
}

void keep_reply(Workspace& ws, std::uint64_t last, api::Message message) {
    if (!ws.selected_id) return;
    ws.ledger.replies.push_back(KeptReply{
        .conversation_id = *ws.selected_id, .stored_after = last, .message = std::move(message)});
}

void restore_replies(Workspace& ws, std::uint64_t request) {
    if (!ws.selected_id || !ws.detail) return;
    const auto& open = *ws.selected_id;
    auto& kept = ws.ledger.replies;
    // A thread asked for after the reply was stored is the service's word on it.
    std::erase_if(kept, [&](const KeptReply& r) {
        // A reply stored when the last request was 5 survives a thread answering request 5 and is
        // dropped by one answering 6.
        return r.conversation_id == open && r.stored_after < request;
    });
    for (const auto& r : kept) {
        if (r.conversation_id != open) continue;
        if (!api::find_message(ws.detail->messages, r.message.id))
            ws.detail->messages.push_back(r.message);
    }
}

void prune_replies(Workspace& ws) {
    std::erase_if(ws.ledger.replies, [&](const KeptReply& r) {
        return r.conversation_id != ws.selected_id &&
               !ws.ledger.threads.contains(r.conversation_id);
    });
}

toolkit::Task also(toolkit::Task first, toolkit::Task second) {
    if (second.is_none()) return first;
    if (first.is_none()) return second;
    return toolkit::Task::batch({std::move(first), std::move(second)});
}

} // namespace bv::ledger
