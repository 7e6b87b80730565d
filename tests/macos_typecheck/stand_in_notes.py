#!/usr/bin/env python3
"""Whether every member a stand-in header declares says from which macOS it exists.

The Apple-target pass judges availability only where a declaration carries it: a member declared
without it passes whatever its real first system (a macOS 13.3 call would be accepted on 10.13).
So each method, property, function and constant of the stand-in headers must carry Apple's
API_AVAILABLE(macos(...)) markup or, when it is older than the bundle's minimum system, a comment
naming the system it came with ("// macOS 10.10"), on the declaration itself or the line above.

    stand_in_notes.py HEADER...
"""
import pathlib
import re
import sys

NOTE = re.compile(r"API_AVAILABLE\(macos\(|//.*\bmacOS \d+\.\d+")
MEMBER_START = re.compile(r"^\s*(?:[-+]\s*\(|@property\b|(?:APPKIT_EXPORT|FOUNDATION_EXPORT|extern)\s+\w|"
                          r"(?:API_AVAILABLE\(.*\)\s*)?[A-Za-z_][\w\s\*]*\b\w+\s*\([^)]*\)?[^;{]*$|"
                          r"(?:API_AVAILABLE\(.*\)\s*)?[A-Za-z_][\w\s\*]*\b\w+\s*\(.*\)\s*(?:API_AVAILABLE\(.*\))?;)")
NOT_MEMBER = re.compile(r"^\s*(#|//|typedef\b|@interface|@protocol|@end|@class|@required|@optional|"
                        r"NS_ASSUME|extern \"C\"|\}|static\b)")


def unnoted(path):
    lines = path.read_text().splitlines()
    found = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if NOT_MEMBER.match(line) or not line.strip() or not MEMBER_START.match(line):
            i += 1
            continue
        start = i
        while ";" not in lines[i] and i + 1 < len(lines):
            i += 1
        declaration = "\n".join(lines[start:i + 1])
        above = lines[start - 1] if start > 0 else ""
        # A note on the line above counts when that line is not a declaration of its own.
        above_is_note = NOTE.search(above) and not above.split("//")[0].rstrip().endswith(";")
        if not NOTE.search(declaration) and not above_is_note:
            found.append(f"{path}:{start + 1}: no availability: {line.strip()}")
        i += 1
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    found = [entry for name in sys.argv[1:] for entry in unnoted(pathlib.Path(name))]
    print("\n".join(found) if found else f"{len(sys.argv) - 1} headers: every member says its macOS")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
