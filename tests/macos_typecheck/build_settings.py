#!/usr/bin/env python3
"""The Mac build's settings that Linux never uses, read from the files that set them.

  deployment FILE...    no CMake file (nor the workflow or a script that configures the build)
                        gives the program (or any target) a deployment target of its own: no OSX_DEPLOYMENT_TARGET property, no -mmacosx-version-min or
                        -target ...-macosx flag, no CMAKE_OSX_DEPLOYMENT_TARGET or
                        MACOSX_DEPLOYMENT_TARGET but the bundle's minimum system. A program
                        built for 10.15 inside a bundle that says 10.13 is offered to 10.13 and
                        does not start there.
  architectures FILE    the top-level CMakeLists.txt makes x86_64 the default architecture on a
                        Mac host, before project(): without it an Apple-silicon Mac or an arm64
                        runner builds arm64 and cannot link the x86-64 libraries.
  runner FILE...        every macOS job of a workflow runs on an Intel runner label.

Each prints what it found wrong and exits 1, or prints one line and exits 0.
"""
import os
import re
import sys
from pathlib import Path

MINIMUM = (os.environ.get("PLAYNOOK_MACOS_MINIMUM_SYSTEM") or "10.13")
# GitHub's hosted Intel macOS runners; every other macOS label (macos-14, macos-15, macos-latest,
# the -xlarge ones) is an Apple-silicon machine.
INTEL_LABELS = {"macos-13", "macos-13-large", "macos-14-large", "macos-15-large", "macos-15-intel"}
# What may stand for the minimum system in a CMake file.
MINIMUM_NAMES = (MINIMUM, "${PLAYNOOK_MACOS_MINIMUM_SYSTEM}", "$minimum")


def strip_comment(line):
    return line.split("#", 1)[0]


def deployment(files):
    problems = []
    for path in map(Path, files):
        for number, raw in enumerate(path.read_text().splitlines(), 1):
            line = strip_comment(raw)
            where = f"{path}:{number}"
            if re.search(r"\bOSX_DEPLOYMENT_TARGET\b", line) and "CMAKE_OSX_DEPLOYMENT_TARGET" not in line:
                problems.append(f"{where}: a target's own deployment target: {raw.strip()}")
            version_flag = re.search(r"-mmacosx-version-min=([^\s\"']+)|-target\s+\S*-macosx(\d[\d.]*)", line)
            if version_flag and (version_flag.group(1) or version_flag.group(2)) not in MINIMUM_NAMES:
                problems.append(f"{where}: a deployment target in compile or link flags: {raw.strip()}")
            setting = re.search(r"\bset\(\s*(CMAKE_OSX_DEPLOYMENT_TARGET|ENV\{MACOSX_DEPLOYMENT_TARGET\})\s+"
                                r"\"?([^\s\")]+)", line)
            given = re.search(r"(-DCMAKE_OSX_DEPLOYMENT_TARGET=|MACOSX_DEPLOYMENT_TARGET[=:]\s*)\"?(\d[\d.]*)", line)
            if given and given.group(2) != MINIMUM:
                problems.append(f"{where}: a deployment target of {given.group(2)}, the bundle's minimum system "
                                f"{MINIMUM}: {raw.strip()}")
            if setting and setting.group(2) not in MINIMUM_NAMES:
                problems.append(f"{where}: {setting.group(1)} is {setting.group(2)}, the bundle's minimum system "
                                f"{MINIMUM}: {raw.strip()}")
    return problems, f"{len(files)} files: the program targets the bundle's minimum system {MINIMUM}"


def architectures(file):
    text = Path(file).read_text()
    before_project = text.split("\nproject(", 1)[0]
    found = re.search(r'if\(CMAKE_HOST_SYSTEM_NAME STREQUAL "Darwin"[^\n]*\)(.*?)endif\(\)', before_project, re.S)
    if not found or not re.search(r'set\(CMAKE_OSX_ARCHITECTURES\s+"?x86_64"?\s+CACHE', found.group(1)):
        return [f"{file}: no x86_64 default for CMAKE_OSX_ARCHITECTURES on a Mac host before project()"], ""
    return [], f"{file}: x86_64 by default on a Mac"


def runner(files):
    problems = []
    jobs = 0
    for path in map(Path, files):
        for number, raw in enumerate(path.read_text().splitlines(), 1):
            label = re.match(r"\s*runs-on:\s*\[?\s*['\"]?([\w.-]+)", strip_comment(raw))
            if not label or not label.group(1).startswith("macos"):
                continue
            jobs += 1
            if label.group(1) not in INTEL_LABELS:
                problems.append(f"{path}:{number}: runs on {label.group(1)}, not an Intel runner "
                                f"({', '.join(sorted(INTEL_LABELS))}): the x86-64 program and libraries "
                                f"would be built for arm64")
    if jobs == 0:
        problems.append(f"{', '.join(files)}: no macOS job found")
    return problems, f"{jobs} macOS jobs, each on an Intel runner"


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("deployment", "architectures", "runner"):
        sys.exit(__doc__)
    command, files = sys.argv[1], sys.argv[2:]
    problems, fine = deployment(files) if command == "deployment" else \
        architectures(files[0]) if command == "architectures" else runner(files)
    print("\n".join(problems) if problems else fine)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
