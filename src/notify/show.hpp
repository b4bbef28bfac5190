#pragma once
// Delivering system notifications: on Linux through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus, over QtDBus). Linked only by the effect
// runner (library bv_notify), never by the core.
//
// Both calls block until the service has answered (bounded by a time-out) and may run on any
// thread, several at once: each uses the process's shared session-bus connection with blocking
// calls only, which QtDBus allows from any thread. The application object must exist.

#include <string_view>

namespace bv::notify {

// Delivers one notification under the application name "Brambleview" with the title as summary
// and the body as body; no icon, sound, actions or time-out of the program's own. A failure
// writes "[brambleview] notification failed: " and the error to standard error; success is
// silent and the notification's handle is not kept. Where the service reads markup in bodies,
// the body's "&", "<" and ">" are sent escaped, so a visitor's text shows as typed. Control
// characters other than tab and line ends are dropped from both (control_free.hpp).
void show(std::string_view title, std::string_view body);

// Checks that a notification service is there to deliver to (Linux has no permission to ask
// for). Silent when it is; otherwise writes "[brambleview] notifications unavailable: " and the
// error to standard error. Nothing is stored: later notifications are attempted regardless.
void prepare();

} // namespace bv::notify
