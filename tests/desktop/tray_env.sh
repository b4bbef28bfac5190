#!/bin/sh
# tray_env.sh <command...>
# Runs the command on an Xvfb display with a system tray (trayer, an XEmbed tray in the top right
# corner), a temporary HOME and XDG_RUNTIME_DIR, and a private session bus on which nothing is
# started on demand. The user's own display, bus and tray are never touched.
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP

cat >"$tmp/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

status=0
dbus-run-session --config-file="$tmp/bus.conf" -- \
    xvfb-run -a -s "-screen 0 1400x900x24" sh -c '
        trayer --edge top --align right --widthtype pixel --width 120 --height 32 \
            --SetDockType false --transparent false >/dev/null 2>&1 &
        tray=$!
        # A program asks for the tray once, at start: wait until trayer has built its panel and
        # the panel holds the tray (its one child), for at most ten seconds.
        tries=100
        until xwininfo -root -tree 2>/dev/null | grep -A1 "(\"panel\" \"trayer\")" |
                grep -q "child"; do
            tries=$((tries - 1))
            [ "$tries" -gt 0 ] || break
            sleep 0.1
        done
        status=0
        "$@" || status=$?
        kill "$tray" 2>/dev/null || true
        wait "$tray" 2>/dev/null || true
        exit "$status"' sh "$@" || status=$?
exit "$status"
