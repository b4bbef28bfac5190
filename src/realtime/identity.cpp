/*
 * Hashes a live connection's identity, measures the text an event carries, and sends commands
 * through a handle.
 */
#include "realtime/event.hpp"
#include "realtime/queue.hpp"
#include "text/digest.hpp"

namespace bv::realtime {

// Fields go into the digest in a fixed order, so reordering them changes every hash; the status is
// not included.
std::size_t hash(const Identity& identity) {
    return static_cast<std::size_t>(text::Digest()
                                        .text(identity.base_url)
                                        .text(identity.token)
                                        .text(identity.agent_id)
                                        .text(identity.tenant_id)
                                        .value());
}

namespace {

// An absent text counts as zero bytes, the same as an empty one.
std::size_t optional_bytes(const std::optional<std::string>& text) {
    return text ? text->size() : 0;
}

struct EventBytes {
    std::size_t operator()(const Event::NewMessage& e) const { return e.conversation_id.size(); }
    std::size_t operator()(const Event::ConversationChanged& e) const {
        return optional_bytes(e.conversation_id);
    }
    std::size_t operator()(const Notification& n) const {
        return n.conversation_id.size() + optional_bytes(n.message_id) +
               optional_bytes(n.visitor_name) + n.content.size();
    }
    std::size_t operator()(const TeamMessage& t) const {
        return t.conversation_id.size() + optional_bytes(t.message_id) +
               optional_bytes(t.sender_id) + optional_bytes(t.sender_name) + t.content.size();
    }
    // Connection events carry no text, and Connected's command handle is not counted.
    std::size_t operator()(const Event::Connected&) const { return 0; }
    std::size_t operator()(const Event::Disconnected&) const { return 0; }
};

} // namespace

// The sum in bytes of the strings an event holds. For example, a Notification with a 10-byte
// conversation id, no message id, no visitor name and 20-byte content counts 30.
std::size_t text_bytes(const Event& event) {
    return std::visit(EventBytes{}, event.value);
}

void Commands::send(Command command) const {
    // A default-constructed handle has no queue, so sending on it does nothing.
    if (queue_) queue_->push(std::move(command));
}

} // namespace bv::realtime
