#pragma once
// Image previews of the open conversation's attachments.

#include "core/message.hpp"
#include "core/state.hpp"
#include "toolkit/task.hpp"

#include <cstddef>
#include <string_view>

namespace bv::previews {

// The largest download, and the largest announced attachment size, that gets a preview.
inline constexpr std::size_t download_limit = 5 * 1024 * 1024;

// The four image types that get a preview, compared exactly.
bool previewable(std::string_view mime);

toolkit::Task loaded(App& app, Message::PreviewLoaded message);

} // namespace bv::previews
