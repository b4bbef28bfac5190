#pragma once
// The arms of the inbox's list. Each is called only while the inbox is shown.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

namespace bv::inbox {

toolkit::Task set_filter(App& app, Message::SetFilter message);
toolkit::Task list_loaded(App& app, Message::ListLoaded message);
toolkit::Task tick(App& app);

} // namespace bv::inbox
