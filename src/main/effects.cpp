#include "main/effects.hpp"

#include "main/effects_answer.hpp"
#include "main/effects_desktop.hpp"
#include "main/effects_inbox.hpp"
#include "session_store/session_store.hpp"
#include "session_store/sign_out_mark.hpp"

#include <type_traits>
#include <utility>

namespace bv {

namespace {

Message noop() {
    return Message::Noop{};
}

struct Runner {
    const api::Api& api;
    std::chrono::milliseconds keychain_deadline;

    Message operator()(const command::Restore&) const {
        if (session_store::signed_out()) {
            // The agent signed out and the keychain kept that session's token: it is never
            // offered again. Deleting it now finishes the sign-out, and then the note can go.
            if (session_store::clear_within(keychain_deadline))
                (void)session_store::set_signed_out(false);
            return Message::Restored{std::nullopt};
        }
        const auto token = session_store::load_within(keychain_deadline);
        if (!token) return Message::Restored{.result = std::nullopt, .keychain_timed_out = true};
        if (!*token) return Message::Restored{std::nullopt};
        return Message::Restored{api.restore(**token)};
    }

    Message operator()(const command::SignIn& c) const {
        return Message::SignedIn{api.login(c.email, c.password.view())};
    }

    Message operator()(const command::StoreToken& c) const {
        // The keychain now holds this session's token, not a signed-out one: the next start may
        // restore it. Unless written, whatever the keychain held before stays, and so does the
        // note.
        if (session_store::store_within(c.token, keychain_deadline))
            (void)session_store::set_signed_out(false);
        return noop();
    }

    Message operator()(const command::ClearToken&) const {
        // Noted before the deletion is tried, so that neither a refusal nor the end of the
        // program while the keychain hangs can bring the session back at the next start.
        (void)session_store::set_signed_out(true);
        const auto cleared = session_store::clear_within(keychain_deadline);
        if (cleared) (void)session_store::set_signed_out(false);
        // Without any keychain nothing was kept that the agent must hear of; the note stays in
        // case one comes back with the token.
        return Message::SignedOut{.token_kept = !cleared && cleared.error() !=
                                                                session_store::Failure::Unusable};
    }

    Message operator()(const command::ForgetSession&) const {
        // Runs in the blocking pool like the other keychain calls; nothing waits for its Noop.
        (void)session_store::clear_within(keychain_deadline);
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
    return std::visit(Runner{api_, keychain_deadline_}, command);
}

toolkit::Lane Effects::lane(const toolkit::Payload& command) {
    const auto* c = command.get<Command>();
    if (!c) return toolkit::Lane::Service;
    return std::visit(
        [](const auto& one) {
            using C = std::decay_t<decltype(one)>;
            // The keychain's jobs run in the order the core asked for them: a sign-out's deletion
            // overtaken by the next sign-in's write would delete the new session's token. The
            // session restore reads the keychain first.
            constexpr bool keychain =
                std::is_same_v<C, command::Restore> || std::is_same_v<C, command::StoreToken> ||
                std::is_same_v<C, command::ClearToken> || std::is_same_v<C, command::ForgetSession>;
            // Previews are decoded after their download; the rest never reach the service.
            constexpr bool blocking =
                std::is_same_v<C, command::ReadAutostart> ||
                std::is_same_v<C, command::SetAutostart> ||
                std::is_same_v<C, command::NotificationPermission> ||
                std::is_same_v<C, command::Notify> || std::is_same_v<C, command::OpenLink> ||
                std::is_same_v<C, command::ReadFiles> || std::is_same_v<C, command::LoadPreview>;
            if constexpr (keychain) return toolkit::Lane::Ordered;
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
