#include "main/effects_desktop.hpp"

#include "desktop/autostart.hpp"
#include "desktop/open_link.hpp"
#include "notify/outbox.hpp"
#include "notify/show.hpp"

#include <exception>
#include <optional>
#include <string>
#include <thread>

namespace bv::effects {

namespace {

AutostartState state_of(std::optional<bool> on) {
    if (!on) return AutostartState::Unknown;
    return *on ? AutostartState::On : AutostartState::Off;
}

// A switch or a reading that ends without an answer leaves the state unknown, which hides the
// check box rather than showing a guess.
template <class F>
Message autostart(F read) {
    try {
        return Message::Autostart{state_of(read())};
    } catch (const std::exception&) {
        return Message::Autostart{AutostartState::Unknown};
    }
}

} // namespace

Message run(const command::ReadAutostart&) {
    return autostart([] { return desktop::starts_at_login(); });
}

Message run(const command::SetAutostart& command) {
    return autostart([on = command.enabled] { return desktop::set_starts_at_login(on); });
}

Message run(const command::NotificationPermission&) {
    // Nothing is kept of the answer: every notification is attempted regardless.
    notify::prepare();
    return Message::Noop{};
}

Message run(const command::Notify& command) {
    // Handed to the outbox, which bounds the deliveries under way and those waiting.
    notify::Outbox::shared().post(command.title, command.body);
    return Message::Noop{};
}

Message run(const command::OpenLink& command) {
    // Some openers return only when the browser they started ends. Their thread is left to run
    // on its own, so that nothing (quitting the program included) waits for a browser.
    std::thread([url = command.url] { desktop::open_link(url); }).detach();
    return Message::Noop{};
}

} // namespace bv::effects
