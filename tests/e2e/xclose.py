#!/usr/bin/env python3
"""Asks an X window to close the way a window manager's close button does: a
WM_DELETE_WINDOW client message (`xdotool windowclose` destroys the window instead).

    xclose.py [--display :N] (--name EXACT_TITLE | --id 0xWINDOW)
"""

import argparse
import os
import sys

from harness import X


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ""))
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--name", help="exact window title (_NET_WM_NAME or WM_NAME)")
    target.add_argument("--id", type=lambda v: int(v, 0), help="window id")
    args = parser.parse_args()
    x = X(args.display)
    try:
        windows = [x.window(args.id)] if args.id is not None else x.find(args.name)
        if not windows:
            print(f"no window named {args.name!r}", file=sys.stderr)
            return 1
        for window in windows:
            window.close()
        return 0
    finally:
        x.close()


if __name__ == "__main__":
    sys.exit(main())
