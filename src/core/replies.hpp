#pragma once
// The arms that act on the open conversation: the composer and its reply, status changes and
// taking over, team messages and notes, translations. Each is called only while the inbox is
// shown.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

#include <string>

namespace bv::replies {

toolkit::Task composer_action(App& app, Message::ComposerAction message);
// Whether Send takes the composer now: nothing on its way, something to send, and no reply of the
// open conversation in doubt while the thread that tells whether it arrived is still loading.
bool can_send(const Workspace& ws);
toolkit::Task send(App& app);
toolkit::Task sent(App& app, Message::Sent message);
// Whether the open thread shows the reply to conversation `id` whose answer never came. If so it
// counts as sent, as its answer would have: what it took leaves the composer and the pending
// files, and the error line clears; the caller reloads the list.
bool settle(Workspace& ws, const std::string& id);
// Whether the open conversation's team chat or notes, as just loaded, show the team message or
// note whose answer never came. If so it counts as posted, as its answer would have.
bool settle_side(Workspace& ws);

toolkit::Task set_status(App& app, Message::SetStatus message);
toolkit::Task take_over(App& app);
toolkit::Task action_done(App& app, Message::ActionDone message);

toolkit::Task side_input(App& app, Message::SideInput message);
toolkit::Task submit_side(App& app);
toolkit::Task side_posted(App& app, Message::SidePosted message);

toolkit::Task toggle_translation(App& app, Message::ToggleTranslation message);
toolkit::Task translated(App& app, Message::Translated message);

} // namespace bv::replies
