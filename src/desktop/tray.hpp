#pragma once
// The menu of the menu-bar icon: the platform's menu hands each choice to `choose`, and `events`
// forwards the choices as a stream that the program adapts into the core's messages. The icon
// itself is the core's `tray::Tray` (core/tray.hpp), which desktop/system_tray.hpp implements.
//
// This header and tray.cpp are plain C++ (no Qt).

#include "core/tray.hpp"
#include "toolkit/subscription.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace bv::desktop::tray {

// The menu items' ids, in menu order.
inline constexpr std::string_view open_id = "open";
inline constexpr std::string_view quit_id = "quit";

// The menu handler: the platform's menu calls it with the chosen item's id, on the main thread.
// "open" and "quit" (exactly) queue their command for the running `events` stream; any other id,
// or a choice while no stream runs, is dropped. Never blocks.
void choose(std::string_view id);

// The menu's choices as a stream: `deliver` is called for each choice, in order, from the
// stream's own thread and may wait; it returns false once the receiving side is gone (the choice
// is then dropped and forwarding goes on). Starting a stream makes it the one that `choose`
// feeds, replacing any earlier one. Destroying the returned stream stops it; stop the receiving
// side first, so that a `deliver` that waits returns. With no icon the stream runs and never
// yields.
std::unique_ptr<toolkit::Stream> events(std::function<bool(TrayCommand)> deliver);

} // namespace bv::desktop::tray
