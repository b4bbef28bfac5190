#!/bin/sh
# gui_program_tray.sh <program>: the real program on a display with a tray (run it inside
# tray_env.sh): its icon docks, a right click opens the icon's menu, and choosing Quit there ends
# the program normally. Polls with deadlines; fails with a message on the first miss.
set -eu
program=$1
err=$(mktemp)
trap 'rm -f "$err"; kill "$pid" 2>/dev/null || true' EXIT

"$program" 2>"$err" &
pid=$!

# poll <tries of 0.1 s> <command...>: runs the command until it succeeds. The deadlines are
# generous: a sanitizer build on a loaded machine takes seconds to show its window.
poll() {
    tries=$1
    shift
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}
# The docked icon's absolute position, from the window tree: a "brambleview" window inside the
# tray's panel, whose last column is "+x+y".
icon_at() {
    at=$(xwininfo -root -tree | awk '/"brambleview": \("brambleview"/ && $0 ~ /x30\+0\+0/ {print $NF}' | head -n 1)
    [ -n "$at" ]
}
menu_open() {
    xwininfo -root -tree | grep '"brambleview": ("brambleview"' | grep -qv -e '1180x780' -e 'x30+0+0'
}
exited() { ! kill -0 "$pid" 2>/dev/null; }

poll 300 icon_at || { echo "the icon never docked"; cat "$err"; exit 1; }
x=$(echo "$at" | cut -d+ -f2)
y=$(echo "$at" | cut -d+ -f3)
xdotool mousemove $((x + 8)) $((y + 8)) click 3
poll 300 menu_open || { echo "no menu after a right click"; exit 1; }
xdotool key Up Return # the last item: Quit
poll 300 exited || { echo "Quit did not end the program"; exit 1; }
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; cat "$err"; exit 1; }
if grep -q "no tray icon" "$err"; then echo "unexpected line:"; cat "$err"; exit 1; fi
echo "icon docked at $x,$y; Quit from its menu ended the program"
