#!/bin/sh
# tray_env.sh <command...>
# Runs the command on an Xvfb display with a system tray (trayer, an XEmbed tray in the top right
# corner), a temporary HOME and XDG_RUNTIME_DIR, and a private session bus on which nothing is
# started on demand. The user's own display, bus and tray are never touched.
set -eu
support=$(cd "$(dirname "$0")/../support" && pwd)
. "$support/private_bus.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb
export BV_WAIT_FOR_TRAY="$support/wait_for_tray.sh"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

write_bus_config "$tmp"

status=0
dbus-run-session --config-file="$tmp/bus.conf" -- \
    "$support/with_xvfb.sh" 1400x900x24 sh -c '
        trayer --edge top --align right --widthtype pixel --width 120 --height 32 \
            --SetDockType false --transparent false >/dev/null 2>&1 &
        tray=$!
        "$BV_WAIT_FOR_TRAY" || echo "trayer built no tray within thirty seconds" >&2
        status=0
        "$@" || status=$?
        kill "$tray" 2>/dev/null || true
        wait "$tray" 2>/dev/null || true
        exit "$status"' sh "$@" || status=$?
exit "$status"
