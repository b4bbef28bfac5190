#!/bin/sh
# with_xvfb.sh <WxHxD> <command...>
# Runs the command on a fresh Xvfb display of that size, with DISPLAY and XAUTHORITY set, and
# stops the server after it. Returns the command's status.
#
# xvfb-run -a picks a free display number by looking for lock files, and two test scripts
# starting at once can pick the same one: the later server then fails, but its command goes on
# to talk to the other script's display, where its cookie is refused. Here Xvfb picks the number
# itself (-displayfd, which takes the display's lock atomically) and writes it to a pipe only
# once it accepts connections, so there is neither a race nor a wait loop.
set -eu
screen=$1
shift

dir=$(mktemp -d)
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 130' INT TERM

# The server reads every cookie in its file at start, whatever display an entry names; the
# clients look one up by display number, which is known only once the server has started. So
# the file holds the cookie under a placeholder number first and under the real one afterwards.
cookie=$(mcookie)
auth="$dir/xauthority"
: >"$auth"
xauth -q -f "$auth" add :0 . "$cookie"

mkfifo "$dir/displayfd"
Xvfb -displayfd 3 -auth "$auth" -nolisten tcp -noreset -screen 0 "$screen" \
    3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
server=$!
number=
read -r number <"$dir/displayfd" || true
if [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie"

status=0
DISPLAY=":$number" XAUTHORITY="$auth" "$@" || status=$?
exit "$status"
