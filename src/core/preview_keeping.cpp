/*
 * Tracks the previews of the open thread through one PreviewKeeping value. take_thread adds
 * attachments that can be previewed and renumbers where every known one sits. show records the
 * reported view and stamps the entries in it with a new clock value. next turns waiting entries
 * into numbered downloads, nearest to the view first. arrive matches each answer by request
 * number, keeps or fails the entry, and sends kept entries out of view back to Waiting while the
 * budget is exceeded. take_thread must run before next, because next only starts entries that are
 * already known.
 */
#include "core/preview_keeping.hpp"

#include "core/previews.hpp"

#include <algorithm>
#include <array>
#include <tuple>

namespace bv::previews {

namespace {

using State = PreviewKeeping::State;

// Inclusive indexes into thread.messages, with first never after last.
struct Range {
    std::size_t first = 0, last = 0;
};

// Linear scan that returns the first message with this id, or none.
std::optional<std::size_t> index_of(const api::ConversationDetail& thread, std::string_view id) {
    for (std::size_t i = 0; i < thread.messages.size(); ++i)
        if (thread.messages[i].id == id) return i;
    return std::nullopt;
}

// The messages in view: as last reported, else the last one.
std::optional<Range> in_view(const PreviewKeeping& keeping, const api::ConversationDetail& thread) {
    // A reported view whose ids are gone or reversed, for example after a reload, also falls back
    // to the last message.
    if (keeping.view) {
        auto first = index_of(thread, keeping.view->first);
        auto last = index_of(thread, keeping.view->second);
        if (first && last && *first <= *last) return Range{*first, *last};
    }
    // With no messages there is no view, and distance then treats every entry as in view.
    if (thread.messages.empty()) return std::nullopt;
    return Range{thread.messages.size() - 1, thread.messages.size() - 1};
}

// How many messages lie between the entry's and the view; 0 in view.
std::size_t distance(const PreviewKeeping::Entry& entry, const std::optional<Range>& view) {
    // Example: with a view of 10..12, an entry at message 7 and one at message 15 are both 3 away.
    if (!view) return 0;
    if (entry.message < view->first) return view->first - entry.message;
    if (entry.message > view->last) return entry.message - view->last;
    return 0;
}

} // namespace

// The match is exact, so "image/PNG" or a type carrying parameters gets no preview.
bool previewable(std::string_view mime) {
    static constexpr std::array<std::string_view, 4> types = {"image/png", "image/gif",
                                                              "image/jpeg", "image/webp"};
    return std::ranges::find(types, mime) != types.end();
}

void take_thread(PreviewKeeping& keeping, const api::ConversationDetail& thread) {
    // Counts every previewed attachment in thread order, known or new, so places are renumbered on
    // each call; entries no longer in the thread keep their old numbers.
    std::size_t place = 0;
    for (std::size_t i = 0; i < thread.messages.size(); ++i) {
        for (const auto& attachment : thread.messages[i].attachments) {
            // A known entry keeps its link, state and bytes; only its position is refreshed.
            if (auto it = keeping.entries.find(attachment.id); it != keeping.entries.end()) {
                it->second.message = i;
                it->second.place = place++;
                continue;
            }
            // Skipped attachments are not stored, so each call checks them again.
            auto link = attachment.link();
            if (!link) continue; // only secure links are fetched
            if (!attachment.mime_type || !previewable(*attachment.mime_type)) continue;
            // An attachment with no announced size passes this check.
            if (attachment.size && *attachment.size > download_limit) continue;
            keeping.entries.emplace(
                attachment.id,
                PreviewKeeping::Entry{.link = std::move(*link), .message = i, .place = place++});
        }
    }
}

bool show(PreviewKeeping& keeping, const api::ConversationDetail& thread, std::string_view first,
          std::string_view last) {
    const auto from = index_of(thread, first);
    const auto to = index_of(thread, last);
    if (!from || !to || *from > *to) return false;
    keeping.view = {std::string(first), std::string(last)};
    // Only accepted reports advance the clock, so stamps grow and 0 still means never shown.
    ++keeping.clock;
    for (auto& [id, entry] : keeping.entries)
        if (entry.message >= *from && entry.message <= *to) entry.shown = keeping.clock;
    return true;
}

std::vector<Start> next(PreviewKeeping& keeping, const api::ConversationDetail& thread,
                        std::uint64_t& last_request) {
    // loading also counts downloads for a conversation already left.
    if (keeping.loading.size() >= keeping.at_once) return {};
    const auto view = in_view(keeping, thread);
    // Pointers into entries stay valid because this function inserts and erases no entries.
    std::vector<std::pair<const std::string*, PreviewKeeping::Entry*>> waiting;
    std::size_t live = 0; // downloads for this thread, whose pictures may yet be kept
    for (auto& [id, entry] : keeping.entries) {
        if (entry.state == State::Waiting) waiting.emplace_back(&id, &entry);
        if (entry.state == State::Loading) ++live;
    }
    // Nearest first; at the same distance, the earlier message (the one above the view).
    std::ranges::sort(waiting, [&](const auto& a, const auto& b) {
        return std::tuple(distance(*a.second, view), a.second->place) <
               std::tuple(distance(*b.second, view), b.second->place);
    });
    std::vector<std::pair<std::size_t, Start>> starts;
    for (auto& [id, entry] : waiting) {
        // Example: with budget 41,943,040 and largest_preview 1,638,400, 31,457,280 kept bytes and
        // 3 live, 31,457,280 + 4×1,638,400 = 38,010,880 fits; with 6 live it reaches 42,926,080
        // and stops. The order is by distance, so every later candidate is just as far or farther.
        if (keeping.loading.size() >= keeping.at_once) break;
        // Out of view a preview must fit beside the kept ones and those on their way, so that
        // fetching ahead never pushes out what was shown.
        if (distance(*entry, view) > 0 &&
            keeping.bytes + (live + 1) * largest_preview > keeping.budget)
            break;
        // Marked Loading so the next call skips it; live grows so the following budget checks
        // count it.
        entry->state = State::Loading;
        ++live;
        // The shared counter is bumped first, so the first request here is last_request + 1.
        const auto request = ++last_request;
        keeping.loading.emplace(request, *id);
        starts.emplace_back(entry->place, Start{*id, entry->link, request});
    }
    // Tasks go out in thread order, not in the order of priority chosen above.
    std::ranges::sort(starts, {}, &std::pair<std::size_t, Start>::first);
    std::vector<Start> out;
    out.reserve(starts.size());
    for (auto& [place, start] : starts)
        out.push_back(std::move(start));
    return out;
}

Arrival arrive(PreviewKeeping& keeping, const api::ConversationDetail& thread,
               std::uint64_t request, std::string_view attachment_id,
               std::optional<std::size_t> bytes) {
    auto pending = keeping.loading.find(request);
    // An unknown request changes nothing.
    if (pending == keeping.loading.end()) return {};
    // Removed before any check, so even an ignored answer frees a place under at_once.
    const auto owner = std::move(pending->second);
    keeping.loading.erase(pending);
    // A owner reset by leave never equals any id.
    if (owner != attachment_id) return {}; // for a conversation left since
    auto it = keeping.entries.find(*owner);
    if (it == keeping.entries.end() || it->second.state != State::Loading) return {};
    auto& entry = it->second;
    // A Failed entry is never picked by next, which takes only Waiting ones.
    if (!bytes) {
        entry.state = State::Failed;
        return {.outcome = Arrival::Outcome::Failed, .dropped = {}};
    }
    entry.state = State::Kept;
    entry.bytes = *bytes;
    // Counted before eviction, so this new picture itself may be dropped when it is out of view.
    keeping.bytes += *bytes;
    Arrival arrival{.outcome = Arrival::Outcome::Kept, .dropped = {}};
    // Over the budget: drop the least recently shown out of view, and among those never shown the
    // farthest. What is in view stays, whatever it costs: a screen holds few pictures.
    const auto view = in_view(keeping, thread);
    while (keeping.bytes > keeping.budget) {
        PreviewKeeping::Entry* victim = nullptr;
        const std::string* victim_id = nullptr;
        for (auto& [id, e] : keeping.entries) {
            if (e.state != State::Kept || distance(e, view) == 0) continue;
            // Picks the smallest shown stamp and, at a tie, the greater distance: A (3, 5 away)
            // gives way to B (3, 9 away).
            if (!victim || std::tuple(e.shown, distance(*victim, view)) <
                               std::tuple(victim->shown, distance(e, view))) {
                victim = &e;
                victim_id = &id;
            }
        }
        // When only pictures in view are kept, the loop ends still over budget.
        if (!victim) break;
        keeping.bytes -= victim->bytes;
        victim->bytes = 0;
        // Back to Waiting, so next may ask for it again.
        victim->state = State::Waiting;
        arrival.dropped.push_back(*victim_id);
    }
    return arrival;
}

void leave(PreviewKeeping& keeping) {
    keeping.entries.clear();
    // The requests stay so they keep counting against at_once; with no owner, their answers are
    // ignored.
    for (auto& [request, owner] : keeping.loading)
        owner.reset();
    // The clock, budget and at_once are left as they are.
    keeping.view.reset();
    keeping.bytes = 0;
}

} // namespace bv::previews
