#pragma once
// The one event type of the application. Views attach messages to controls, finished tasks and
// streams end in them, and `App::update` applies them one at a time on the main thread.
//
// Carry a message through the toolkit as a `Message`, never as one of its variant structs:
// `toolkit::Payload{Message{Message::SubmitSignIn{}}}`, or simply `Message{...}` where a Payload
// is expected. The runtime hands the core only payloads that hold a `Message`.

#include "api/error.hpp"
#include "api/kinds.hpp"
#include "api/records.hpp"
#include "core/box.hpp"
#include "core/state.hpp"
#include "core/tray.hpp"
#include "files/outgoing.hpp"
#include "files/preview.hpp"
#include "i18n/i18n.hpp"
#include "realtime/event.hpp"
#include "toolkit/element.hpp"
#include "toolkit/task.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace bv {

namespace detail {
template <class T, class V>
inline constexpr bool is_alternative = false;
template <class T, class... A>
inline constexpr bool is_alternative<T, std::variant<A...>> = (std::is_same_v<T, A> || ...);
} // namespace detail

struct Message {
    // 0: the stored session checked at start; none when no token is stored, or when the keychain
    // did not answer in time (then `keychain_timed_out`).
    struct Restored {
        std::optional<api::Result<api::Session>> result;
        bool keychain_timed_out = false;
        friend bool operator==(const Restored&, const Restored&) = default;
    };
    // 1
    struct EmailChanged {
        std::string text;
        friend bool operator==(const EmailChanged&, const EmailChanged&) = default;
    };
    // 2
    struct PasswordChanged {
        std::string text;
        friend bool operator==(const PasswordChanged&, const PasswordChanged&) = default;
    };
    // 3
    struct SubmitSignIn {
        friend bool operator==(const SubmitSignIn&, const SubmitSignIn&) = default;
    };
    // 4
    struct SignedIn {
        api::Result<api::Session> result;
        friend bool operator==(const SignedIn&, const SignedIn&) = default;
    };
    // 5
    struct SignOut {
        friend bool operator==(const SignOut&, const SignOut&) = default;
    };
    // 6
    struct SetFilter {
        StatusFilter filter = StatusFilter::All;
        friend bool operator==(const SetFilter&, const SetFilter&) = default;
    };
    // 7: the filter asked for comes back with the answer.
    struct ListLoaded {
        StatusFilter filter = StatusFilter::All;
        api::Result<api::ConversationsPage> result;
        std::uint64_t request = 0; // the number of the request answered
        friend bool operator==(const ListLoaded&, const ListLoaded&) = default;
    };
    // 8
    struct OpenConversation {
        std::string id;
        friend bool operator==(const OpenConversation&, const OpenConversation&) = default;
    };
    // 9
    struct DetailLoaded {
        std::string id;
        api::Result<Box<api::ConversationDetail>> result;
        std::uint64_t request = 0; // the number of the request answered
        friend bool operator==(const DetailLoaded&, const DetailLoaded&) = default;
    };
    // 10
    struct ComposerAction {
        toolkit::EditorAction action;
        friend bool operator==(const ComposerAction&, const ComposerAction&) = default;
    };
    // 11
    struct Send {
        friend bool operator==(const Send&, const Send&) = default;
    };
    // 12
    struct SetStatus {
        ConversationStatus status = ConversationStatus::Active;
        friend bool operator==(const SetStatus&, const SetStatus&) = default;
    };
    // 13
    struct TakeOver {
        friend bool operator==(const TakeOver&, const TakeOver&) = default;
    };
    // 14: the conversation acted on; the failure, if any.
    struct ActionDone {
        std::string id;
        std::optional<api::ApiError> error;
        friend bool operator==(const ActionDone&, const ActionDone&) = default;
    };
    // 15
    struct OpenLink {
        std::string url;
        friend bool operator==(const OpenLink&, const OpenLink&) = default;
    };
    // 16
    struct AttachFiles {
        friend bool operator==(const AttachFiles&, const AttachFiles&) = default;
    };
    // 17: the conversation the files were picked for; one result per file read, in the order
    // picked: the file, or why it cannot be sent. Empty when the dialog was cancelled.
    struct FilesPicked {
        std::string id;
        std::vector<std::expected<files::Outgoing, i18n::Key>> results;
        friend bool operator==(const FilesPicked&, const FilesPicked&) = default;
    };
    // 18: index into the pending files.
    struct RemovePending {
        std::size_t index = 0;
        friend bool operator==(const RemovePending&, const RemovePending&) = default;
    };
    // 19: none when the picture could not be loaded.
    struct PreviewLoaded {
        std::string attachment_id;
        std::optional<files::Preview> preview;
        std::uint64_t request = 0; // the number of the download answered
        friend bool operator==(const PreviewLoaded&, const PreviewLoaded&) = default;
    };
    // 20
    struct UseDraft {
        friend bool operator==(const UseDraft&, const UseDraft&) = default;
    };
    // 21
    struct HideDraft {
        friend bool operator==(const HideDraft&, const HideDraft&) = default;
    };
    // 22
    struct TogglePanel {
        PanelKind kind = PanelKind::TeamChat;
        friend bool operator==(const TogglePanel&, const TogglePanel&) = default;
    };
    // 23
    struct TeamLoaded {
        std::string id;
        api::Result<std::vector<api::CollabMessage>> result;
        std::uint64_t request = 0; // the number of the request answered
        friend bool operator==(const TeamLoaded&, const TeamLoaded&) = default;
    };
    // 24
    struct SideInput {
        std::string text;
        friend bool operator==(const SideInput&, const SideInput&) = default;
    };
    // 25
    struct SubmitSide {
        friend bool operator==(const SubmitSide&, const SubmitSide&) = default;
    };
    // 26: what was posted, to which conversation; the failure, if any.
    struct SidePosted {
        PanelKind kind = PanelKind::TeamChat;
        std::string id;
        std::optional<api::ApiError> error;
        friend bool operator==(const SidePosted&, const SidePosted&) = default;
    };
    // 27: an api::Message id.
    struct ToggleTranslation {
        std::string message_id;
        friend bool operator==(const ToggleTranslation&, const ToggleTranslation&) = default;
    };
    // 28
    struct Translated {
        std::string message_id;
        api::Result<std::string> result;
        friend bool operator==(const Translated&, const Translated&) = default;
    };
    // 29: the conversation replied to; the created api::Message or the failure.
    struct Sent {
        std::string id;
        api::Result<api::Message> result;
        friend bool operator==(const Sent&, const Sent&) = default;
    };
    // 30: an api::Message id and the text to copy.
    struct CopyMessage {
        std::string message_id;
        std::string text;
        friend bool operator==(const CopyMessage&, const CopyMessage&) = default;
    };
    // 31
    struct Realtime {
        realtime::Event event;
        friend bool operator==(const Realtime&, const Realtime&) = default;
    };
    // 32
    struct Tick {
        friend bool operator==(const Tick&, const Tick&) = default;
    };
    // 33
    struct WindowFocused {
        bool focused = false;
        friend bool operator==(const WindowFocused&, const WindowFocused&) = default;
    };
    // 34
    struct Appearance {
        toolkit::Appearance appearance = toolkit::Appearance::Unknown;
        friend bool operator==(const Appearance&, const Appearance&) = default;
    };
    // 35
    struct CloseRequested {
        toolkit::WindowId window = 0;
        friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
    };
    // 36
    struct CreateTray {
        friend bool operator==(const CreateTray&, const CreateTray&) = default;
    };
    // 37
    struct Tray {
        TrayCommand command = TrayCommand::Open;
        friend bool operator==(const Tray&, const Tray&) = default;
    };
    // 38
    struct Autostart {
        AutostartState state = AutostartState::Unknown;
        friend bool operator==(const Autostart&, const Autostart&) = default;
    };
    // 39
    struct SetAutostart {
        bool enabled = false;
        friend bool operator==(const SetAutostart&, const SetAutostart&) = default;
    };
    // 40
    struct Quit {
        friend bool operator==(const Quit&, const Quit&) = default;
    };
    // 41: the end of every task whose outcome does not matter.
    struct Noop {
        friend bool operator==(const Noop&, const Noop&) = default;
    };
    // 42: a conversation's read mark answered; a failure is never shown.
    struct MarkedRead {
        std::string id;
        std::uint64_t request = 0; // the number of the request answered
        std::optional<api::ApiError> error;
        friend bool operator==(const MarkedRead&, const MarkedRead&) = default;
    };
    // 43: the end of the sign-out's deletion of the stored token; `token_kept` when the keychain
    // refused it or did not answer in time.
    struct SignedOut {
        bool token_kept = false;
        friend bool operator==(const SignedOut&, const SignedOut&) = default;
    };

    // 44: the thread's messages from `first` to `last` (ids) are in view.
    struct ThreadShown {
        std::string first;
        std::string last;
        friend bool operator==(const ThreadShown&, const ThreadShown&) = default;
    };

    using Value = std::variant<
        Restored, EmailChanged, PasswordChanged, SubmitSignIn, SignedIn, SignOut, SetFilter,
        ListLoaded, OpenConversation, DetailLoaded, ComposerAction, Send, SetStatus, TakeOver,
        ActionDone, OpenLink, AttachFiles, FilesPicked, RemovePending, PreviewLoaded, UseDraft,
        HideDraft, TogglePanel, TeamLoaded, SideInput, SubmitSide, SidePosted, ToggleTranslation,
        Translated, Sent, CopyMessage, Realtime, Tick, WindowFocused, Appearance, CloseRequested,
        CreateTray, Tray, Autostart, SetAutostart, Quit, Noop, MarkedRead, SignedOut, ThreadShown>;

    Value value;

    Message();
    template <class T>
    requires detail::is_alternative<T, Value> Message(T variant)
        : value(std::in_place_type<T>, std::move(variant)) {} // NOLINT: every variant is one
    // Defined in message.cpp: copying, moving, destroying and comparing the variant instantiate
    // every alternative's members, which is done once there instead of in every file.
    Message(const Message&);
    Message(Message&&) noexcept;
    Message& operator=(const Message&);
    Message& operator=(Message&&) noexcept;
    ~Message();

    // The variant's position in the table, 0 to 44.
    std::size_t tag() const { return value.index(); }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get() const {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const Message&, const Message&);
};

static_assert(std::variant_size_v<Message::Value> == 45);

// The answer of a call made for a signed-in session, as the effect runner hands it back: the
// token the call carried, and its message. `App::answer` applies it.
struct SessionAnswer {
    std::string token;
    Message message;
    friend bool operator==(const SessionAnswer&, const SessionAnswer&);
};

} // namespace bv
