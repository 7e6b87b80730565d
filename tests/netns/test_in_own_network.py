#!/usr/bin/env python3
"""The wrapper that gives each suite a network of its own (in_own_network.sh): two wrapped
commands hold the site's port at the same moment, the wrapped command is the process the test
runner started (so its timeout and signals reach it) and its exit status is the suite's, and an
end-to-end suite whose client misbehaves still fails through it.

CTest runs this file inside a namespace of its own too, so the port it binds is nobody else's."""

from __future__ import annotations

import os
import socket
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
WRAPPER = HERE / "in_own_network.sh"
E2E = HERE.parent / "e2e"
sys.path.insert(0, str(E2E))
from harness import site_port_from_env  # noqa: E402

# Binds 127.0.0.1:PORT, says so, and holds the port until its standard input closes.
HOLD_PORT = """
import socket, sys
s = socket.socket()
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
    s.listen()
except OSError as e:
    print("REFUSED", e.errno, flush=True)
    sys.exit(1)
print("HELD", flush=True)
sys.stdin.read()
"""


def hold_port(port: int, wrapped: bool) -> subprocess.Popen[str]:
    command = [sys.executable, "-c", HOLD_PORT, str(port)]
    if wrapped:
        command = ["sh", str(WRAPPER), *command]
    return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def second_holder_answer(port: int, wrapped: bool) -> str:
    """What a second holder of `port` says while a first one holds it."""
    first = hold_port(port, wrapped)
    procs = [first]
    try:
        if first.stdout.readline().strip() != "HELD":  # type: ignore[union-attr]
            raise AssertionError(f"the first holder of port {port} did not get it")
        procs.append(hold_port(port, wrapped))
        return procs[1].stdout.readline().split(" ")[0].strip()  # type: ignore[union-attr]
    finally:
        for proc in procs:
            proc.communicate(timeout=30)


# Starts a private Xvfb ARGV[1] pixels wide, then for each line read opens a new connection to
# its display, as a test would, and prints the width of the screen found there.
SHOW_SCREEN = f"""
import sys
sys.path.insert(0, {str(E2E)!r})
from harness import X, Xvfb
xvfb = Xvfb(int(sys.argv[1]), 100).start()
try:
    for _ in sys.stdin:
        x = X(xvfb.name)
        print(x.screen.width_in_pixels, flush=True)
        x.close()
finally:
    xvfb.stop()
"""


class Screen:
    """A wrapped SHOW_SCREEN: `.width()` is what a new connection to its display finds."""

    def __init__(self, wrapper: list[str], width: int) -> None:
        self.proc = subprocess.Popen([*wrapper, sys.executable, "-c", SHOW_SCREEN, str(width)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def width(self) -> int:
        self.proc.stdin.write("\n")  # type: ignore[union-attr]
        self.proc.stdin.flush()  # type: ignore[union-attr]
        return int(self.proc.stdout.readline())  # type: ignore[union-attr]

    def close(self) -> None:
        self.proc.communicate(timeout=30)


class OwnNetworkTest(unittest.TestCase):
    def test_two_suites_hold_the_site_port_at_once(self) -> None:
        self.assertEqual(second_holder_answer(site_port_from_env() or 18765, wrapped=True), "HELD")
        # Unwrapped (on any free port), the second holder shares the first one's network and is
        # refused: the check tells a namespace from none.
        self.assertEqual(second_holder_answer(free_port(), wrapped=False), "REFUSED")

    def test_each_suite_sees_its_own_x_server(self) -> None:
        rows = [(["sh", str(WRAPPER)], 200)]
        # The mistake this guards against, a namespace without its own socket folder: the second
        # server takes the same display number and its socket file replaces the first one's. Only
        # inside a private folder (as CTest runs this), so that no socket of the machine's is touched.
        if os.path.ismount("/tmp/.X11-unix"):
            rows.append((["unshare", "--net", "--"], 300))
        for wrapper, expected in rows:
            with self.subTest(wrapper=wrapper[-1]):
                first = Screen(wrapper, 200)
                second = None
                try:
                    self.assertEqual(first.width(), 200)
                    second = Screen(wrapper, 300)
                    self.assertEqual(second.width(), 300)
                    self.assertEqual(first.width(), expected)
                finally:
                    for screen in (first, second):
                        if screen:
                            screen.close()

    def test_only_loopback_is_up_and_it_is_up(self) -> None:
        done = subprocess.run(["sh", str(WRAPPER), "ip", "-o", "link", "show", "up"],
                              capture_output=True, text=True, timeout=30, check=True)
        names = [line.split(":")[1].strip() for line in done.stdout.splitlines()]
        self.assertEqual(names, ["lo"])

    def test_the_wrapped_command_is_the_started_process_and_its_status_is_returned(self) -> None:
        for script, status in (("echo $$", 0), ("echo $$; exit 7", 7), ("echo $$; kill -TERM $$", -15)):
            with self.subTest(script=script):
                proc = subprocess.Popen(["sh", str(WRAPPER), "sh", "-c", script], stdout=subprocess.PIPE, text=True)
                out, _ = proc.communicate(timeout=30)
                self.assertEqual(int(out.strip()), proc.pid)
                self.assertEqual(proc.returncode, status)

    def test_a_suite_whose_client_misbehaves_fails(self) -> None:
        with tempfile.TemporaryDirectory(prefix="playnook-netns-") as folder:
            client = Path(folder) / "client"
            client.write_text("#!/bin/sh\necho 'started and gave up' >&2\nexit 3\n")
            client.chmod(0o755)
            env = {**os.environ, "PLAYNOOK_CLIENT": str(client), "PLAYNOOK_E2E_ARTIFACTS": folder,
                   "PLAYNOOK_SITE_PORT": str(site_port_from_env() or 18765)}
            done = subprocess.run(["sh", str(WRAPPER), sys.executable, str(E2E / "test_smoke_example.py")],
                                  cwd=E2E, env=env, capture_output=True, text=True, timeout=300)
        self.assertNotEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stderr, r"FAILED \((failures|errors)=1\)")


if __name__ == "__main__":
    unittest.main()
