#!/usr/bin/env python3
"""Start-up, reveal and end of a run: the hidden main window shown once its page has
loaded (or by the 12-second fallback, with the notice page, when the site does not answer), the window's size
and limits, how the run ends, and a process started with odd standard streams or
arguments."""

import contextlib
import os
import signal
import socket
import subprocess
import time
import unittest
from pathlib import Path
from typing import Iterator

from harness import (BACKGROUND, MAIN_TITLE, SPLASH_TITLE, Client, E2ETestCase, Home, Image, Window,
                     client_binary, site_port_from_env, timeout_scale)
from test_offline import notice_drawn

WEB_VIEW = (1280, 800)
MIN_WEB_VIEW = (360, 600)
FALLBACK_DELAY = 12.0  # seconds from set-up to the reveal when no load ever finishes


def menu_bar_height(main: Window) -> int:
    """The GTK menu bar sits above the 1280x800 web view inside the same X window."""
    geometry = main.geometry()
    bar = geometry.height - WEB_VIEW[1]
    if not 0 < bar < 100:
        raise AssertionError(f"main window {geometry} does not look like a menu bar over 1280x800")
    return bar


def web_view_shot(main: Window) -> Image:
    """Screenshot of the web view only (the bottom 800 rows), without the menu bar."""
    image = main.screenshot()
    bar = image.height - WEB_VIEW[1]
    return image.crop(0, bar, image.width, WEB_VIEW[1])


def wait_revealed(test: E2ETestCase, client: Client, timeout: float) -> tuple[Window, float]:
    """The main window once it is mapped, and the seconds since the client started."""
    main = test.x.wait_window(MAIN_TITLE, viewable=True, timeout=timeout, client=client)
    return main, time.monotonic() - client.started


class RevealTest(E2ETestCase):
    def test_main_window_stays_hidden_until_its_page_has_loaded(self) -> None:
        # The document arrives at once but an image holds back the load for 2.5 s: the page's
        # scripts run in the hidden window while the splash is on screen.
        self.site.control(arcade_slow_image_ms=2500)
        client = self.launch_client()
        self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        ready = self.site.wait_page("/arcade", event="page-ready", timeout=15)
        self.assertTrue(ready["data"]["snapshot"]["bridge"], "the bridge ran in the hidden window")
        self.assertEqual(ready["data"]["snapshot"]["readyState"], "interactive")
        # Hidden for as long as the page is loading: the image is answered 2.5 s after the
        # site received its request (journal times are wall-clock times of this machine).
        image = self.site.wait_request("/slow-resource", timeout=10)
        # Hidden, not held back: the engine runs the page as a visible one (its frames and its
        # fetches at full speed), while the window itself is not on screen.
        running = self.site.run_js(
            "const start = performance.now(); let frames = 0;"
            "await new Promise(done => { const tick = () => { frames += 1;"
            " if (performance.now() - start < 500) requestAnimationFrame(tick); else done(); };"
            " requestAnimationFrame(tick); });"
            "return {visibility: document.visibilityState, hidden: document.hidden, frames}", ready)
        self.assertEqual((running["visibility"], running["hidden"]), ("visible", False))
        self.assertGreater(running["frames"], 10, "animation frames run before the reveal")
        while time.time() < image["t"] + 2.2:
            self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [],
                             "main window on screen before its page finished loading")
            self.assertTrue(self.x.find(SPLASH_TITLE, viewable=True), "splash gone before the reveal")
            client.check_running()
            time.sleep(0.1)
        self.site.wait_page("/arcade", timeout=10)

        main, elapsed = wait_revealed(self, client, timeout=5)  # promptly after the load
        self.assertLess(elapsed, FALLBACK_DELAY - 0.5, "revealed by the load, not by the fallback")
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        self.assertEqual(main.name(), "Playnook Arcade")
        self.assertEqual(main.pid(), client.pid)

        viewport = self.site.snapshot()["viewport"]
        self.assertEqual((viewport["w"], viewport["h"]), WEB_VIEW, "web view inner size")
        bar = menu_bar_height(main)
        self.assertEqual(main.geometry().width, WEB_VIEW[0])
        hints = main.normal_hints()
        self.assertEqual(hints["min"], (MIN_WEB_VIEW[0], MIN_WEB_VIEW[1] + bar),
                         f"minimum size: 360x600 for the web view plus the {bar}-pixel menu bar")
        self.assertIsNone(hints["max"], "no upper size limit")
        shot = main.wait_image(lambda image: image.fraction_near(BACKGROUND, 2) > 0.3,
                               message="the lobby to paint")
        shot.save_png(self.artifacts / "lobby.png")

    def test_error_status_from_the_site_still_reveals_promptly(self) -> None:
        self.site.control(arcade_status=500)
        client = self.launch_client()
        main, elapsed = wait_revealed(self, client, timeout=15)
        self.assertLess(elapsed, FALLBACK_DELAY - 0.5, "an error page's load counts for the reveal")
        page = self.site.wait_page("/arcade")
        self.assertEqual(page["data"]["snapshot"]["path"], "/arcade")
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        self.assertTrue(main.viewable())

    def test_main_window_offers_every_icon_size_the_package_ships(self) -> None:
        client = self.launch_client()
        main, _ = wait_revealed(self, client, timeout=20)
        # _NET_WM_ICON: width, height, then width * height ARGB pixels, for each size in turn.
        value = list(main.prop("_NET_WM_ICON") or [])
        sizes = {}
        while len(value) >= 2:
            width, height = int(value[0]), int(value[1])
            sizes[(width, height)] = value[2:2 + width * height]
            value = value[2 + width * height:]
        self.assertEqual(sorted(sizes), [(32, 32), (128, 128), (256, 256)])
        for size, pixels in sizes.items():
            opaque = sum(1 for pixel in pixels if int(pixel) >> 24 == 0xFF)
            self.assertGreater(opaque, len(pixels) // 4, f"the {size} icon has its picture")
        main.close()
        self.assertEqual(client.wait(10), 0)

    def test_closing_the_splash_early_keeps_the_run_and_closing_main_ends_it(self) -> None:
        self.site.control(arcade_delay_ms=4000)
        client = self.launch_client()
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        splash.close()
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        time.sleep(0.5)
        client.check_running()
        self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [])

        main, _ = wait_revealed(self, client, timeout=15)
        self.site.wait_page("/arcade")
        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())

    def test_runs_with_standard_streams_closed(self) -> None:
        client = self.launch_client(close_std=(0, 1, 2))
        wait_revealed(self, client, timeout=15)
        self.site.wait_page("/arcade")
        for fd in (0, 1, 2):
            self.assertEqual(os.readlink(f"/proc/{client.pid}/fd/{fd}"), "/dev/null",
                             f"descriptor {fd} should be the null device")
        client.check_running()

    def test_command_line_arguments_are_ignored(self) -> None:
        # A toolkit that read these would open another display, print help and exit, or stop.
        client = self.launch_client(args=["--display=:999", "--foo", "--help", "--g-fatal-warnings"])
        main, _ = wait_revealed(self, client, timeout=15)
        self.site.wait_page("/arcade")
        self.assertEqual(client.stdout(), "", "nothing printed for the arguments")
        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())

    def test_cookies_and_storage_of_one_run_reach_the_next(self) -> None:
        home = self.new_home()
        self.site.control(arcade_redirect="/set-cookie?name=playnook_persist&value=run1keep")
        first = self.launch_client(home=home, name="first")
        self.site.wait_report("set-cookie", timeout=20)
        main, _ = wait_revealed(self, first, timeout=15)
        main.close()
        self.assertEqual(first.wait(15), 0, first.stderr())

        self.site.reset()
        second = self.launch_client(home=home, name="second")
        page = self.site.wait_page("/arcade", timeout=20)
        request = self.site.requests("/arcade")[0]
        self.assertIn("playnook_persist=run1keep", request["cookie"] or "",
                      "the first run's cookie was sent with the second run's first request")
        self.assertEqual(self.site.run_js("return localStorage.getItem('playnook_persist')", page),
                         "run1keep")
        second.check_running()

    def test_stderr_pipe_without_reader_does_not_end_the_run(self) -> None:
        # Writes to stderr on demand: the host's line for a host call with a wrong invoke key.
        client = self.launch_client(stderr="pipe")
        main, _ = wait_revealed(self, client, timeout=15)
        page = self.site.wait_page("/arcade")

        def bad_call(key: str) -> None:
            self.site.run_js("window.ipc.postMessage(JSON.stringify({cmd: 'plugin:shell|open', "
                             "callback: 1, error: 2, payload: {path: 'https://example.org'}, "
                             f"options: {{}}, __KESTREL_INVOKE_KEY__: '{key}'}})); return true", page)

        bad_call("wrong-key-before")
        self.assertIn("wrong-key-before", self.read_line_containing(client, "__KESTREL_INVOKE_KEY__ expected"))

        client.close_stderr_reader()  # the reader is gone: further writes get EPIPE
        for _ in range(3):
            bad_call("wrong-key-after")
        time.sleep(1.0)
        client.check_running()
        self.assertEqual(self.site.run_js("return 6 * 7", page), 42, "the page still answers")
        main.close()
        self.assertEqual(client.wait(15), 0, "ended normally, not by SIGPIPE")

    def test_process_and_its_threads_keep_the_program_name(self) -> None:
        client = self.launch_client()
        wait_revealed(self, client, timeout=15)
        self.site.wait_page("/arcade")
        program = Path(client.binary).name[:15]  # the system keeps 15 bytes of a name
        self.assertEqual(Path(f"/proc/{client.pid}/comm").read_text().strip(), program,
                         "ps, top and pgrep find the program by its own name")
        names = []
        for tid in os.listdir(f"/proc/{client.pid}/task"):
            with contextlib.suppress(FileNotFoundError, ProcessLookupError):
                names.append(Path(f"/proc/{client.pid}/task/{tid}/comm").read_text().strip())
        self.assertGreater(len(names), 1)
        self.assertNotIn("main", names, "no thread inherits the fatal-message name")
        client.check_running()

    def read_line_containing(self, client: Client, text: str) -> str:
        deadline = time.monotonic() + 15 * timeout_scale()
        seen = []
        while time.monotonic() < deadline:
            line = client.read_stderr_line(timeout=max(deadline - time.monotonic(), 0.1))
            if text in line:
                return line
            seen.append(line)
        raise AssertionError(f"no stderr line with {text!r}; saw {seen}")


@contextlib.contextmanager
def refused_port(port: int) -> Iterator[None]:
    """Holds the site's port bound but not listening: connections to it are refused, and no
    other server can take it meanwhile."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # Only a listening socket stops the bind; connections of the site just stopped may linger.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        try:
            sock.bind(("127.0.0.1", port))
        except OSError as error:
            raise AssertionError(f"port {port} is in use; the unreachable-site test needs it free") from error
        yield
    finally:
        sock.close()


class UnreachableSiteTest(E2ETestCase):
    SITE = False

    def test_fallback_reveals_the_notice_page_after_twelve_seconds(self) -> None:
        with refused_port(site_port_from_env()):
            client = self.launch_client()
            self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
            # Nothing reveals before the fallback: not mapped at 10 s after the start.
            while time.monotonic() - client.started < 10.0:
                self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [],
                                 f"main window shown {time.monotonic() - client.started:.1f}s after start")
                time.sleep(0.2)
            main, elapsed = wait_revealed(self, client, timeout=8)
            self.assertGreaterEqual(elapsed, FALLBACK_DELAY - 0.5)
            self.assertLess(elapsed, FALLBACK_DELAY + 4 * timeout_scale(), "the fallback fires on time")
            self.x.wait_no_window(SPLASH_TITLE, timeout=5)
            # The client's own notice page, not an engine error page and not an empty view.
            main.wait_image(lambda image: notice_drawn(web_view_shot(main)), timeout=10,
                            message="the notice page")
            web_view_shot(main).save_png(self.artifacts / "unreachable.png")
            client.check_running()


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_start_up_fails_with_the_fatal_line(self) -> None:
        binary = client_binary()
        home = Home()
        self.addCleanup(home.cleanup)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(home.env())  # a runtime folder with no display socket in it
        proc = subprocess.run([str(binary)], env=env, cwd=str(home.path), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120 * timeout_scale())
        stderr = proc.stderr.decode(errors="replace")
        self.assertEqual(proc.returncode, -signal.SIGABRT, stderr)
        self.assertRegex(stderr, r"(?m)^thread 'main' failed at \S+:\d+: "
                                 r"error while running kestrel application: \S")


if __name__ == "__main__":
    unittest.main()
