#include "core/message.hpp"

#include <type_traits>

namespace bv {

// The moves are declared noexcept, as the compiler would have made them: every kind moves without
// throwing.
static_assert(std::is_nothrow_move_constructible_v<Message::Value> &&
              std::is_nothrow_move_assignable_v<Message::Value>);

Message::Message() : value(Noop{}) {}
Message::Message(const Message&) = default;
Message::Message(Message&&) noexcept = default;
Message& Message::operator=(const Message&) = default;
Message& Message::operator=(Message&&) noexcept = default;
Message::~Message() = default;
bool operator==(const Message&, const Message&) = default;

bool operator==(const SessionAnswer&, const SessionAnswer&) = default;

} // namespace bv
