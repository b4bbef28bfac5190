#pragma once
// How the toolkit's window events become messages. One function each, so that tasks and
// subscriptions that carry them compare equal.

#include "realtime/event.hpp"
#include "toolkit/payload.hpp"
#include "toolkit/task.hpp"

namespace bv {

toolkit::Payload focus_message(bool focused);
toolkit::Payload appearance_message(toolkit::Appearance appearance);
toolkit::Payload close_message(toolkit::WindowId window);
toolkit::Payload realtime_message(realtime::Event event);

} // namespace bv
