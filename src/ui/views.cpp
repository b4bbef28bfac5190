/*
 * Provides the app's top-level view, window title and theme, each read from the App. view()
 * chooses a screen by what app.screen holds. sign_in() turns the core's Login into the card's
 * plain values and wires the card's callbacks to core Messages.
 */
#include "ui/views.hpp"

#include "core/message.hpp"
#include "core/state.hpp"

namespace bv::ui {

toolkit::Element view(const App& app) {
    // The login screen is checked first, then the workspace; when the screen holds neither, the
    // start screen is shown.
    if (const auto* login = app.screen.login()) return sign_in(app.language, *login);
    if (const auto* ws = app.screen.workspace()) return workspace(app.language, *ws, app.autostart);
    return start_screen(app.language);
}

std::string title(const App& app) {
    // The unread count leads the title only while a workspace is shown; on any other screen the
    // sum is ignored.
    return title(app.screen.workspace() != nullptr, app.unread_sum());
}

const toolkit::Theme& theme(const App& app) {
    return theme(app.dark);
}

toolkit::Element sign_in(Lang lang, const Login& login) {
    // Each callback wraps the input's whole new text in its Message, so the core receives full
    // values rather than keystrokes.
    const SignInMessages messages{
        .email_changed = [](const std::string& text) -> toolkit::Payload {
            return Message{Message::EmailChanged{text}};
        },
        .password_changed = [](const std::string& text) -> toolkit::Payload {
            return Message{Message::PasswordChanged{text}};
        },
        .submit = Message{Message::SubmitSignIn{}},
    };
    return sign_in_card(lang,
                        {.email = login.email,
                         .password = login.password,
                         .busy = login.busy,
                         .error = login.error},
                        messages);
}

} // namespace bv::ui
