#!/usr/bin/env python3
"""The Mac smoke script's report, run on Linux with its Mac-only steps stubbed: the build, `open`,
System Events key presses (refused, as without the Accessibility permission), screenshots
(refused too), the certificate trust and the waits. Its own logic, the local site and the table
are the real ones: every check gets a row, the run carries on past each refusal, quitting falls
back to the bundle identifier, and the table is printed however the run ends."""

from __future__ import annotations

import json
import os
import plistlib
import re
import socket
import subprocess
import tempfile
import unittest
from pathlib import Path

from packaging_common import HERE, packaging_out, source_dir

STUBS = {
    # The build: configuring does nothing; building makes a bundle from the generated Info.plist
    # whose program is FAKE_APP (unless FAKE_BUILD_FAILS).
    "cmake": r'''
for arg in "$@"; do [ "$arg" = --build ] && building=1; done
[ -z "${building:-}" ] && exit 0
[ -n "${FAKE_BUILD_FAILS:-}" ] && { echo "ninja: build stopped: subcommand failed." >&2; exit 1; }
app="$2/package/$FAKE_PRODUCT.app"
mkdir -p "$app/Contents/MacOS"
cp "$FAKE_INFO_PLIST" "$app/Contents/Info.plist"
cp "$FAKE_APP" "$app/Contents/MacOS/$FAKE_EXECUTABLE"
chmod 755 "$app/Contents/MacOS/$FAKE_EXECUTABLE"
''',
    # LaunchServices: the page's reports so far appear, then the bundle's program runs.
    "open": r'''
[ "$1" = -n ] && shift
cat "$FAKE_PAGE_REPORTS" >> "$FAKE_REPORTS"
"$1/Contents/MacOS/$FAKE_EXECUTABLE" >/dev/null 2>&1 &
while [ ! -s "$FAKE_APP_PIDFILE" ]; do /bin/sleep 0.05; done
''',
    # System Events refuses every key press; the application quits when asked by its identifier.
    "osascript": r'''
case "$*" in
  *"System Events"*)
    echo "execution error: System Events got an error: osascript is not allowed to send keystrokes. (1002)" >&2
    exit 1 ;;
  *"to quit"*)
    pid=$(cat "$FAKE_APP_PIDFILE")
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null; do /bin/sleep 0.05; done ;;
esac
''',
    "screencapture": 'echo "could not create image from display" >&2; exit 1',
    "sudo": 'exec "$@"',
    "security": "exit 0",
}

# The program: records its pid, runs until it is asked to end, then ends with status 0.
FAKE_APP = r'''#!/bin/bash
trap 'exit 0' TERM
echo $$ > "$FAKE_APP_PIDFILE"
while :; do /bin/sleep 0.1; done
'''

# What the page reports before its first dialog, which waits for a key press.
PAGE_REPORTS = [
    {"step": "loaded", "https_page": {"ok": True}},
    {"step": "host-calls", "consuming": False,
     "site_call": {"ok": True, "path": "fallback, the engine refused the primary",
                   "engine": "refused the page's own fetch to ipc:// (TypeError: Load failed)"},
     "fallback": {"ok": True}},
    {"step": "alert-next"},
]

EVERY_CHECK = [
    "site certificate trusted", "bundle built", "links only the system's libraries",
    "started through LaunchServices", "https page loaded", "host call from the https site",
    "host call, fallback path", "page dialogs", "file picker as a sheet", "page full screen",
    "page full screen left, keys consumed", "window full screen left, keys consumed",
    "notice, then the page back", "Command-Q ends it, keys consumed", "quit by bundle id ends it",
    "no crash report",
]


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class MacosSmokeTableTest(unittest.TestCase):
    def run_smoke(self, **extra_env: str) -> tuple[subprocess.CompletedProcess, dict[str, tuple[str, str]], Path]:
        work = Path(self.enterContext(tempfile.TemporaryDirectory(prefix="playnook-smoke-")))
        bin_dir = work / "bin"
        bin_dir.mkdir()
        for name, body in STUBS.items():
            (bin_dir / name).write_text("#!/bin/bash\n" + body)
            (bin_dir / name).chmod(0o755)
        (bin_dir / "otool").symlink_to(HERE / "fake_macos_tool.sh")
        # The waits end at once: the script polls hundreds of times for steps the page never reaches.
        (bin_dir / "sleep").symlink_to("/bin/true")
        (work / "app").write_text(FAKE_APP)
        (work / "page.jsonl").write_text("".join(json.dumps(r) + "\n" for r in PAGE_REPORTS))
        build = work / "build"
        info = plistlib.loads((packaging_out() / "macos" / "Info.plist").read_bytes())
        env = dict(os.environ)
        env.update({
            "PATH": f"{bin_dir}:{env.get('PATH', '/usr/bin:/bin')}", "HOME": str(work), "CI": "",
            "SMOKE_PORT": str(free_port()), "FAKE_MACOS_LOG": str(work / "tools.log"),
            "FAKE_OTOOL_LIBRARIES": "/usr/lib/libc++.1.dylib", "FAKE_OTOOL_MINIMUM": "10.13",
            "FAKE_PRODUCT": info["CFBundleName"], "FAKE_EXECUTABLE": info["CFBundleExecutable"],
            "FAKE_INFO_PLIST": str(packaging_out() / "macos" / "Info.plist"), "FAKE_APP": str(work / "app"),
            "FAKE_APP_PIDFILE": str(work / "app.pid"), "FAKE_PAGE_REPORTS": str(work / "page.jsonl"),
            "FAKE_REPORTS": str(build / "smoke" / "reports.jsonl"), **extra_env,
        })
        done = subprocess.run(["bash", str(source_dir() / "scripts" / "macos-smoke.sh"), str(build)], env=env,
                              capture_output=True, text=True, timeout=240)
        table = done.stdout[done.stdout.rindex("== results"):] if "== results" in done.stdout else ""
        rows = {}
        for line in table.splitlines()[2:]:
            match = re.match(r"(.{44}) (PASS|FAIL) ?(.*)", line)
            if match:
                rows[match.group(1).strip()] = (match.group(2), match.group(3))
        pidfile = work / "app.pid"
        if pidfile.exists():
            self.assertFalse(Path(f"/proc/{pidfile.read_text().strip()}").exists(), "the program was left running")
        return done, rows, work

    def test_refused_key_presses_fail_their_rows_and_the_run_goes_on_to_the_full_table(self) -> None:
        done, rows, _ = self.run_smoke()
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(list(rows), EVERY_CHECK, done.stdout)
        passed = {name for name, (result, _) in rows.items() if result == "PASS"}
        self.assertEqual(passed, {
            "site certificate trusted", "bundle built", "links only the system's libraries",
            "started through LaunchServices", "https page loaded", "host call from the https site",
            "host call, fallback path", "quit by bundle id ends it", "no crash report"})
        # The site's call is judged by its reply, and the row names the path that carried it.
        self.assertEqual(rows["host call from the https site"][1],
                         "path: fallback, the engine refused the primary; the engine refused the page's own "
                         "fetch to ipc:// (TypeError: Load failed)")
        for name in ("page dialogs", "Command-Q ends it, keys consumed"):
            self.assertIn("key press refused", rows[name][1], name)
            self.assertIn("not allowed to send keystrokes", rows[name][1], name)
        self.assertEqual(rows["page full screen"], ("FAIL", "the page did not get there"))
        self.assertRegex(done.stdout, r"== 9 passed, 7 failed")

    def test_a_failed_build_still_prints_the_table(self) -> None:
        done, rows, work = self.run_smoke(FAKE_BUILD_FAILS="1")
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertEqual(list(rows), ["site certificate trusted", "bundle built"], done.stdout)
        self.assertEqual(rows["bundle built"][0], "FAIL")
        self.assertFalse((work / "app.pid").exists(), "nothing was started")


if __name__ == "__main__":
    unittest.main()
