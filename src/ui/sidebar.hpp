#pragma once
// The inbox's sidebar: the agent and the live channel's state, sign-out and quit, the status
// filters with their counts, the conversation list, the start-at-login switch and the error line.

#include "i18n/i18n.hpp"
#include "toolkit/element.hpp"

#include <string>

namespace bv {
struct Workspace;
enum class AutostartState;
namespace api {
struct User;
}
} // namespace bv

namespace bv::ui {

// The sidebar's width; the chat pane takes what is left of the window.
inline constexpr float sidebar_width = 340;

toolkit::Element sidebar(Lang lang, const Workspace& workspace, AutostartState autostart);

// The agent's trimmed name when it is not blank, else the e-mail as stored, else nothing.
std::string agent_name(const api::User& user);

} // namespace bv::ui
