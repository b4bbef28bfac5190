#include "main/effects_desktop.hpp"

#include "notify/show.hpp"

namespace bv::effects {

Message run(const command::ReadAutostart&) {
    // Start at login is not managed by the program yet: the state stays unknown.
    return Message::Autostart{AutostartState::Unknown};
}

Message run(const command::NotificationPermission&) {
    // Nothing is kept of the answer: every notification is attempted regardless.
    notify::prepare();
    return Message::Noop{};
}

Message run(const command::Notify& command) {
    notify::show(command.title, command.body);
    return Message::Noop{};
}

} // namespace bv::effects
