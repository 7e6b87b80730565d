#!/usr/bin/env python3
"""Whether every member a stand-in header declares says from which macOS it exists.

The Apple-target pass judges availability only where a declaration carries it: a member declared
without it passes whatever its real first system (a macOS 13.3 call would be accepted on 10.13).
So each method, property, function and constant of the stand-in headers must carry Apple's
API_AVAILABLE(macos(...)) markup or, when it is older than the bundle's minimum system, a comment
naming the system it came with ("// macOS 10.10"), on the declaration itself or the line above.
A note is only for what is no newer than the minimum system: clang reads no comment, so a member
noted "// macOS 13.3" would pass unjudged; it needs API_AVAILABLE.

    stand_in_notes.py [--minimum VERSION] HEADER...   (default: $PLAYNOOK_MACOS_MINIMUM_SYSTEM, or 10.13)
"""
import os
import pathlib
import re
import sys

NOTE = re.compile(r"API_AVAILABLE\(macos\(|//.*\bmacOS \d+\.\d+")
NOTED_VERSION = re.compile(r"//.*?\bmacOS (\d+(?:\.\d+)+)")


def version(text):
    return tuple(int(part) for part in text.split("."))
MEMBER_START = re.compile(r"^\s*(?:[-+]\s*\(|@property\b|(?:APPKIT_EXPORT|FOUNDATION_EXPORT|extern)\s+\w|"
                          r"(?:API_AVAILABLE\(.*\)\s*)?[A-Za-z_][\w\s\*]*\b\w+\s*\([^)]*\)?[^;{]*$|"
                          r"(?:API_AVAILABLE\(.*\)\s*)?[A-Za-z_][\w\s\*]*\b\w+\s*\(.*\)\s*(?:API_AVAILABLE\(.*\))?;)")
NOT_MEMBER = re.compile(r"^\s*(#|//|typedef\b|@interface|@protocol|@end|@class|@required|@optional|"
                        r"NS_ASSUME|extern \"C\"|\}|static\b)")


def unnoted(path, minimum):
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
        elif "API_AVAILABLE(macos(" not in declaration:
            note = NOTED_VERSION.search(declaration) or (above_is_note and NOTED_VERSION.search(above))
            if note and version(note.group(1)) > version(minimum):
                found.append(f"{path}:{start + 1}: noted macOS {note.group(1)}, newer than the minimum system "
                             f"{minimum}: a comment is not judged, declare it with API_AVAILABLE: {line.strip()}")
        i += 1
    return found


def main():
    arguments = sys.argv[1:]
    minimum = (os.environ.get("PLAYNOOK_MACOS_MINIMUM_SYSTEM") or "10.13")
    if arguments[:1] == ["--minimum"]:
        minimum, arguments = arguments[1], arguments[2:]
    if not arguments:
        sys.exit(__doc__)
    found = [entry for name in arguments for entry in unnoted(pathlib.Path(name), minimum)]
    print("\n".join(found) if found else f"{len(arguments)} headers: every member says its macOS")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
