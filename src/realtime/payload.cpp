/*
 * Turns the first JSON argument of each live service event into an Event for the core. A table
 * pairs every event name with its parser, and event_of applies the chosen parser to the front of a
 * text payload's argument array. Every parser reads members through str_field, so missing,
 * mistyped and blank members all count as absent. Notifications and team messages also read the
 * nested "message" member through message_of, and conversation events always yield an event.
 */
#include "realtime/payload.hpp"

#include "text/ascii.hpp"
#include "text/trim.hpp"

namespace bv::realtime {

using nlohmann::json;

// Example: {"conversationId": " c1 "} gives "c1", while a value of "   " or 7 gives none.
std::optional<std::string> str_field(const json& value, std::string_view key) {
    if (!value.is_object()) return std::nullopt;
    const auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return text::non_blank(it->get_ref<const std::string&>());
}

namespace {

// The member "message" of the argument, when there is one (of any JSON type).
const json* message_of(const json& argument) {
    if (!argument.is_object()) return nullptr;
    const auto it = argument.find("message");
    return it == argument.end() ? nullptr : &*it;
}

} // namespace

std::optional<Event> parse_new_message(const json& argument) {
    auto id = str_field(argument, "conversationId");
    if (!id) return std::nullopt;
    return Event{Event::NewMessage{std::move(*id)}};
}

std::optional<Event> parse_notification(const json& argument) {
    auto conversation_id = str_field(argument, "conversationId");
    if (!conversation_id) return std::nullopt;
    const json* message = message_of(argument);
    // The visitor filter applies only when "senderType" is a string inside an object message. A
    // missing or non-string sender type lets the notification through, and "visitor" in any ASCII
    // case counts as a visitor.
    if (message && message->is_object()) {
        // The sender type is compared as received: a padded "VISITOR" is someone else.
        const auto it = message->find("senderType");
        if (it != message->end() && it->is_string() &&
            !text::equals_ascii_ignoring_case(it->get_ref<const std::string&>(), "VISITOR"))
            return std::nullopt;
    }
    Notification notification;
    notification.conversation_id = std::move(*conversation_id);
    // A message that is not an object, such as a bare string, leaves message_id empty and content
    // as "".
    if (message) {
        notification.message_id = str_field(*message, "id");
        notification.content = str_field(*message, "content").value_or("");
    }
    // The const operator[] needs an existing key, which is why contains is checked first. A
    // visitor that is not an object gives no name.
    if (argument.contains("visitor")) {
        const auto& visitor = argument["visitor"];
        // userEmail is used only when userName is missing, not a string or blank.
        notification.visitor_name = str_field(visitor, "userName");
        if (!notification.visitor_name) notification.visitor_name = str_field(visitor, "userEmail");
    }
    return Event{std::move(notification)};
}

std::optional<TeamMessage> team_message(const json& argument) {
    const json* message = message_of(argument);
    // The "message" member must be present, of any type, before the conversation id is even looked
    // at.
    if (!message) return std::nullopt;
    auto conversation_id = str_field(argument, "conversationId");
    if (!conversation_id) return std::nullopt;
    TeamMessage team;
    team.conversation_id = std::move(*conversation_id);
    team.message_id = str_field(*message, "id");
    if (message->is_object()) {
        if (const auto sender = message->find("sender"); sender != message->end()) {
            team.sender_id = str_field(*sender, "id");
            team.sender_name = str_field(*sender, "name");
        }
    }
    // Content falls back to "" when the message is not an object or has no usable content.
    team.content = str_field(*message, "content").value_or("");
    return team;
}

std::optional<Event> parse_team_message(const json& argument) {
    auto team = team_message(argument);
    if (!team) return std::nullopt;
    return Event{std::move(*team)};
}

std::optional<Event> parse_conversation(const json& argument) {
    auto id = str_field(argument, "conversationId");
    // When neither id is present the event still goes out, carrying an empty id.
    if (!id) id = str_field(argument, "id");
    return Event{Event::ConversationChanged{std::move(id)}};
}

// Five of the eight names share parse_conversation.
const std::array<ServiceEvent, 8> service_events{{
    {"message:new", &parse_new_message},
    {"notification:message", &parse_notification},
    {"collab:message:new", &parse_team_message},
    {"conversation:updated", &parse_conversation},
    {"conversation:assigned", &parse_conversation},
    {"conversation:status", &parse_conversation},
    {"conversation:new", &parse_conversation},
    {"conversation:ai-draft", &parse_conversation},
}};

// Only the front element is parsed. In [{"conversationId":"c1"}, 5], the trailing 5 is ignored.
std::optional<Event> event_of(const socketio::Payload& payload, Parser parser) {
    if (!payload.arguments || !payload.arguments->is_array() || payload.arguments->empty())
        return std::nullopt;
    return parser(payload.arguments->front());
}

} // namespace bv::realtime
