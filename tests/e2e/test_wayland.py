#!/usr/bin/env python3
"""The client in a Wayland session with no X server at all: Weston's headless back end with its
CPU renderer (no GPU needed) as the compositor, GDK's Wayland back end. The client starts,
reveals its main window on the site's lobby, names itself by its application id, and quits with
status 0. Skips when Weston is missing or cannot start here."""

from __future__ import annotations

import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path

from harness import E2ETestCase, Home, _stop_process, timeout_scale, wait_for
from session_bus import SessionBus

APPLICATION_ID = "com.playnook.desktop"


class Weston:
    """A headless Weston on a socket in `runtime_dir` (the client's XDG_RUNTIME_DIR)."""

    def __init__(self, runtime_dir: Path, log: Path, size: tuple[int, int] = (1920, 1080)) -> None:
        self.runtime_dir = runtime_dir
        self.log = log
        self.size = size
        self.socket = f"playnook-e2e-{os.getpid()}"
        self.proc: subprocess.Popen[bytes] | None = None

    def env(self) -> dict[str, str]:
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": str(self.runtime_dir),
                "WAYLAND_DISPLAY": self.socket}

    def start(self) -> "Weston":
        if not shutil.which("weston"):
            raise unittest.SkipTest("weston is not installed")
        # --debug lets weston-screenshooter take pictures of the output.
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={self.socket}",
             f"--width={self.size[0]}", f"--height={self.size[1]}", "--idle-time=0", "--debug",
             f"--log={self.log}"],
            env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        socket = self.runtime_dir / self.socket
        try:
            wait_for(lambda: socket.exists() or self.proc.poll() is not None, 20, message="weston's socket")
        except AssertionError:
            self.stop()
            raise unittest.SkipTest("weston did not open its socket") from None
        if self.proc.poll() is not None:
            raise unittest.SkipTest(f"weston could not start (status {self.proc.returncode}); see {self.log}")
        return self

    def screenshot(self, folder: Path, name: str) -> Path | None:
        """The whole output as a PNG in `folder`, or None when the shooter is missing or fails."""
        if not shutil.which("weston-screenshooter"):
            return None
        before = set(folder.glob("wayland-screenshot-*.png"))
        done = subprocess.run(["weston-screenshooter"], cwd=folder, env=self.env(), capture_output=True,
                              timeout=30 * timeout_scale())
        made = sorted(set(folder.glob("wayland-screenshot-*.png")) - before)
        if done.returncode != 0 or not made:
            return None
        return made[-1].rename(folder / f"{name}.png")

    def stop(self) -> None:
        if self.proc:
            _stop_process(self.proc, group=True)
            self.proc = None


class WaylandSessionTest(E2ETestCase):
    def test_client_runs_natively_under_wayland_without_an_x_server(self) -> None:
        home = self.new_home()
        weston = Weston(home.runtime, self.artifacts / "weston.log").start()
        self.addCleanup(weston.stop)
        bus = SessionBus().start()
        self.addCleanup(bus.stop)
        client = self.launch_client(home=home, env={
            **bus.env(), "GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston.socket, "DISPLAY": None,
        })

        page = self.site.wait_page("/arcade", event="page-load", timeout=40)
        self.assertTrue(page["data"]["snapshot"]["bridge"], "the page bridge ran")
        # Revealed: the page of a shown window is visible (hidden, it reports "hidden").
        wait_for(lambda: self.site.run_js("return document.visibilityState") == "visible", 30,
                 message="the main window to be revealed")
        client.check_running()
        time.sleep(1)  # a frame or two for the picture
        weston.screenshot(self.artifacts, "wayland-revealed")
        self.assertEqual(bus.owner_pid(APPLICATION_ID), client.pid)

        # A Wayland window cannot be closed from outside: the quit request on the bus ends the
        # run as the menu's Quit does.
        bus.activate_action(APPLICATION_ID, "quit")
        self.assertEqual(client.wait(20), 0, client.stderr())


class WaylandFirstSizeTest(E2ETestCase):
    """A game under Weston starts at the size it keeps: its first script sees the final size and
    no resize follows (the window draws its own frame there)."""

    def test_the_first_script_sees_the_final_size(self) -> None:
        for size in ((1920, 1080), (1366, 768)):
            with self.subTest(size=size):
                home = self.new_home()
                weston = Weston(home.runtime, self.artifacts / f"weston-{size[0]}.log", size=size).start()
                bus = SessionBus().start()
                try:
                    self.site.control(arcade_redirect="/game")
                    after = self.site.last_seq()
                    client = self.launch_client(home=home, env={
                        **bus.env(), "GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": weston.socket, "DISPLAY": None})
                    page = self.site.wait_page("/game", after=after, timeout=40)
                    wait_for(lambda: self.site.run_js("return document.visibilityState", page) == "visible", 30,
                             message="the main window to be revealed")
                    time.sleep(1.5)  # time for a late resize
                    start = self.site.wait_report("game-start", lambda r: r["page"] == page["page"])["data"]
                    now = self.site.snapshot(page)["viewport"]
                    resizes = [r for r in self.site.reports("game-event")
                               if r["page"] == page["page"] and r["data"]["type"] == "resize"]
                    self.assertEqual((start["w"], start["h"]), (now["w"], now["h"]), "the first script saw the final size")
                    self.assertEqual(resizes, [], "no resize after the first script")
                    bus.activate_action(APPLICATION_ID, "quit")
                    self.assertEqual(client.wait(20), 0, client.stderr())
                finally:
                    bus.stop()
                    weston.stop()


if __name__ == "__main__":
    unittest.main()
