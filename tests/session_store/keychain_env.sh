#!/bin/sh
# keychain_env.sh <keyring|no-secrets|no-bus> <command...>
# Runs the command with a temporary HOME and XDG_RUNTIME_DIR and, by mode:
#   keyring     a private session bus with a GNOME keyring unlocked by a throw-away password
#   no-secrets  a private session bus on which no Secret Service runs or can be activated
#   no-bus      no session bus at all
# The user's own bus and keyrings are never touched.
set -eu
mode=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -m 700 "$tmp/home" "$tmp/runtime"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# QtKeychain picks KWallet over the Secret Service inside a KDE session.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION

# A bus without the system's service files: nothing is started on demand, so the only Secret
# Service is the keyring started below.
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
case $mode in
keyring)
    # The daemon wants a non-empty password on stdin to create and unlock the login keyring
    # without a prompt; it takes its name on the bus only after it has forked, so wait for that.
    # It ends with the bus.
    dbus-run-session --config-file="$tmp/bus.conf" -- sh -c '
        eval "$(printf %s brambleview-test | gnome-keyring-daemon --unlock --components=secrets)"
        gdbus wait --session --timeout 10 org.freedesktop.secrets || exit 1
        "$@"' sh "$@" || status=$?
    ;;
no-secrets)
    dbus-run-session --config-file="$tmp/bus.conf" -- "$@" || status=$?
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
