"""What the packaging tests share: the build's paths, the program's own manifest, and readers
for the generated files."""

from __future__ import annotations

import configparser
import json
import os
import re
import struct
import subprocess
import unittest
from functools import cache
from pathlib import Path

HERE = Path(__file__).resolve().parent


def env_path(name: str) -> Path:
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set (run these tests through CTest)")
    return Path(value)


def source_dir() -> Path:
    return env_path("PLAYNOOK_SOURCE_DIR")


def packaging_out() -> Path:
    """<build>/packaging: the files the build generated from packaging/manifest.cmake."""
    return env_path("PLAYNOOK_PACKAGING_OUT")


@cache
def program_manifest() -> dict:
    """The manifest and package information compiled into the program, as it reports them."""
    done = subprocess.run([str(env_path("PLAYNOOK_MANIFEST_DUMP"))], capture_output=True, text=True,
                          check=True, timeout=30)
    return json.loads(done.stdout)


def png_size(path: Path) -> tuple[int, int]:
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def read_desktop_entry(path: Path) -> dict[str, str]:
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read_string(path.read_text(encoding="utf-8"))
    return dict(parser["Desktop Entry"])


def validate_linux_metadata(test: unittest.TestCase, desktop: Path, metainfo: Path) -> None:
    """The desktop entry and the metainfo pass the freedesktop.org and AppStream validators. The
    AppStream validator's hints count too, its pedantic ones included: software centres act on them
    (a missing content rating, a first paragraph too short to describe the program)."""
    for command in (["desktop-file-validate", str(desktop)],
                    ["appstreamcli", "validate", "--no-net", "--pedantic", "--explain", str(metainfo)]):
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
        report = f"{' '.join(command)}:\n{done.stdout}{done.stderr}"
        test.assertEqual(done.returncode, 0, report)
        test.assertNotRegex(done.stdout, re.compile(r"^[EWIP]: ", re.M), report)
