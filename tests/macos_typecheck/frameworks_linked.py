#!/usr/bin/env python3
"""Whether every framework the macOS backend imports is on its link line, and linked so that the
program still starts on the minimum system.

A framework whose header is imported but which is not linked compiles (the headers are found in
the SDK) and fails only when the program is linked on a Mac. This reads the <Framework/...>
imports of the given sources and the -framework / -weak_framework names of the backend's
CMakeLists.txt; Cocoa brings AppKit, Foundation and CoreData with it. A framework newer than the
minimum system must be linked with -weak_framework: linked strongly, the program does not start
at all on a system without it, even where its calls sit behind @available. Every linked
framework must be in FIRST_SYSTEM, so that a new one gets that decision too.

    frameworks_linked.py [--minimum VERSION] CMAKELISTS SOURCE...
        (default: $PLAYNOOK_MACOS_MINIMUM_SYSTEM, or 10.13)
"""
import os
import pathlib
import re
import sys

UMBRELLAS = {"Cocoa": {"AppKit", "Foundation", "CoreData"}}
# The macOS each framework first came with (Apple's framework documentation).
FIRST_SYSTEM = {
    "AppKit": "10.0", "ApplicationServices": "10.0", "AVFoundation": "10.7", "Carbon": "10.0", "Cocoa": "10.0",
    "CoreData": "10.4", "CoreFoundation": "10.0", "CoreGraphics": "10.8", "CoreServices": "10.0",
    "Foundation": "10.0", "GameController": "10.9", "IOKit": "10.0", "Network": "10.14", "QuartzCore": "10.3",
    "Security": "10.0", "SystemConfiguration": "10.1", "UniformTypeIdentifiers": "11.0",
    "UserNotifications": "10.14", "WebKit": "10.2",
}
# Headers under an upper-case folder that are not frameworks' (the system's own).
NOT_FRAMEWORKS = {"TargetConditionals"}


def imported(source):
    text = source.read_text()
    names = set(re.findall(r'^\s*#\s*(?:import|include)\s*<([A-Z][A-Za-z0-9]*)/', text, re.MULTILINE))
    names |= set(re.findall(r'^\s*@import\s+([A-Z][A-Za-z0-9]*)', text, re.MULTILINE))
    return names - NOT_FRAMEWORKS


def version(text):
    return tuple(int(part) for part in text.split("."))


def link_options(cmakelists):
    """(framework, weak) for every framework of the link line."""
    return [(name, kind == "weak_") for kind, name in
            re.findall(r'-(weak_)?framework\s+([A-Za-z0-9]+)', cmakelists.read_text())]


def linked(cmakelists):
    names = {name for name, _ in link_options(cmakelists)}
    for name in list(names):
        names |= UMBRELLAS.get(name, set())
    return names


def too_strong(cmakelists, minimum):
    problems = []
    for name, weak in link_options(cmakelists):
        first = FIRST_SYSTEM.get(name)
        if first is None:
            problems.append(f"{cmakelists}: links {name}, whose first macOS is not in FIRST_SYSTEM of {__file__}")
        elif version(first) > version(minimum) and not weak:
            problems.append(f"{cmakelists}: links {name} (macOS {first}) with -framework: on macOS {minimum} the "
                            f"program would not start; link it with -weak_framework")
    return problems


def main():
    arguments = sys.argv[1:]
    minimum = (os.environ.get("PLAYNOOK_MACOS_MINIMUM_SYSTEM") or "10.13")
    if arguments[:1] == ["--minimum"]:
        minimum, arguments = arguments[1], arguments[2:]
    if len(arguments) < 2:
        sys.exit(__doc__)
    cmakelists = pathlib.Path(arguments[0])
    have = linked(cmakelists)
    missing = too_strong(cmakelists, minimum)
    for path in map(pathlib.Path, arguments[1:]):
        missing += [f"{path.name}: imports {name}, which {arguments[0]} does not link" for name in
                    sorted(imported(path) - have)]
    print("\n".join(missing) if missing else f"every imported framework is linked ({', '.join(sorted(have))})")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
