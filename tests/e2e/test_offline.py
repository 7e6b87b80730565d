#!/usr/bin/env python3
"""When the site cannot be shown: quiet retries behind the splash, the client's own notice page
at the twelve-second reveal, recovery without any input (or at once on "Try again"), and no
reload loop when the page process keeps dying (a crash notice with "Reload" instead).

The site is started late (or not at all) on the compiled-in port. The notice page is told from
the site's lobby by its button: a solid block of the accent colour that no site page has."""

import os
import signal
import time
import unittest
from typing import Any

from harness import (BACKGROUND, MAIN_TITLE, SPLASH_TITLE, Client, E2ETestCase, Image, Site, Window,
                     artifacts_root, timeout_scale, wait_for)

FALLBACK_DELAY = 12.0  # seconds from start to the reveal when no load ever finishes
RETRY_CAP = 30.0       # the longest wait between two tries
ACCENT = (0xD9, 0x46, 0xEF)  # the notice page's button
BUTTON_PIXELS = 1500   # the button is about 140 x 45 pixels of it


def accent_box(image: Image) -> tuple[int, int, int, int] | None:
    """Bounding box (x0, y0, x1, y1) of the accent-coloured pixels when there are enough of them
    to be the notice's button, else None."""
    count, x0, y0, x1, y1 = 0, image.width, image.height, -1, -1
    rgb, width = image.rgb, image.width
    for i in range(0, len(rgb), 3):
        if abs(rgb[i] - ACCENT[0]) <= 6 and abs(rgb[i + 1] - ACCENT[1]) <= 6 and abs(rgb[i + 2] - ACCENT[2]) <= 6:
            count += 1
            y, x = divmod(i // 3, width)
            x0, y0, x1, y1 = min(x0, x), min(y0, y), max(x1, x), max(y1, y)
    return (x0, y0, x1, y1) if count >= BUTTON_PIXELS else None


def notice_drawn(image: Image) -> bool:
    """The notice page: its button, on the windows' background."""
    return accent_box(image) is not None and image.dominant() == BACKGROUND


def cpu_seconds(pids: list[int]) -> dict[int, float]:
    ticks = os.sysconf("SC_CLK_TCK")
    out = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            out[pid] = (int(fields[11]) + int(fields[12])) / ticks  # utime, stime
        except (OSError, IndexError, ValueError):
            pass
    return out


def page_processes(client: Client) -> list[Any]:
    return [p for p in client.session_processes() if p.name.startswith("WebKitWebProces")]


class OfflineTest(E2ETestCase):
    SITE = False

    def start_site(self) -> Site:
        folder = artifacts_root() / type(self).__name__
        folder.mkdir(parents=True, exist_ok=True)
        site = Site(log_path=folder / f"{self._testMethodName}.site.jsonl").start()
        self.addCleanup(site.stop)
        self.site = site
        return site

    def wait_revealed(self, client: Client, timeout: float) -> tuple[Window, float]:
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=timeout, client=client)
        return main, time.monotonic() - client.started

    def wait_notice(self, main: Window, label: str, timeout: float = 15) -> Image:
        shot = main.wait_image(notice_drawn, timeout=timeout, message="the notice page")
        shot.save_png(self.artifacts / f"{label}.png")
        return shot

    def click_button(self, main: Window) -> float:
        box = accent_box(main.screenshot())
        self.assertIsNotNone(box, "the notice's button is on screen")
        assert box is not None
        clicked = time.time()
        main.click((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
        self.x.xdotool("mousemove", "0", "0")  # no hover state left on the button
        return clicked

    def test_site_back_within_seconds_reveals_it_without_a_notice(self) -> None:
        client = self.launch_client()
        self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        while time.monotonic() - client.started < 4.0:
            time.sleep(0.05)
        site = self.start_site()
        main, elapsed = self.wait_revealed(client, timeout=15)
        self.assertLess(elapsed, FALLBACK_DELAY - 0.5, "revealed by the site's load, not by the fallback")
        site.wait_page("/arcade", timeout=10)
        # The lobby from the first frame on, never the notice.
        end = time.monotonic() + 1.5
        while time.monotonic() < end:
            self.assertFalse(notice_drawn(main.screenshot()), "the notice page was drawn")
        main.wait_image(lambda image: image.fraction_near(BACKGROUND, 2) > 0.3, message="the lobby")
        self.snap("lobby", main)
        client.check_running()

    def test_site_down_at_the_reveal_shows_the_notice_then_recovers_by_itself(self) -> None:
        client = self.launch_client()
        self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        splash_seen = time.monotonic()  # the fallback starts just before: timed from here, not
        main, elapsed = self.wait_revealed(client, timeout=FALLBACK_DELAY + 10)  # from a slow start
        self.assertGreaterEqual(elapsed, FALLBACK_DELAY - 0.5)
        self.assertLess(time.monotonic() - splash_seen, FALLBACK_DELAY + 4 * timeout_scale(),
                        "the fallback fires on time")
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        self.wait_notice(main, "offline")
        # It stays up, trying, while the site is down.
        while time.monotonic() - client.started < 20.0:
            self.assertTrue(notice_drawn(main.screenshot()), "the notice page went away while the site was down")
            time.sleep(0.5)

        site = self.start_site()
        up = time.monotonic()
        site.wait_page("/arcade", timeout=RETRY_CAP + 10)
        self.assertLess(time.monotonic() - up, RETRY_CAP + 5 * timeout_scale(), "loaded within the back-off cap")
        main.wait_image(lambda image: not notice_drawn(image) and image.fraction_near(BACKGROUND, 2) > 0.3,
                        timeout=10, message="the lobby in place of the notice")
        self.snap("recovered", main)
        page = site.wait_page("/arcade")
        self.assertTrue(page["data"]["snapshot"]["bridge"], "the page bridge runs in the recovered page")
        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())

    def test_try_again_loads_the_site_at_once(self) -> None:
        client = self.launch_client()
        main, _ = self.wait_revealed(client, timeout=FALLBACK_DELAY + 10)
        self.wait_notice(main, "offline")
        site = self.start_site()
        clicked = self.click_button(main)
        # The timed tries are seconds apart here; the click's load comes at once.
        request = site.wait_request("/arcade", timeout=10)
        self.assertLess(request["t"] - clicked, 3.0 * timeout_scale(), "the click loaded the site")
        site.wait_page("/arcade", timeout=10)
        main.wait_image(lambda image: not notice_drawn(image), timeout=10, message="the notice to go")

    def test_page_process_dying_again_and_again_ends_in_the_crash_notice(self) -> None:
        site = self.start_site()
        client = self.launch_client()
        main, _ = self.wait_revealed(client, timeout=20)
        seq = site.wait_page("/arcade")["seq"]
        for round_ in range(4):
            victims = page_processes(client)
            self.assertTrue(victims, f"a page process to kill in round {round_ + 1}")
            for process in victims:
                os.kill(process.pid, signal.SIGKILL)
            if round_ < 3:
                seq = site.wait_page("/arcade", after=seq, timeout=20)["seq"]

        self.wait_notice(main, "crashed")
        mark = site.last_seq()
        pids = [client.pid] + [p.pid for p in client.descendants()]
        before = cpu_seconds(pids)
        time.sleep(10)
        after = cpu_seconds(pids + [p.pid for p in client.descendants()])
        used = sum(after[pid] - before.get(pid, 0.0) for pid in after)
        self.assertEqual([r for r in site.requests("/arcade") if r["seq"] > mark], [], "no reload after the fourth")
        self.assertLess(used, 1.5 * timeout_scale(), f"{used:.2f}s of CPU in 10 s with the crash notice up")
        self.assertTrue(notice_drawn(main.screenshot()), "the crash notice stays")

        self.click_button(main)  # "Reload"
        site.wait_page("/arcade", after=mark, timeout=20)
        main.wait_image(lambda image: not notice_drawn(image), timeout=10, message="the notice to go")
        client.check_running()


if __name__ == "__main__":
    unittest.main()
