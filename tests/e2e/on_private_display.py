#!/usr/bin/env python3
"""Runs a program on a private Xvfb and exits with its status:

    on_private_display.py PROGRAM [ARG...]

The server picks a free display itself (-displayfd), so two runs started at once never take the
same one (a scan for a free number, as xvfb-run -a does, can)."""

import os
import subprocess
import sys

from harness import Xvfb


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    xvfb = Xvfb().start()
    try:
        return subprocess.run(sys.argv[1:], env={**os.environ, **xvfb.env()}).returncode
    finally:
        xvfb.stop()


if __name__ == "__main__":
    sys.exit(main())
