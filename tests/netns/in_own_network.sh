#!/bin/sh
# Runs a command in a network namespace of its own, with only loopback up: the stand-in site's
# port is compiled into the client, so suites that start the client or the site each get their
# own 127.0.0.1 and run side by side.
#
# It also gets a folder of X sockets of its own (a mount namespace with a fresh /tmp/.X11-unix).
# An X server's abstract socket belongs to its network namespace, so Xvfb -displayfd in two
# namespaces takes the same display number, and the second replaces the first one's socket file
# in the shared folder, where python-xlib looks first: the tests would watch another suite's screen.
# For the same reason it gets its own /var/lib/xkb: each X server compiles its keymap into
# server-N.xkm there, named by display number, and two servers writing the same file at once
# leave one of them dead at start ("XKB: Failed to compile keymap").
#
# A default route over loopback makes the machine look connected, as the machine outside is:
# without one GLib's network monitor reports no network, and the client names a reset connection
# "no network" instead of "not answering". Packets to any other address go nowhere.
#
# The command keeps this process (exec all the way), so a test runner's timeout and signals reach
# it, and its exit status is the suite's.
#
#   in_own_network.sh COMMAND [ARG...]
exec unshare --net --mount -- sh -c '
  ip link set lo up &&
  ip route add default dev lo &&
  mkdir -p /tmp/.X11-unix &&
  mount -t tmpfs -o mode=1777,size=1m playnook-x11-sockets /tmp/.X11-unix &&
  mkdir -p /var/lib/xkb &&
  mount -t tmpfs -o mode=0755,size=4m playnook-xkb-keymaps /var/lib/xkb &&
  exec "$@"' in_own_network "$@"
