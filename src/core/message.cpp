#include "core/message.hpp"

namespace bv {

Message::Message() : value(Noop{}) {}
Message::Message(const Message&) = default;
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(const Message&) = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;
bool operator==(const Message&, const Message&) = default;

bool operator==(const SessionAnswer&, const SessionAnswer&) = default;

} // namespace bv
