#pragma once
// The program's own note that the agent signed out while the keychain may still hold that
// session's token: a keychain that is locked, refuses or does not answer keeps the token, and
// the service would still take it. The note lives in the program's settings (QSettings, beside
// the keychain, not in it), so a keychain that refuses everything cannot refuse it too. While it
// stands, the start restores no session; storing the token of a later sign-in takes it away.
// Blocks on the settings file; never call it on the main thread.

namespace bv::session_store {

// Whether the note stands. An unreadable settings file counts as no note.
bool signed_out();

// Sets or takes away the note; false when the settings could not be written.
bool set_signed_out(bool on);

} // namespace bv::session_store
