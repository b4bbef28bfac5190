#pragma once
// What the live channel delivers to the core, and what the core sends back.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace bv::realtime {

struct Command {
    enum class Kind { Join, Leave };
    Kind kind = Kind::Join;
    std::string conversation_id;
    friend bool operator==(const Command&, const Command&) = default;
};

class CommandQueue; // one session's unbounded command queue (session.cpp)

// A cheap, cloneable handle to one session's command queue. Sending never blocks; once the
// session is over what is sent is discarded.
class Commands {
public:
    Commands() = default;
    explicit Commands(std::shared_ptr<CommandQueue> queue) : queue_(std::move(queue)) {}
    void send(Command command) const;
    // Handles are equal when they lead to the same queue.
    friend bool operator==(const Commands& a, const Commands& b) { return a.queue_ == b.queue_; }

private:
    std::shared_ptr<CommandQueue> queue_;
};

struct Notification {
    std::string conversation_id;
    std::optional<std::string> message_id;
    std::optional<std::string> visitor_name;
    std::string content;
    friend bool operator==(const Notification&, const Notification&) = default;
};

struct TeamMessage {
    std::string conversation_id;
    std::optional<std::string> message_id;
    std::optional<std::string> sender_id;
    std::optional<std::string> sender_name;
    std::string content;
    friend bool operator==(const TeamMessage&, const TeamMessage&) = default;
};

struct Event {
    struct Connected {
        Commands commands;
        friend bool operator==(const Connected&, const Connected&) = default;
    };
    struct Disconnected {
        friend bool operator==(const Disconnected&, const Disconnected&) = default;
    };
    struct NewMessage {
        std::string conversation_id;
        friend bool operator==(const NewMessage&, const NewMessage&) = default;
    };
    struct ConversationChanged {
        std::optional<std::string> conversation_id;
        friend bool operator==(const ConversationChanged&, const ConversationChanged&) = default;
    };
    std::variant<Connected, Disconnected, NewMessage, Notification, TeamMessage,
                 ConversationChanged>
        value;
    friend bool operator==(const Event&, const Event&) = default;
};

// The key of one live connection. Its hash leaves the status out, so a change of status alone
// never restarts the channel.
struct Identity {
    std::string base_url;
    std::string token;
    std::string agent_id;
    std::string tenant_id;
    std::optional<std::string> status;
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::size_t hash(const Identity& identity);

} // namespace bv::realtime
