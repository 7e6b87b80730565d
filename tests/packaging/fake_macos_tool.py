#!/usr/bin/env python3
"""Stands in for a macOS tool (codesign, hdiutil, osascript, plutil) on Linux: records each call
in $FAKE_MACOS_LOG (one JSON line) and does just enough for the packaging script to go on.
hdiutil keeps an image's contents in a folder beside it; `attach` copies them to a folder under
$FAKE_VOLUMES named after the volume (plus $FAKE_VOLUME_SUFFIX, as when the name is taken)."""

import json
import os
import plistlib
import shutil
import sys
from pathlib import Path


def option(args: list[str], name: str) -> str:
    return args[args.index(name) + 1]


def hdiutil(args: list[str]) -> int:
    verb = args[0]
    if verb == "create":
        image = Path(args[-1])
        contents = Path(f"{image}.contents")
        shutil.rmtree(contents, ignore_errors=True)
        shutil.copytree(option(args, "-srcfolder"), contents, symlinks=True)
        Path(f"{image}.volname").write_text(option(args, "-volname"))
        image.write_bytes(b"read-write image")
    elif verb == "attach":
        image = Path(args[-1])
        mount = Path(os.environ["FAKE_VOLUMES"]) / (
            Path(f"{image}.volname").read_text() + os.environ.get("FAKE_VOLUME_SUFFIX", ""))
        shutil.copytree(f"{image}.contents", mount, symlinks=True)
        print(f"/dev/disk9          \tGUID_partition_scheme          \t\n"
              f"/dev/disk9s1        \tApple_HFS                      \t{mount}")
    elif verb == "convert":
        Path(option(args, "-o")).write_bytes(b"compressed image")
    return 0


def main() -> int:
    tool, args = Path(sys.argv[0]).name, sys.argv[1:]
    record: dict = {"tool": tool, "args": args}
    if tool == "osascript":
        record["script"] = Path(args[0]).read_text()
    with open(os.environ["FAKE_MACOS_LOG"], "a") as log:
        log.write(json.dumps(record) + "\n")
    if tool == "hdiutil":
        return hdiutil(args)
    if tool == "plutil":
        with open(args[-1], "rb") as f:
            plistlib.load(f)
        print(f"{args[-1]}: OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
