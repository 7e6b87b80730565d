#!/usr/bin/python3
"""Stands in for the system opener in test builds of the client: records how it was
called as one JSON line in $PLAYNOOK_OPENER_LOG (the e2e harness sets it for every
client it launches), then exits with $PLAYNOOK_OPENER_STATUS (default 0).

A test build points PLAYNOOK_OPENER at this file."""

import json
import os
import sys


def target(fd: int) -> str | None:
    try:
        return os.readlink(f"/proc/self/fd/{fd}")
    except OSError:
        return None


def main() -> int:
    record = {
        "argv": sys.argv[1:],
        "pid": os.getpid(), "ppid": os.getppid(),
        "pgid": os.getpgid(0), "sid": os.getsid(0),
        "cwd": os.getcwd(),
        "std": [target(fd) for fd in (0, 1, 2)],
        "fds": sorted(int(fd) for fd in os.listdir("/proc/self/fd")),
    }
    path = os.environ.get("PLAYNOOK_OPENER_LOG")
    if path:
        with open(path, "a", encoding="utf-8") as log:
            log.write(json.dumps(record) + "\n")
    return int(os.environ.get("PLAYNOOK_OPENER_STATUS", "0"))


if __name__ == "__main__":
    sys.exit(main())
