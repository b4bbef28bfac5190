#pragma once
// What the Socket.IO client hands to the handler of a received event.

#include <nlohmann/json.hpp>

#include <optional>

namespace bv::realtime::socketio {

// The list of the event's JSON arguments for a text packet, none for a packet with binary
// attachments (those are not read).
struct Payload {
    std::optional<nlohmann::json> arguments;
};

} // namespace bv::realtime::socketio
