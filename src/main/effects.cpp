#include "main/effects.hpp"

#include "main/effects_answer.hpp"
#include "main/effects_desktop.hpp"
#include "main/effects_inbox.hpp"
#include "session_store/session_store.hpp"

#include <type_traits>
#include <utility>

namespace bv {

namespace {

Message noop() {
    return Message::Noop{};
}

struct Runner {
    const api::Api& api;

    Message operator()(const command::Restore&) const {
        const auto token = session_store::load();
        if (!token) return Message::Restored{std::nullopt};
        return Message::Restored{api.restore(*token)};
    }

    Message operator()(const command::SignIn& c) const {
        return Message::SignedIn{api.login(c.email, c.password.view())};
    }

    Message operator()(const command::StoreToken& c) const {
        session_store::store(c.token);
        return noop();
    }

    Message operator()(const command::ClearToken&) const {
        session_store::clear();
        return noop();
    }

    Message operator()(const command::ForgetSession&) const {
        // Runs in the blocking pool like the other keychain calls; nothing waits for its Noop.
        session_store::clear();
        return noop();
    }

    Message operator()(const command::LoadList& c) const {
        return Message::ListLoaded{c.filter, api.conversations(c.token, c.filter), c.request};
    }

    Message operator()(const command::LoadDetail& c) const {
        auto result = api.detail(c.token, c.id);
        if (!result) return Message::DetailLoaded{c.id, std::unexpected(result.error()), c.request};
        return Message::DetailLoaded{c.id, Box<api::ConversationDetail>(std::move(*result)),
                                     c.request};
    }

    Message operator()(const command::LoadTeam& c) const {
        auto result = api.collab(c.token, c.id);
        // The read mark follows only a loaded chat, and its outcome does not matter.
        if (result) (void)api.collab_read(c.token, c.id);
        return Message::TeamLoaded{c.id, std::move(result), c.request};
    }

    Message operator()(const command::MarkRead& c) const {
        auto result = api.mark_read(c.token, c.id);
        std::optional<api::ApiError> error;
        if (!result) error = result.error();
        return Message::MarkedRead{c.id, c.request, std::move(error)};
    }

    // Acting on the open conversation (effects_inbox.cpp).
    Message operator()(const command::LoadPreview& c) const { return effects::run(api, c); }
    Message operator()(const command::SendReply& c) const { return effects::run(api, c); }
    Message operator()(const command::SetStatus& c) const { return effects::run(api, c); }
    Message operator()(const command::Assign& c) const { return effects::run(api, c); }
    Message operator()(const command::PostSide& c) const { return effects::run(api, c); }
    Message operator()(const command::Translate& c) const { return effects::run(api, c); }
    Message operator()(const command::ReadFiles& c) const { return effects::run(c); }

    // The desktop's commands (effects_desktop.cpp).
    Message operator()(const command::ReadAutostart& c) const { return effects::run(c); }
    Message operator()(const command::NotificationPermission& c) const { return effects::run(c); }
    Message operator()(const command::Notify& c) const { return effects::run(c); }
    Message operator()(const command::SetAutostart& c) const { return effects::run(c); }
    Message operator()(const command::OpenLink& c) const { return effects::run(c); }
};

} // namespace

Message Effects::run(const Command& command) const {
    return std::visit(Runner{api_}, command);
}

toolkit::Lane Effects::lane(const toolkit::Payload& command) {
    const auto* c = command.get<Command>();
    if (!c) return toolkit::Lane::Service;
    return std::visit(
        [](const auto& one) {
            using C = std::decay_t<decltype(one)>;
            // The session restore reads the keychain first; previews are decoded after their
            // download; the rest of these never reach the service.
            constexpr bool blocking =
                std::is_same_v<C, command::Restore> || std::is_same_v<C, command::StoreToken> ||
                std::is_same_v<C, command::ClearToken> ||
                std::is_same_v<C, command::ForgetSession> ||
                std::is_same_v<C, command::ReadAutostart> ||
                std::is_same_v<C, command::SetAutostart> ||
                std::is_same_v<C, command::NotificationPermission> ||
                std::is_same_v<C, command::Notify> || std::is_same_v<C, command::OpenLink> ||
                std::is_same_v<C, command::ReadFiles> || std::is_same_v<C, command::LoadPreview>;
            return blocking ? toolkit::Lane::Blocking : toolkit::Lane::Service;
        },
        *c);
}

toolkit::Payload Effects::refused(const toolkit::Payload& command) {
    const auto* c = command.get<Command>();
    if (!c) return {};
    effects::report_failure(*c, "no thread to run it");
    return effects::wrap(*c, effects::failure_answer(*c));
}

toolkit::Executor Effects::executor() const {
    return toolkit::Executor(
        [runner = *this](const toolkit::Payload& command) { return runner(command); }, &lane,
        &refused);
}

toolkit::Payload Effects::operator()(const toolkit::Payload& command) const {
    const auto* c = command.get<Command>();
    if (!c) return Message{Message::Noop{}};
    return effects::answer(*c, [&] { return run(*c); });
}

} // namespace bv
