/*
 * Reads the Engine.IO and Socket.IO text framing of one connection, moving Protocol through its
 * phases. Opening expects the open packet, takes its ping timing and replies with the namespace
 * connect request. Connecting answers pings until the namespace accepts with "40" or refuses with
 * "44". Connected answers pings, decodes event packets through read_event and ends on close or
 * disconnect packets. end() moves to Ended, after which receive returns empty steps.
 */
#include "realtime/protocol.hpp"

#include <algorithm>
#include <cstdint>

namespace bv::realtime::socketio {

using nlohmann::json;

namespace {

// A refusal's reason goes into a line on standard error: a few hundred bytes say enough.
constexpr std::size_t longest_reason = 300;

// The first `limit` bytes of `text`, not cutting a UTF-8 sequence in two.
std::string shortened(std::string text, std::size_t limit) {
    // Continuation bytes look like 10xxxxxx, so the cut backs up to a lead byte. Example: with
    // limit 4 and "abc" followed by a two-byte é at indexes 3 and 4, text[4] is a continuation
    // byte, so end becomes 3 and the result is "abc…".
    if (text.size() <= limit) return text;
    auto end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text + "…";
}

std::chrono::milliseconds millis(const json& handshake, const char* key,
                                 std::chrono::milliseconds fallback) {
    const auto it = handshake.find(key);
    // Negative, fractional or non-numeric values fall back to the defaults of 25000 ms and 20000
    // ms.
    if (it == handshake.end() || !it->is_number_unsigned()) return fallback;
    // A day at most: longer waits would overflow the deadlines computed from them.
    return std::chrono::milliseconds(
        std::min<std::uint64_t>(it->get<std::uint64_t>(), 24ull * 3600 * 1000));
}

} // namespace

std::string dump(const json& value) {
    // Compact output that keeps non-ASCII characters as UTF-8 rather than escaping them.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string event_frame(std::string_view name, const json& argument) {
    // "4" is the Engine.IO message type and "2" the Socket.IO event type. For example,
    // ("heartbeat", {"userType":"agent"}) becomes 42["heartbeat",{"userType":"agent"}].
    return "42" + dump(json::array({name, argument}));
}

std::optional<Received> read_event(std::string_view data, bool binary) {
    // Optional namespace ("/name,") and acknowledgement id before the JSON array.
    if (data.starts_with('/')) {
        const auto comma = data.find(',');
        // Only the main namespace "/" is accepted. "/admin,[...]" or a leading "/" with no comma
        // gives none.
        if (comma == std::string_view::npos || data.substr(0, comma) != "/") return std::nullopt;
        data.remove_prefix(comma + 1);
    }
    // Strips an acknowledgement id, so 12["x"] reads as ["x"].
    while (!data.empty() && data[0] >= '0' && data[0] <= '9')
        data.remove_prefix(1);
    // Parsing does not throw: unreadable text yields a discarded value, which fails the array
    // check below.
    auto message = json::parse(data, nullptr, false);
    if (!message.is_array() || message.empty() || !message[0].is_string()) return std::nullopt;
    Received received;
    received.name = std::move(message[0].get_ref<std::string&>());
    // A binary event keeps its name only; its arguments stay none, so event_of gives nothing for
    // it.
    if (!binary) {
        message.erase(message.begin());
        received.payload.arguments = std::move(message);
    }
    return received;
}

// Built once from `auth` and sent as the reply to the open packet.
Protocol::Protocol(const json& auth) : connect_request_("40" + dump(auth)) {}

Step Protocol::receive(std::string_view frame) {
    switch (phase_) {
    case Phase::Opening:
        return opening(frame);
    case Phase::Connecting:
        return connecting(frame);
    case Phase::Connected:
        return connected(frame);
    case Phase::Ended:
        break;
    }
    return {};
}

Step Protocol::end(Step step, bool failed, std::string description) {
    phase_ = Phase::Ended;
    // An ending step never asks for a write, whatever the caller put in it.
    step.reply.reset();
    step.ending = Ending{failed, std::move(description)};
    return step;
}

// Engine.IO open packet: 0{"sid":..., "pingInterval":..., "pingTimeout":...}
Step Protocol::opening(std::string_view frame) {
    if (!frame.starts_with('0')) return end({}, true, "Engine.IO: no open packet");
    const auto handshake = json::parse(frame.substr(1), nullptr, false);
    if (!handshake.is_object()) return end({}, true, "Engine.IO: unreadable open packet");
    const Timing fallback;
    Step step;
    step.timing = Timing{millis(handshake, "pingInterval", fallback.ping_interval),
                         millis(handshake, "pingTimeout", fallback.ping_timeout)};
    // The open packet counts as a sign of life, starting the first ping deadline.
    step.pinged = true;
    step.reply = connect_request_;
    phase_ = Phase::Connecting;
    return step;
}

// Until the namespace answers the connect request, only pings, the answer and a close count.
Step Protocol::connecting(std::string_view frame) {
    Step step;
    // A pong echoes the ping's trailing data, so "2probe" is answered with "3probe".
    if (frame.starts_with('2')) {
        step.pinged = true;
        step.pong = true;
        step.reply = "3" + std::string(frame.substr(1));
    } else if (frame.starts_with("40")) {
        step.connected = true;
        phase_ = Phase::Connected;
    } else if (frame.starts_with("44")) {
        const auto error = json::parse(frame.substr(2), nullptr, false);
        std::string message = "no reason given";
        if (error.is_object()) {
            const auto it = error.find("message");
            if (it != error.end() && it->is_string())
                message = shortened(it->get<std::string>(), longest_reason);
        }
        return end(std::move(step), true, "the service refused the connection: " + message);
    } else if (frame.starts_with('1')) {
        return end(std::move(step), true, "the service closed the connection");
    }
    return step;
}

Step Protocol::connected(std::string_view frame) {
    Step step;
    if (frame.empty()) return step;
    switch (frame[0]) {
    case '1':
        // An Engine.IO close or a Socket.IO disconnect ("41") ends cleanly, while a connect error
        // ("44") ends as failed.
        return end(std::move(step), false, "closed by the service");
    case '2':
        step.pinged = true;
        step.pong = true;
        step.reply = "3" + std::string(frame.substr(1));
        break;
    case '4': {
        const auto packet = frame.substr(1);
        if (packet.empty()) break;
        switch (packet[0]) {
        case '1':
            return end(std::move(step), false, "the service ended the session");
        case '2':
            step.event = read_event(packet.substr(1), false);
            break;
        case '4':
            return end(std::move(step), true, "the service refused the session");
        case '5': {
            // 5<attachments>-[...]
            const auto dash = packet.find('-');
            if (dash != std::string_view::npos)
                step.event = read_event(packet.substr(dash + 1), true);
            break;
        }
        // Covers "40" and "43" among others.
        default: // connect confirmations and acknowledgements
            break;
        }
        break;
    }
    default: // pong, noop, upgrade: nothing to do over a WebSocket-only connection
        break;
    }
    return step;
}

} // namespace bv::realtime::socketio
