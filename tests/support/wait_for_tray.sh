#!/bin/sh
# wait_for_tray.sh: waits, for at most thirty seconds, until trayer on $DISPLAY has built its panel
# and the panel holds the tray (its one child). A program asks for the tray once, at start, so
# it must not start before.
tries=300
until xwininfo -root -tree 2>/dev/null | grep -A1 '("panel" "trayer")' | grep -q "child"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || exit 1
    sleep 0.1
done
