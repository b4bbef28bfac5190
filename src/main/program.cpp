/*
 * Routes the toolkit's payloads into the core (plain messages to update, token-tagged answers to
 * answer) and adds the tray menu and, when named, the live channel to the core's subscriptions.
 */
#include "main/program.hpp"

#include "core/message.hpp"
#include "main/streams.hpp"

namespace bv {

toolkit::Task AppProgram::update(const toolkit::Payload& message) {
    if (const auto* m = message.get<Message>()) return app_.update(*m);
    // The answer keeps the token its call was made with, so the core can set aside answers from an
    // earlier session.
    if (const auto* a = message.get<SessionAnswer>()) return app_.answer(*a);
    return toolkit::Task::none();
}

std::vector<toolkit::Subscription> AppProgram::subscriptions() const {
    auto subscriptions = app_.subscription();
    subscriptions.push_back(tray_menu());
    // Its status checks go through a clone of the program's client.
    if (auto identity = app_.live_channel())
        subscriptions.push_back(live_channel(std::move(*identity), app_.api));
    return subscriptions;
}

} // namespace bv
