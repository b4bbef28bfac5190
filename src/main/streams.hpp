#pragma once
// The program's own streams as the runtime's subscriptions: the live channel and the tray menu
// run on threads of their own and know nothing of the toolkit; here each of their items becomes
// the core's message.

#include "api/api.hpp"
#include "realtime/event.hpp"
#include "realtime/session.hpp"
#include "toolkit/subscription.hpp"

namespace bv {

// The live channel of one agent, keyed by the identity's hash alone: `api`, a clone of the
// program's client whose connections the status checks share, never restarts a running channel
// by itself, nor does a change of the agent's status. Each event becomes `Message::Realtime`.
toolkit::Subscription live_channel(realtime::Identity identity, api::Api api,
                                   realtime::Settings settings = {});

// The tray menu's choices, each as `Message::Tray`.
toolkit::Subscription tray_menu();

} // namespace bv
