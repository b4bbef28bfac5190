#pragma once
// Opening a link in the user's default browser through the system's URL opener, chosen when the
// program is built: "/usr/bin/open -- URL" on macOS, "xdg-open URL" (found on PATH) elsewhere.
// The opener is started directly with an argument list, never through a shell, so nothing in
// the link can change what runs. Linked only by the effect runner (library bv_desktop_platform).

#include <string_view>

namespace bv::desktop {

// Starts the opener with the link, its standard streams connected to nothing, and waits until
// it exits. Only links that begin exactly with "https://" are opened; anything else is ignored
// without a log line. A failure to start, or an exit status other than 0, writes
// "[brambleview] could not open link: " and why to standard error. Blocking: run it on a thread
// of its own; any number may run at once.
void open_link(std::string_view link);

} // namespace bv::desktop
