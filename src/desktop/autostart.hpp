#pragma once
// Start at login: the program registers its executable with the system's per-user login items.
// The state is nothing but the presence of one file: on macOS the launch agent
// ~/Library/LaunchAgents/Brambleview.plist, on Linux the freedesktop autostart entry
// $XDG_CONFIG_HOME/autostart/Brambleview.desktop (XDG_CONFIG_HOME falling back to ~/.config).
// Nothing of the file is ever read back.
//
// File-system work: call `starts_at_login` and `set_starts_at_login` on a blocking worker
// thread, never on the main thread. Linked only by the effect runner and the program (library
// bv_desktop_platform), never by the core, which keeps the state as `AutostartState`
// (none = Unknown, false = Off, true = On).

#include <optional>
#include <string>
#include <string_view>

namespace bv::desktop {

// The running program as a login item.
struct LoginEntry {
    std::string name = "Brambleview";
    std::string path; // the executable to start at login, as the system reports it
    friend bool operator==(const LoginEntry&, const LoginEntry&) = default;
};

// The program as it would be registered, or none when it cannot be: "APPIMAGE" when set (valid
// UTF-8), else the running executable, which must be valid UTF-8 and, on macOS, lie inside an
// application bundle that is neither on a mounted volume ("/Volumes/") nor a translocated copy.
// No side effects, no log.
std::optional<LoginEntry> login_entry();

// On, off, or unknown (none: the program cannot be registered, or there is no home directory).
// Blocking; never logs.
std::optional<bool> starts_at_login();

// Switches start at login on or off and gives the state read afterwards, so a failed switch
// reports what is really in effect. A failure writes "[brambleview] start at login: " and its
// description to standard error; nothing already done is undone. Blocking.
std::optional<bool> set_starts_at_login(bool on);

// The launch agent's property list for the entry: fourteen lines, no line feed after the last,
// name and path escaped as XML text. Pure.
std::string launch_agent_plist(const LoginEntry& entry);

// The freedesktop autostart entry for the entry, with the path as the only word of `Exec`,
// quoted so that blanks, quotes, backslashes, `$` and `%` reach the program unchanged; empty when
// the path holds a byte that a desktop entry cannot carry. Pure.
std::string autostart_desktop_entry(const LoginEntry& entry);

// One argument of a desktop entry's `Exec` key, quoted as the desktop-entry rules ask (in double
// quotes, `"` `` ` `` `$` `\` escaped by a backslash, `%` doubled) and then escaped as a string
// value, which comes first when the entry is read (every backslash doubled; line feed, tab and
// carriage return as \n, \t, \r). So `$` is written `\\$` and `\` four times. None when the text
// holds another control character, which a desktop entry cannot carry. Pure.
std::optional<std::string> desktop_exec_argument(std::string_view argument);

} // namespace bv::desktop
