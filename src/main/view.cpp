/*
 * Builds the window from the current screen, checked in order: sign-in while a login exists, else
 * the workspace, else the start screen; title and theme follow.
 */
#include "main/state.hpp"
#include "ui/views.hpp"

namespace bv {

toolkit::Element App::view() const {
    if (const auto* login = screen.login()) return ui::sign_in(language, *login);
    if (const auto* ws = screen.workspace()) return ui::workspace(language, *ws, autostart);
    return ui::start_screen(language);
}

std::string App::title() const {
    // The title gets whether a workspace is open and the total unread count.
    return ui::title(screen.workspace() != nullptr, unread_sum());
}

toolkit::Theme App::theme() const {
    return ui::theme(dark);
}

} // namespace bv
