#include "main/effects_answer.hpp"

#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace bv::effects {

namespace {

// The program's own failure, not the service's: the agent reads "something went wrong".
constexpr api::ApiError failed = api::ApiError::of(api::ApiError::Kind::Invalid);

struct Failure {
    // An unreachable service keeps the stored token for the next start; any other failure of the
    // check would delete it, and a token the service still takes must not go for our own fault.
    Message operator()(const command::Restore&) const {
        return Message::Restored{std::unexpected(api::ApiError::of(api::ApiError::Kind::Network))};
    }
    Message operator()(const command::SignIn&) const {
        return Message::SignedIn{std::unexpected(failed)};
    }
    Message operator()(const command::LoadList& c) const {
        return Message::ListLoaded{c.filter, std::unexpected(failed), c.request};
    }
    Message operator()(const command::LoadDetail& c) const {
        return Message::DetailLoaded{c.id, std::unexpected(failed), c.request};
    }
    Message operator()(const command::LoadTeam& c) const {
        return Message::TeamLoaded{c.id, std::unexpected(failed), c.request};
    }
    Message operator()(const command::LoadPreview& c) const {
        return Message::PreviewLoaded{c.attachment_id, std::nullopt, c.request};
    }
    Message operator()(const command::SendReply& c) const {
        return Message::Sent{c.id, std::unexpected(failed)};
    }
    Message operator()(const command::SetStatus& c) const {
        return Message::ActionDone{c.id, failed};
    }
    Message operator()(const command::Assign& c) const { return Message::ActionDone{c.id, failed}; }
    Message operator()(const command::PostSide& c) const {
        return Message::SidePosted{c.kind, c.id, failed};
    }
    Message operator()(const command::Translate& c) const {
        return Message::Translated{c.message_id, std::unexpected(failed)};
    }
    // Never shown, but it ends the mark's turn in the ledger.
    Message operator()(const command::MarkRead& c) const {
        return Message::MarkedRead{c.id, c.request, failed};
    }
    // A read that could not complete counts as nothing picked: the pending files and the error
    // line stay as they were.
    Message operator()(const command::ReadFiles& c) const { return Message::FilesPicked{c.id, {}}; }
    // Unknown hides the check box rather than showing a guess.
    Message operator()(const command::ReadAutostart&) const {
        return Message::Autostart{AutostartState::Unknown};
    }
    Message operator()(const command::SetAutostart&) const {
        return Message::Autostart{AutostartState::Unknown};
    }
    // Commands whose outcome does not matter end in Message::Noop, failed or not. Each is named,
    // so that a new command cannot fall here unnoticed.
    Message operator()(const command::StoreToken&) const { return Message::Noop{}; }
    // Whether the token went is not known: the agent is told it may still be stored.
    Message operator()(const command::ClearToken&) const {
        return Message::SignedOut{.token_kept = true};
    }
    Message operator()(const command::ForgetSession&) const { return Message::Noop{}; }
    Message operator()(const command::NotificationPermission&) const { return Message::Noop{}; }
    Message operator()(const command::Notify&) const { return Message::Noop{}; }
    Message operator()(const command::OpenLink&) const { return Message::Noop{}; }
};

struct Name {
    const char* operator()(const command::Restore&) const { return "restoring the session"; }
    const char* operator()(const command::SignIn&) const { return "signing in"; }
    const char* operator()(const command::StoreToken&) const { return "storing the session"; }
    const char* operator()(const command::ClearToken&) const { return "clearing the session"; }
    const char* operator()(const command::ForgetSession&) const { return "forgetting the session"; }
    const char* operator()(const command::ReadAutostart&) const { return "reading start at login"; }
    const char* operator()(const command::NotificationPermission&) const {
        return "preparing notifications";
    }
    const char* operator()(const command::LoadList&) const { return "loading the list"; }
    const char* operator()(const command::LoadDetail&) const { return "loading a conversation"; }
    const char* operator()(const command::LoadTeam&) const { return "loading a team chat"; }
    const char* operator()(const command::MarkRead&) const { return "marking read"; }
    const char* operator()(const command::LoadPreview&) const { return "loading a preview"; }
    const char* operator()(const command::SendReply&) const { return "sending a reply"; }
    const char* operator()(const command::SetStatus&) const { return "changing a status"; }
    const char* operator()(const command::Assign&) const { return "taking over"; }
    const char* operator()(const command::PostSide&) const { return "posting to the side panel"; }
    const char* operator()(const command::Translate&) const { return "translating"; }
    const char* operator()(const command::ReadFiles&) const { return "reading picked files"; }
    const char* operator()(const command::Notify&) const { return "notifying"; }
    const char* operator()(const command::SetAutostart&) const {
        return "switching start at login";
    }
    const char* operator()(const command::OpenLink&) const { return "opening a link"; }
};

} // namespace

toolkit::Payload wrap(const Command& command, Message message) {
    const auto* token = std::visit(
        [](const auto& c) -> const std::string* {
            if constexpr (requires { c.token; })
                return &c.token;
            else
                return nullptr;
        },
        command);
    if (!token) return toolkit::Payload(std::move(message));
    return toolkit::Payload(SessionAnswer{*token, std::move(message)});
}

Message failure_answer(const Command& command) {
    return std::visit(Failure{}, command);
}

void report_failure(const Command& command, const char* why) noexcept {
    // No allocation: this runs when memory may have run out.
    std::fprintf(stderr, "[brambleview] %s failed: %s\n", std::visit(Name{}, command), why);
}

} // namespace bv::effects
