#pragma once
// The interface texts: one fixed table of texts in four languages.

#include <cstdint>
#include <string_view>

namespace bv::i18n {

enum class Lang : std::uint8_t { English, Turkish, German, Spanish };

// "en", "tr", "de", "es": also the target language of a translation.
std::string_view code(Lang lang);

// The language of a locale identifier: its first two characters, lower-cased.
Lang from_locale(std::string_view locale);

// The locale the interface language is taken from: the first entry of the preferred-languages
// list (`LANGUAGE` on Linux: colon-separated, "de_DE:en") that names one of the four languages,
// else the system locale. Entries of other languages, and "C" or "POSIX", are passed over.
std::string_view interface_locale(std::string_view languages, std::string_view system_locale);

enum class Key : std::uint8_t {
    SignInTitle,
    SignInSubtitle,
    Email,
    Password,
    SignIn,
    SigningIn,
    SignOut,
    WrongCredentials,
    AgentsOnly,
    Unreachable,
    TooManyAttempts,
    SomethingWrong,
    SessionExpired,
    FilterAll,
    FilterActive,
    FilterWaiting,
    FilterClosed,
    NoConversations,
    PickConversation,
    Visitor,
    AssistantName,
    AutomaticMessage,
    You,
    ComposerPlaceholder,
    Send,
    Copy,
    Copied,
    Online,
    Offline,
    Connecting,
    Live,
    NewMessage,
    Loading,
    AssignedTo,
    Unassigned,
    TakeOver,
    PutOnHold,
    Resume,
    Close,
    Reopen,
    Quit,
    NotAllowed,
    Draft,
    DraftCheck,
    UseDraft,
    HideDraft,
    Translate,
    Translating,
    HideTranslation,
    TeamChat,
    Notes,
    NoTeamMessages,
    NoNotes,
    TeamPlaceholder,
    NotePlaceholder,
    Add,
    InternalHint,
    TeamMember,
    AttachFile,
    FileTypeRejected,
    FileTooLarge,
    FileUnreadable,
    TooManyFiles,
    OpenApp,
    StartAtLogin,
    // The sign-in card after a sign-out whose token the keychain kept, and after a start whose
    // keychain did not answer.
    TokenNotDeleted,
    KeychainTimedOut,
    ReplyMayHaveArrived,
    PostMayHaveArrived,
};

inline constexpr std::size_t key_count = 69;

// The text of a key in a language: constant, lives as long as the program.
std::string_view t(Lang lang, Key key);

} // namespace bv::i18n

namespace bv {
using i18n::Lang;
} // namespace bv
