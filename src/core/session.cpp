#include "core/session.hpp"

#include "api/secret.hpp"
#include "core/command.hpp"
#include "core/tasks.hpp"
#include "text/trim.hpp"

#include <string>
#include <utility>

namespace bv::session {

using toolkit::Task;

i18n::Key error_key(const api::ApiError& error) {
    using Kind = api::ApiError::Kind;
    switch (error.kind) {
    case Kind::Network:
        return i18n::Key::Unreachable;
    case Kind::Unauthorized:
        return i18n::Key::SessionExpired;
    case Kind::NotAgent:
        return i18n::Key::AgentsOnly;
    case Kind::Forbidden:
        return i18n::Key::NotAllowed;
    case Kind::BadCredentials:
        return i18n::Key::WrongCredentials;
    case Kind::RateLimited:
        return i18n::Key::TooManyAttempts;
    case Kind::HttpStatus:
    case Kind::Invalid:
        return i18n::Key::SomethingWrong;
    }
    return i18n::Key::SomethingWrong;
}

Task show_card(App& app, std::optional<i18n::Key> error) {
    app.screen = Screen::sign_in(error);
    return focus_card(*app.screen.login());
}

Task focus_card(const Login& login) {
    return focus_widget(text::trim(login.email).empty() ? email_input_id : password_input_id);
}

Task restored(App& app, Message::Restored message) {
    // A keychain that does not answer keeps the start waiting no longer: the card says why the
    // agent has to sign in, and the token, if any, stays for the next start.
    if (!message.result)
        return show_card(app, message.keychain_timed_out
                                  ? std::optional(i18n::Key::KeychainTimedOut)
                                  : std::nullopt);
    if (*message.result) return app.enter(std::move(**message.result));
    const auto error = message.result->error();
    auto focus = show_card(app, error_key(error));
    // An unreachable service says nothing about the token: keep it for the next start.
    if (error.kind == api::ApiError::Kind::Network) return focus;
    return batch({perform(command::ForgetSession{}), std::move(focus)});
}

Task email_changed(App& app, Message::EmailChanged message) {
    auto* login = app.screen.login();
    login->email = std::move(message.text);
    login->error.reset();
    return Task::none();
}

Task password_changed(App& app, Message::PasswordChanged message) {
    auto* login = app.screen.login();
    api::wipe(login->password); // the text it replaces goes without a trace
    login->password = std::move(message.text);
    login->error.reset();
    return Task::none();
}

Task submit_sign_in(App& app) {
    auto* login = app.screen.login();
    // The request carries the trimmed address; the card keeps what was typed. The password is
    // sent as typed: blanks are a password like any other.
    const auto email = text::trim(login->email);
    if (login->busy || email.empty() || login->password.empty()) return Task::none();
    login->busy = true;
    login->error.reset();
    return perform(command::SignIn{.email = std::string(email), .password = login->password});
}

Task signed_in(App& app, Message::SignedIn message) {
    if (message.result) {
        // The card goes with its password; the password is not needed any more.
        if (auto* login = app.screen.login()) api::wipe(login->password);
        auto token = message.result->token;
        // The inbox opens at once; it does not wait for the keychain.
        return batch({perform(command::StoreToken{std::move(token)}),
                      app.enter(std::move(*message.result))});
    }
    auto* login = app.screen.login();
    login->busy = false;
    api::wipe(login->password);
    login->error = error_key(message.result.error());
    // The card's fields were disabled while the request ran, so the focus left them: it goes back
    // to the emptied password under the address typed.
    return focus_card(*login);
}

Task sign_out(App& app) {
    auto focus = show_card(app);
    return batch({perform(command::ClearToken{}), std::move(focus)});
}

Task signed_out(App& app, Message::SignedOut message) {
    auto* login = app.screen.login();
    // The next start will not restore the kept token (the effect runner noted the sign-out in the
    // program's settings), but the agent is told that it is still in the keychain. A card already
    // signing in again has moved on.
    if (!message.token_kept || login->busy) return Task::none();
    login->error = i18n::Key::TokenNotDeleted;
    return Task::none();
}

Task close_requested(const App& app, Message::CloseRequested) {
    // On the inbox closing only hides the window, so live events and notifications go on.
    if (app.screen.workspace()) return act(toolkit::Action::Kind::Minimise);
    return act(toolkit::Action::Kind::Quit);
}

} // namespace bv::session
