#pragma once
// Which previews of the open thread are kept decoded, which are on their way and which wait.
//
// A thread of hundreds of pictures must not cost hundreds of decoded pictures: the previews kept
// are bounded by a byte budget. The messages in view come first, then the nearest ones while the
// budget has room; when a picture in view overflows it, the least recently shown previews out of
// view are dropped and asked for again once they come back into view. Downloads in flight are
// bounded too; the rest wait here and start as others are answered.

#include "api/records.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bv {

struct PreviewKeeping {
    enum class State {
        Waiting, // not asked for yet, or dropped: asked for when its turn comes
        Loading,
        Kept,
        Failed, // never asked for again while the conversation stays open
    };
    struct Entry {
        std::string link;
        std::size_t message = 0; // its message's place in the thread
        std::size_t place = 0;   // its place among the thread's previews, for the order of tasks
        State state = State::Waiting;
        std::size_t bytes = 0;   // of the decoded picture while kept
        std::uint64_t shown = 0; // when its message was last in view; 0: never
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Every attachment of the open thread that gets a preview, by attachment id.
    std::map<std::string, Entry> entries;
    // The downloads on their way, by request number: the attachment, or none once the
    // conversation it was for has been left (its answer is dropped, but it still counts).
    std::map<std::uint64_t, std::optional<std::string>> loading;
    // The first and last message in view as the thread last reported them; none before it has.
    std::optional<std::pair<std::string, std::string>> view;
    std::size_t bytes = 0;   // decoded bytes kept
    std::uint64_t clock = 0; // counts the reports of the view
    std::size_t budget = 40 * 1024 * 1024;
    std::size_t at_once = 4; // downloads in flight

    friend bool operator==(const PreviewKeeping&, const PreviewKeeping&) = default;
};

namespace previews {

// The largest decoded preview: 640 by 640 pixels of RGBA. A preview out of view is asked for only
// while the budget has room for this much more per download in flight.
inline constexpr std::size_t largest_preview = 640 * 640 * 4;

// The four image types that get a preview, compared exactly.
bool previewable(std::string_view mime);

// Takes in the attachments of `thread` that get a preview and are not known yet, and notes where
// every known one stands in it.
void take_thread(PreviewKeeping& keeping, const api::ConversationDetail& thread);

// The thread shows the messages `first` to `last`; false when they are not both in `thread` in
// that order (a report about another thread).
bool show(PreviewKeeping& keeping, const api::ConversationDetail& thread, std::string_view first,
          std::string_view last);

struct Start {
    std::string attachment_id;
    std::string link;
    std::uint64_t request = 0;
    friend bool operator==(const Start&, const Start&) = default;
};

// The downloads to start now, in thread order, each numbered from `last_request`: those in view
// first, then the nearest ones while the budget has room, as far as the bound on downloads in
// flight allows. Before the thread has reported its view, its last message counts as in view
// (the thread opens on it).
std::vector<Start> next(PreviewKeeping& keeping, const api::ConversationDetail& thread,
                        std::uint64_t& last_request);

struct Arrival {
    enum class Outcome {
        Ignored, // not this conversation's request, or not on its way any more
        Failed,
        Kept,
    };
    Outcome outcome = Outcome::Ignored;
    std::vector<std::string> dropped; // previews no longer kept, to make room for this one
    friend bool operator==(const Arrival&, const Arrival&) = default;
};

// The answer to download `request` for `attachment_id`: the decoded picture's size in bytes, or
// none when it could not be loaded.
Arrival arrive(PreviewKeeping& keeping, const api::ConversationDetail& thread,
               std::uint64_t request, std::string_view attachment_id,
               std::optional<std::size_t> bytes);

// The conversation is left: everything is forgotten but the downloads still on their way, which
// keep counting until they are answered.
void leave(PreviewKeeping& keeping);

} // namespace previews
} // namespace bv
