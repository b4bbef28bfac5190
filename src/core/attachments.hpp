#pragma once
// The files picked for the next reply: the dialog, its result and removing a pending file. Each
// arm is called only while the inbox is shown.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace bv::attachments {

// The most files one reply carries.
inline constexpr std::size_t max_pending = 5;

// What follows the dialog: the chosen paths read on the blocking pool for the conversation whose
// id the dialog carried, or at once an empty result when it was cancelled.
toolkit::Task picked(const std::string& conversation_id, std::vector<std::string> paths);

toolkit::Task attach(App& app);
toolkit::Task files_picked(App& app, Message::FilesPicked message);
toolkit::Task remove_pending(App& app, Message::RemovePending message);

} // namespace bv::attachments
