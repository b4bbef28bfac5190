#pragma once
// The core's descriptions of I/O. `App::update` returns them inside `toolkit::Task::perform`; the
// effect runner (effects.cpp) performs each on a worker thread and answers with one `Message`.
// Every command owns copies of what it needs (token, ids, texts), so a later change of the state
// cannot reach a request already started, and commands compare with == so tests can check what
// the core asked for.

#include "api/kinds.hpp"
#include "api/secret.hpp"
#include "files/outgoing.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bv {

namespace command {

// The stored token checked with the service; ends in Message::Restored.
struct Restore {
    friend bool operator==(const Restore&, const Restore&) = default;
};

// Ends in Message::SignedIn.
struct SignIn {
    std::string email;    // trimmed
    api::Secret password; // wiped when the command goes
    friend bool operator==(const SignIn&, const SignIn&) = default;
};

// Writes the token to the keychain after a sign-in; ends in Message::Noop.
struct StoreToken {
    std::string token;
    friend bool operator==(const StoreToken&, const StoreToken&) = default;
};

// Deletes the stored token on sign-out, on the blocking pool; ends in Message::SignedOut.
struct ClearToken {
    friend bool operator==(const ClearToken&, const ClearToken&) = default;
};

// Deletes the stored token after a refused session, so that the next start does not offer the
// dead token again. Nothing waits for it: its Message::Noop only says it is over.
struct ForgetSession {
    friend bool operator==(const ForgetSession&, const ForgetSession&) = default;
};

// Reads whether the program starts at login; ends in Message::Autostart.
struct ReadAutostart {
    friend bool operator==(const ReadAutostart&, const ReadAutostart&) = default;
};

// Asks for permission to show notifications; ends in Message::Noop.
struct NotificationPermission {
    friend bool operator==(const NotificationPermission&, const NotificationPermission&) = default;
};

// The first page of the list for a status tab; ends in Message::ListLoaded.
struct LoadList {
    std::string token;
    StatusFilter filter = StatusFilter::All;
    std::uint64_t request = 0; // its number in the ledger; the answer carries it back
    friend bool operator==(const LoadList&, const LoadList&) = default;
};

// A conversation's thread; ends in Message::DetailLoaded.
struct LoadDetail {
    std::string token;
    std::string id;
    std::uint64_t request = 0; // its number in the ledger; the answer carries it back
    friend bool operator==(const LoadDetail&, const LoadDetail&) = default;
};

// A conversation's team chat, then its read mark; ends in Message::TeamLoaded.
struct LoadTeam {
    std::string token;
    std::string id;
    std::uint64_t request = 0; // its number in the ledger; the answer carries it back
    friend bool operator==(const LoadTeam&, const LoadTeam&) = default;
};

// Marks a conversation read; ends in Message::MarkedRead, whose failure is never shown.
struct MarkRead {
    std::string token;
    std::string id;
    std::uint64_t request = 0; // its number in the ledger; the answer carries it back
    friend bool operator==(const MarkRead&, const MarkRead&) = default;
};

// An image attachment downloaded (no token: the link is the service's own) and decoded into a
// preview on the worker; ends in Message::PreviewLoaded, with none on any failure.
struct LoadPreview {
    std::string attachment_id;
    std::string link;
    std::uint64_t request = 0; // its number; the answer carries it back
    friend bool operator==(const LoadPreview&, const LoadPreview&) = default;
};

// A reply to a conversation: JSON when it carries no files, else one multipart form; ends in
// Message::Sent. The files' bytes are shared with the pending list.
struct SendReply {
    std::string token;
    std::string id;
    std::string text; // trimmed
    std::vector<files::Outgoing> files;
    friend bool operator==(const SendReply&, const SendReply&) = default;
};

// A conversation's status change; ends in Message::ActionDone.
struct SetStatus {
    std::string token;
    std::string id;
    ConversationStatus status = ConversationStatus::Active;
    friend bool operator==(const SetStatus&, const SetStatus&) = default;
};

// A conversation taken over by the signed-in agent; ends in Message::ActionDone.
struct Assign {
    std::string token;
    std::string id;
    std::string agent_id;
    friend bool operator==(const Assign&, const Assign&) = default;
};

// A team message or an internal note; ends in Message::SidePosted.
struct PostSide {
    std::string token;
    std::string id;
    PanelKind kind = PanelKind::TeamChat;
    std::string text; // trimmed
    friend bool operator==(const PostSide&, const PostSide&) = default;
};

// One message translated into the interface language; ends in Message::Translated.
struct Translate {
    std::string token;
    std::string message_id;
    std::string language; // "en", "tr", "de" or "es"
    friend bool operator==(const Translate&, const Translate&) = default;
};

// The files chosen in the dialog, read and checked on the blocking pool; ends in
// Message::FilesPicked for the conversation they were picked for.
struct ReadFiles {
    std::string id;
    std::vector<std::string> paths;
    friend bool operator==(const ReadFiles&, const ReadFiles&) = default;
};

// The live inbox and the desktop.

// Shows one system notification; ends in Message::Noop whatever happened.
struct Notify {
    std::string title;
    std::string body;
    friend bool operator==(const Notify&, const Notify&) = default;
};

// Switches start at login on or off; ends in Message::Autostart with the state read afterwards.
struct SetAutostart {
    bool enabled = false;
    friend bool operator==(const SetAutostart&, const SetAutostart&) = default;
};

// Opens an https link in the default browser; ends in Message::Noop at once, without waiting
// for the opener.
struct OpenLink {
    std::string url;
    friend bool operator==(const OpenLink&, const OpenLink&) = default;
};

} // namespace command

using Command = std::variant<
    // The session and start-up.
    command::Restore, command::SignIn, command::StoreToken, command::ClearToken,
    command::ForgetSession, command::ReadAutostart, command::NotificationPermission,
    // The inbox and the open conversation.
    command::LoadList, command::LoadDetail, command::LoadTeam, command::MarkRead,
    command::LoadPreview, command::SendReply, command::SetStatus, command::Assign,
    command::PostSide, command::Translate, command::ReadFiles,
    // The live inbox and the desktop.
    command::Notify, command::SetAutostart, command::OpenLink>;

} // namespace bv
