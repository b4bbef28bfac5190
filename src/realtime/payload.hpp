#pragma once
// Turning the payloads of the service's live events into events for the core. A payload that
// does not fit gives no event and no message; only the conversation events always give one.

#include "realtime/event.hpp"
#include "realtime/packet.hpp"
#include "realtime/queue.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bv::realtime {

namespace socketio {
class ClientBuilder;
}

// The member `key` of a JSON object when it is a string, trimmed of Unicode white space at both
// ends; none when `value` is no object, the member is missing or no string, or nothing is left.
std::optional<std::string> str_field(const nlohmann::json& value, std::string_view key);

// Each parser reads the first argument of one event.
using Parser = std::optional<Event> (*)(const nlohmann::json& argument);

// "message:new"
std::optional<Event> parse_new_message(const nlohmann::json& argument);
// "notification:message": only messages of visitors are announced.
std::optional<Event> parse_notification(const nlohmann::json& argument);
// "collab:message:new"
std::optional<TeamMessage> team_message(const nlohmann::json& argument);
std::optional<Event> parse_team_message(const nlohmann::json& argument);
// "conversation:updated", "conversation:assigned", "conversation:status", "conversation:new",
// "conversation:ai-draft"
std::optional<Event> parse_conversation(const nlohmann::json& argument);

// The eight service events that the live channel listens to, each with its parser.
struct ServiceEvent {
    std::string_view name;
    Parser parser;
};
extern const std::array<ServiceEvent, 8> service_events;

// What the handler of an event makes of its payload: the parser applied to the first argument
// of a text payload; none for a binary payload or one without arguments.
std::optional<Event> event_of(const socketio::Payload& payload, Parser parser);

// Registers the handler (defined with the client, in handlers.cpp) of `event` on the client being
// configured: it parses the first argument of a text payload and queues the event, if any, through
// its own copy of `events`. Binary payloads and payloads without arguments give nothing.
socketio::ClientBuilder& on_payload(socketio::ClientBuilder& builder, std::string event,
                                    EventsSender events, Parser parser);

} // namespace bv::realtime
