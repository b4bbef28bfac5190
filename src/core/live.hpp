#pragma once
// How the inbox follows the live channel: what each live event changes, what it reloads, and
// when it raises a system notification. `App::on_realtime` (live.cpp) applies them.

#include "i18n/i18n.hpp"
#include "realtime/event.hpp"

#include <optional>
#include <string>

namespace bv::live {

// A notification's title: the label, " · " and the name, or the fallback name when the event
// gives none. The name is cut to one line of preview length (it comes from a visitor's input)
// and isolated, so that it cannot reorder the label.
std::string notification_title(Lang lang, i18n::Key label, i18n::Key fallback,
                               const std::optional<std::string>& name);

} // namespace bv::live
