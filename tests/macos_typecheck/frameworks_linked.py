#!/usr/bin/env python3
"""Whether every framework the macOS backend imports is on its link line.

A framework whose header is imported but which is not linked compiles (the headers are found in
the SDK) and fails only when the program is linked on a Mac. This reads the <Framework/...>
imports of the given sources and the -framework / -weak_framework names of the backend's
CMakeLists.txt; Cocoa brings AppKit, Foundation and CoreData with it.

    frameworks_linked.py CMAKELISTS SOURCE...
"""
import pathlib
import re
import sys

UMBRELLAS = {"Cocoa": {"AppKit", "Foundation", "CoreData"}}
# Headers under an upper-case folder that are not frameworks' (the system's own).
NOT_FRAMEWORKS = {"TargetConditionals"}


def imported(source):
    text = source.read_text()
    names = set(re.findall(r'^\s*#\s*(?:import|include)\s*<([A-Z][A-Za-z0-9]*)/', text, re.MULTILINE))
    names |= set(re.findall(r'^\s*@import\s+([A-Z][A-Za-z0-9]*)', text, re.MULTILINE))
    return names - NOT_FRAMEWORKS


def linked(cmakelists):
    names = set(re.findall(r'-(?:weak_)?framework\s+([A-Za-z0-9]+)', cmakelists.read_text()))
    for name in list(names):
        names |= UMBRELLAS.get(name, set())
    return names


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    have = linked(pathlib.Path(sys.argv[1]))
    missing = []
    for path in map(pathlib.Path, sys.argv[2:]):
        missing += [f"{path.name}: imports {name}, which {sys.argv[1]} does not link" for name in
                    sorted(imported(path) - have)]
    print("\n".join(missing) if missing else f"every imported framework is linked ({', '.join(sorted(have))})")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
