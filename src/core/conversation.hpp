#pragma once
// The arms of the open conversation: opening one, its thread's answers, the side panel and its
// team chat. Each is called only while the inbox is shown.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

namespace bv::conversation {

toolkit::Task open(App& app, Message::OpenConversation message);
toolkit::Task detail_loaded(App& app, Message::DetailLoaded message);
toolkit::Task toggle_panel(App& app, Message::TogglePanel message);
toolkit::Task team_loaded(App& app, Message::TeamLoaded message);
toolkit::Task marked_read(App& app, Message::MarkedRead message);

} // namespace bv::conversation
