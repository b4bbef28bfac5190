#pragma once
// What the live channel is keyed by, and the refresh period of the inbox.

#include "core/state.hpp"
#include "realtime/event.hpp"

#include <chrono>
#include <string>

namespace bv {

// The list and the open conversation are reloaded this often while the inbox is shown.
inline constexpr std::chrono::milliseconds refresh_period{60'000};

// The live channel's identity for the inbox's session, built afresh on every call.
realtime::Identity live_identity(const Workspace& workspace, const std::string& base_url);

} // namespace bv
