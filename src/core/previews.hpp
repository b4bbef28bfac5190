#pragma once
// Image previews of the open conversation's attachments.

#include "core/message.hpp"
#include "core/preview_keeping.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

#include <cstddef>

namespace bv::previews {

// The largest download, and the largest announced attachment size, that gets a preview.
inline constexpr std::size_t download_limit = 5 * 1024 * 1024;

toolkit::Task loaded(App& app, Message::PreviewLoaded message);
// The thread reports which of its messages are in view: those previews are asked for first, and
// those shown least recently are dropped first.
toolkit::Task thread_shown(App& app, Message::ThreadShown message);

} // namespace bv::previews
