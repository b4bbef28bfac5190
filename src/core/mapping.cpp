/*
 * Wraps each toolkit window event, and each realtime event, in its own Message alternative and
 * returns it as a toolkit::Payload, with one plain function per kind of event.
 */
#include "core/mapping.hpp"

#include "core/message.hpp"

#include <utility>

namespace bv {

toolkit::Payload focus_message(bool focused) {
    return Message{Message::WindowFocused{focused}};
}

toolkit::Payload appearance_message(toolkit::Appearance appearance) {
    return Message{Message::Appearance{appearance}};
}

toolkit::Payload close_message(toolkit::WindowId window) {
    return Message{Message::CloseRequested{window}};
}

toolkit::Payload realtime_message(realtime::Event event) {
    return Message{Message::Realtime{std::move(event)}};
}

} // namespace bv
