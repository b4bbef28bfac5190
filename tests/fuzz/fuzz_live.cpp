// Arbitrary text as the frames the live channel's connection receives: the packet handling must
// open, connect, answer pings, end or hand over events, and the payload parsers must give an
// event or none, never crash, leak, overflow or throw.
//
// The input is a sequence of WebSocket text frames separated by the byte 0x1E (a frame that is
// exactly "\x02" stands for a binary frame). The frames run through the same state machine the
// client runs, from the open packet on; the events it hands over go through the handlers' own
// path (the first argument, the parser of the event's name). Every frame that is JSON is also
// given to each parser directly, so the parsers see arbitrary values without the packet framing.

#include "realtime/payload.hpp"
#include "realtime/protocol.hpp"
#include "realtime/queue.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace bv::realtime;
using nlohmann::json;

void check(bool holds) {
    if (!holds) std::abort();
}

bool trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return text.empty() || (!blank(text.front()) && !blank(text.back()));
}

void check_field(const std::optional<std::string>& field) {
    if (field) check(!field->empty() && trimmed(*field));
}

// What the parsers promise of every event they give.
void check_event(const Event& event) {
    if (const auto* m = std::get_if<Event::NewMessage>(&event.value)) {
        check(!m->conversation_id.empty() && trimmed(m->conversation_id));
    } else if (const auto* n = std::get_if<Notification>(&event.value)) {
        check(!n->conversation_id.empty() && trimmed(n->conversation_id));
        check_field(n->message_id);
        check_field(n->visitor_name);
        check(trimmed(n->content));
    } else if (const auto* t = std::get_if<TeamMessage>(&event.value)) {
        check(!t->conversation_id.empty() && trimmed(t->conversation_id));
        check_field(t->message_id);
        check_field(t->sender_id);
        check_field(t->sender_name);
        check(trimmed(t->content));
    } else if (const auto* c = std::get_if<Event::ConversationChanged>(&event.value)) {
        check_field(c->conversation_id);
    } else {
        std::abort(); // Connected and Disconnected come from the session, never from a payload
    }
    // Events are copied on their way to the core.
    const Event copy = event;
    check(copy == event);
    (void)text_bytes(event);
}

void handle(const socketio::Received& received) {
    for (const auto& [name, parser] : service_events) {
        if (name != received.name) continue;
        if (auto event = event_of(received.payload, parser)) {
            check(received.payload.arguments.has_value());
            check_event(*event);
        }
    }
}

void step_through(socketio::Protocol& protocol, std::string_view frame) {
    using Phase = socketio::Protocol::Phase;
    const auto before = protocol.phase();
    const auto step = frame == "\x02" ? protocol.receive_binary() : protocol.receive(frame);
    const auto after = protocol.phase();
    if (before == Phase::Ended) {
        check(!step.reply && !step.event && !step.ending && !step.connected && !step.timing);
        return;
    }
    if (step.ending) check(after == Phase::Ended && !step.reply && !step.event);
    if (step.connected) check(before == Phase::Connecting && after == Phase::Connected);
    if (step.timing) check(before == Phase::Opening && step.reply && step.reply->starts_with("40"));
    if (step.pong) check(step.reply && step.reply->starts_with('3'));
    if (step.event) {
        check(before == Phase::Connected);
        handle(*step.event);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    socketio::Protocol protocol(json{{"token", "t"}});
    std::size_t start = 0;
    for (;;) {
        const auto end = input.find('\x1e', start);
        const auto frame = input.substr(start, end == std::string_view::npos ? end : end - start);
        step_through(protocol, frame);

        const auto value = json::parse(frame, nullptr, /*allow_exceptions=*/false);
        if (!value.is_discarded()) {
            for (const auto& [name, parser] : service_events)
                if (auto event = parser(value)) check_event(*event);
        }
        (void)socketio::read_event(frame, false);

        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return 0;
}
