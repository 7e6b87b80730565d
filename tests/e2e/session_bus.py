"""A private D-Bus session bus for the tests that need one (as `dbus-run-session` makes), and
the calls the tests make on it with `gdbus` (libglib2.0-bin)."""

from __future__ import annotations

import os
import re
import subprocess

from harness import _read_line, _stop_process, timeout_scale


class SessionBus:
    """`SessionBus().start()`; `.env()` points a client at it; `.stop()` at the end."""

    def __init__(self) -> None:
        self.proc: subprocess.Popen[bytes] | None = None
        self.address = ""

    def start(self) -> "SessionBus":
        read_fd, write_fd = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_fd}"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(write_fd)
            write_fd = -1
            self.address = _read_line(read_fd, 15, "dbus-daemon")
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)
        return self

    def env(self) -> dict[str, str]:
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def stop(self) -> None:
        if self.proc:
            _stop_process(self.proc)
            self.proc = None

    def gdbus(self, *args: str) -> subprocess.CompletedProcess[str]:
        return subprocess.run(["gdbus", *args], env={**os.environ, **self.env()}, capture_output=True,
                              text=True, timeout=20 * timeout_scale())

    def owner_pid(self, name: str) -> int | None:
        """The process that owns `name` on the bus, or None when nobody does."""
        done = self.gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        match = re.search(r"uint32 (\d+)", done.stdout)
        return int(match.group(1)) if done.returncode == 0 and match else None

    def activate_action(self, application_id: str, action: str) -> None:
        """What `gapplication action ID ACTION` does: the application's exported action."""
        path = "/" + application_id.replace(".", "/").replace("-", "_")
        done = self.gdbus("call", "--session", "--dest", application_id, "--object-path", path,
                          "--method", "org.gtk.Actions.Activate", action, "[]", "{}")
        if done.returncode != 0:
            raise AssertionError(f"activating {action!r} of {application_id} failed: {done.stderr.strip()}")
