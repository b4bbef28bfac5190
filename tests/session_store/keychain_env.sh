#!/bin/sh
# keychain_env.sh <keyring|no-login|startable|no-secrets|no-bus> <command...>
# Runs the command with a temporary HOME and XDG_RUNTIME_DIR and, by mode:
#   keyring     a private session bus with a GNOME keyring unlocked by a throw-away password
#   no-login    a private session bus with a GNOME keyring that has no login keyring, so there is
#               no default keyring to write into and the daemon refuses every write
#   startable   a private session bus on which nothing runs yet, but which starts the GNOME keyring
#               on first use as a desktop session does (again without a login keyring)
#   no-secrets  a private session bus on which no Secret Service runs or can be started
#   no-bus      no session bus at all
# The user's own bus and keyrings are never touched.
set -eu
. "$(dirname "$0")/../support/private_bus.sh"
mode=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_CONFIG_HOME="$tmp/home/.config"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# QtKeychain picks KWallet over the Secret Service inside a KDE session.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION

# A bus that starts only the services in $tmp/services (none but in startable mode), not the
# system's: no prompter and no other keyring can come up on demand.
write_bus_config "$tmp"
bus() {
    dbus-run-session --config-file="$tmp/bus.conf" -- "$@"
}

status=0
case $mode in
keyring)
    # The daemon wants a non-empty password on stdin to create and unlock the login keyring
    # without a prompt; it takes its name on the bus only after it has forked, so wait for that.
    # It ends with the bus. Tests that lock the keyring unlock it again with the same password
    # (keyring_control.hpp).
    export BV_KEYRING_PASSWORD=brambleview-test
    bus sh -c '
        eval "$(printf %s "$BV_KEYRING_PASSWORD" | gnome-keyring-daemon --unlock --components=secrets)"
        gdbus wait --session --timeout 10 org.freedesktop.secrets || exit 1
        "$@"' sh "$@" || status=$?
    ;;
no-login)
    # Without a password the daemon creates no login keyring.
    bus sh -c '
        eval "$(gnome-keyring-daemon --daemonize --components=secrets </dev/null)"
        gdbus wait --session --timeout 10 org.freedesktop.secrets || exit 1
        "$@"' sh "$@" || status=$?
    ;;
startable)
    # The system's own description of how the bus starts the keyring.
    cp /usr/share/dbus-1/services/org.freedesktop.secrets.service "$tmp/services/"
    bus "$@" || status=$?
    ;;
no-secrets)
    bus "$@" || status=$?
    ;;
no-bus)
    "$@" || status=$?
    ;;
*)
    echo "unknown mode: $mode" >&2
    status=2
    ;;
esac
exit $status
