#pragma once
// The views: pure functions from the application state to the window's contents. The program
// calls `view`, `title` and `theme` after every batch of messages; they only read the state, and
// every control that acts carries a `Message` for the core.
//
//   view(app)   Screen::Starting  -> ui::start_screen(language)
//               Screen::Login     -> ui::sign_in(language, login)
//               Screen::Workspace -> ui::workspace(language, workspace, autostart)
//   title(app)  ui::title(screen is the inbox, unread sum)            (ui/title.hpp)
//   theme(app)  ui::theme(dark)                                       (ui/theme.hpp)

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"
#include "ui/sign_in.hpp"
#include "ui/theme.hpp"
#include "ui/title.hpp"

#include <string>

namespace bv {
struct App;
struct Login;
struct Workspace;
enum class AutostartState;
} // namespace bv

namespace bv::ui {

// The window's contents, title and theme for the application's state.
toolkit::Element view(const App& app);
std::string title(const App& app);
const toolkit::Theme& theme(const App& app);

// The start screen: the text of `Key::Loading` centred in the window (declared in sign_in.hpp).
//   toolkit::Element start_screen(Lang lang);

// The sign-in card for the `Screen::Login` state. The inputs (ids "email", "password") send
// `Message::EmailChanged` / `Message::PasswordChanged` on every edit and `Message::SubmitSignIn` on
// Enter, only while not busy; the button (id "sign-in") sends `Message::SubmitSignIn` only when not
// busy, the e-mail is not blank and the password is not empty.
toolkit::Element sign_in(Lang lang, const Login& login);

// The inbox screen for `Screen::Workspace`: the sidebar, the chat pane and, when open, the side
// panel, side by side under these widget ids.
inline constexpr const char* sidebar_id = "sidebar";
inline constexpr const char* chat_pane_id = "chat-pane";
inline constexpr const char* side_panel_id = "side-panel";
toolkit::Element workspace(Lang lang, const Workspace& workspace, AutostartState autostart);

} // namespace bv::ui
