#pragma once
// The effect runner's commands that act on the open conversation: replies, status changes and
// take-overs, team messages and notes, translations, image previews and picked files. Each runs
// on a worker thread of the runtime and answers with the message the core expects.

#include "api/api.hpp"
#include "core/command.hpp"
#include "core/message.hpp"

namespace bv::effects {

Message run(const api::Api& api, const command::LoadPreview& command);
Message run(const api::Api& api, const command::SendReply& command);
Message run(const api::Api& api, const command::SetStatus& command);
Message run(const api::Api& api, const command::Assign& command);
Message run(const api::Api& api, const command::PostSide& command);
Message run(const api::Api& api, const command::Translate& command);
Message run(const command::ReadFiles& command);

} // namespace bv::effects
