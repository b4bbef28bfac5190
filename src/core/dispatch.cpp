/*
 * Maps each message to the screens that may apply it by the type its variant holds: one generic
 * lambda is visited, each branch is an if constexpr on the decayed type and returns a Scope, and
 * any type not named in the two lists falls to Inbox.
 */
#include "core/dispatch.hpp"

#include <type_traits>

namespace bv {

Scope scope(const Message& message) {
    return std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Message::SignedIn>) {
                // Only the sign-in result looks at its value: a success is Anywhere, so it opens
                // the inbox on whichever screen is shown, while a failure stays with the sign-in
                // card.
                return m.result ? Scope::Anywhere : Scope::SignIn;
            } else if constexpr (std::is_same_v<M, Message::EmailChanged> ||
                                 std::is_same_v<M, Message::PasswordChanged> ||
                                 std::is_same_v<M, Message::SubmitSignIn> ||
                                 std::is_same_v<M, Message::SignedOut>) {
                return Scope::SignIn;
            } else if constexpr (std::is_same_v<M, Message::Restored> ||
                                 std::is_same_v<M, Message::SignOut> ||
                                 std::is_same_v<M, Message::CloseRequested> ||
                                 std::is_same_v<M, Message::Quit> ||
                                 std::is_same_v<M, Message::Noop> ||
                                 std::is_same_v<M, Message::WindowFocused> ||
                                 std::is_same_v<M, Message::Appearance> ||
                                 std::is_same_v<M, Message::OpenLink> ||
                                 std::is_same_v<M, Message::CreateTray> ||
                                 std::is_same_v<M, Message::Tray> ||
                                 std::is_same_v<M, Message::Autostart> ||
                                 std::is_same_v<M, Message::SetAutostart> ||
                                 std::is_same_v<M, Message::CopyMessage>) {
                return Scope::Anywhere;
            } else {
                return Scope::Inbox;
            }
        },
        message.value);
}

} // namespace bv
