#pragma once
// The effect runner's desktop commands: notifications, start at login and opening links. Each
// runs on a worker thread of the runtime and answers with the message the core expects.

#include "core/command.hpp"
#include "core/message.hpp"

namespace bv::effects {

Message run(const command::ReadAutostart& command);
Message run(const command::NotificationPermission& command);
Message run(const command::Notify& command);
Message run(const command::SetAutostart& command);
Message run(const command::OpenLink& command);

} // namespace bv::effects
