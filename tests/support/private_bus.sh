# Sourced by the tests' environment scripts.
# write_bus_config <dir>: writes <dir>/bus.conf, a session bus that listens in <dir> and starts
# only the services put into <dir>/services (none unless the script puts one there), so nothing
# of the system's (a prompter, another keyring, a notification daemon) comes up on demand.
write_bus_config() {
    mkdir -p -m 700 "$1/services"
    cat >"$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}
