#include "main/effects_desktop.hpp"

namespace bv::effects {

Message run(const command::ReadAutostart&) {
    // Start at login is not managed by the program yet: the state stays unknown.
    return Message::Autostart{AutostartState::Unknown};
}

Message run(const command::NotificationPermission&) {
    // Delivered once the platform's notification service is wired in.
    return Message::Noop{};
}

Message run(const command::Notify&) {
    // Delivered once the platform's notification service is wired in.
    return Message::Noop{};
}

} // namespace bv::effects
