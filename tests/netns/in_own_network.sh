#!/bin/sh
# Runs a command in a network namespace of its own, with only loopback up: the stand-in site's
# port is compiled into the client, so suites that start the client or the site each get their
# own 127.0.0.1 and run side by side. The command keeps this process (exec all the way), so a
# test runner's timeout and signals reach it, and its exit status is the suite's.
#
#   in_own_network.sh COMMAND [ARG...]
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' in_own_network "$@"
