#!/bin/sh
# notify_env.sh <dunst|no-service|no-bus> <command...>
# Runs the command with a temporary HOME and XDG_RUNTIME_DIR and, by mode:
#   dunst       a private session bus and an Xvfb display with dunst owning
#               org.freedesktop.Notifications; it prints every notification it receives into the
#               file named by BV_NOTIFY_LOG
#   no-service  a private session bus on which no notification service runs or can be started
#   no-bus      no session bus at all
# The user's own bus and notification daemon are never touched.
set -eu
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/private_bus.sh"
mode=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" BV_NOTIFY_LOG="$tmp/dunst.log" BV_DAEMON_LOG="$tmp/daemons.log"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

# A bus that starts no service on demand: only what this script runs owns a name.
write_bus_config "$tmp"

status=0
case $mode in
dunst)
    # dunst needs a display; it owns its name a few tens of milliseconds after starting.
    dbus-run-session --config-file="$tmp/bus.conf" -- \
        "$support/with_xvfb.sh" 640x480x24 sh -c '
            dunst -print >"$BV_NOTIFY_LOG" 2>>"$BV_DAEMON_LOG" &
            daemon=$!
            status=0
            if gdbus wait --session --timeout 30 org.freedesktop.Notifications; then
                "$@" || status=$?
            else
                echo "dunst did not start:" >&2
                cat "$BV_DAEMON_LOG" >&2
                status=1
            fi
            kill "$daemon" 2>/dev/null || true
            wait "$daemon" 2>/dev/null || true
            exit "$status"' sh "$@" || status=$?
    ;;
no-service)
    dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
    ;;
no-bus)
    "$@" || status=$?
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
exit "$status"
