#!/bin/sh
# live_env.sh <command...>
# Runs the command as on an agent's desktop, with nothing of the user's own touched: a temporary
# HOME and XDG_RUNTIME_DIR, a private session bus that starts nothing on demand, a GNOME keyring
# unlocked by a throw-away password, and an Xvfb display with a system tray (trayer) and a
# notification server (dunst), which prints every notification it receives into the file named
# by BV_NOTIFY_LOG.
set -eu
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/private_bus.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/home/.config" BV_NOTIFY_LOG="$tmp/dunst.log" BV_DAEMON_LOG="$tmp/daemons.log"
export BV_WAIT_FOR_TRAY="$support/wait_for_tray.sh"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION

write_bus_config "$tmp"

status=0
dbus-run-session --config-file="$tmp/bus.conf" -- \
    "$support/with_xvfb.sh" 1400x900x24 sh -c '
        eval "$(printf %s brambleview-test | gnome-keyring-daemon --unlock --components=secrets 2>>"$BV_DAEMON_LOG")"
        dunst -print >"$BV_NOTIFY_LOG" 2>>"$BV_DAEMON_LOG" &
        daemon=$!
        trayer --edge top --align right --widthtype pixel --width 120 --height 32 \
            --SetDockType false --transparent false >/dev/null 2>&1 &
        tray=$!
        "$BV_WAIT_FOR_TRAY" || echo "trayer built no tray within thirty seconds" >&2
        status=0
        if gdbus wait --session --timeout 30 org.freedesktop.secrets &&
           gdbus wait --session --timeout 30 org.freedesktop.Notifications; then
            "$@" || status=$?
        else
            echo "the keyring or dunst did not start:" >&2
            cat "$BV_DAEMON_LOG" >&2
            status=1
        fi
        kill "$daemon" "$tray" 2>/dev/null || true
        wait "$daemon" "$tray" 2>/dev/null || true
        exit "$status"' sh "$@" || status=$?
exit "$status"
