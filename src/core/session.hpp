#pragma once
// The arms of the session flow: restoring the stored session, the sign-in card, signing out and
// ending the program.

#include "api/error.hpp"
#include "core/message.hpp"
#include "core/state.hpp"
#include "i18n/i18n.hpp"
#include "toolkit/task.hpp"

#include <optional>

namespace bv::session {

// The interface text of a failed call, shared by the restore, the sign-in card and the inbox.
i18n::Key error_key(const api::ApiError& error);

// The sign-in card, empty and with `error`, in place of whatever was shown. The task puts the
// keyboard focus into its e-mail field, so the agent can type at once.
toolkit::Task show_card(App& app, std::optional<i18n::Key> error = std::nullopt);
// Where the agent goes on typing on the card: the e-mail field, or the password field once an
// address is there.
toolkit::Task focus_card(const Login& login);

toolkit::Task restored(App& app, Message::Restored message);
toolkit::Task email_changed(App& app, Message::EmailChanged message);
toolkit::Task password_changed(App& app, Message::PasswordChanged message);
toolkit::Task submit_sign_in(App& app);
toolkit::Task signed_in(App& app, Message::SignedIn message);
toolkit::Task sign_out(App& app);
toolkit::Task signed_out(App& app, Message::SignedOut message);
toolkit::Task close_requested(const App& app, Message::CloseRequested message);

} // namespace bv::session
