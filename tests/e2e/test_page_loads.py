#!/usr/bin/env python3
"""Page loads that come to nothing, and which address a retry loads.

A navigation the engine cancels (a mailto: link, a link answered as a file to save) leaves the page
being played exactly as it is; a start page that was redirected once to a host that is down is
asked for again, not the dead host; a page's navigation that failed while the site was down is the
address loaded once the site is back."""

import socket
import time
import unittest

from harness import MAIN_TITLE, Client, E2ETestCase, Window
from test_site_trouble import HEALTHY, notice_drawn

LEFT_ALONE = 30.0  # seconds a healthy page must stay untouched after a cancelled navigation


def dead_port() -> int:
    """A loopback port nothing listens on: connections to it are refused."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class PageLoadsTest(E2ETestCase):
    def start(self) -> tuple[Client, Window, dict]:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        page = self.site.wait_page("/arcade")
        return client, main, page

    def test_cancelled_navigations_leave_a_playing_page_alone(self) -> None:
        client, main, page = self.start()
        self.site.run_js("window.playing = 'level 3'; return true", page)
        cases = [
            ("mailto link", "const a = document.createElement('a'); a.href = 'mailto:player@example.com';"
                            "document.body.appendChild(a); a.click(); return true"),
            ("download link", "const a = document.createElement('a'); a.href = '/download';"
                              "document.body.appendChild(a); a.click(); return true"),
        ]
        for label, click in cases:
            with self.subTest(label):
                mark = self.site.last_seq()
                self.site.run_js(click, page)
                end = time.monotonic() + LEFT_ALONE
                while time.monotonic() < end:
                    self.assertFalse(notice_drawn(main.screenshot()), "the notice came over a healthy page")
                    time.sleep(2)
                self.assertEqual(self.site.run_js("return window.playing", page), "level 3",
                                 "the page was loaded again: the game in progress is lost")
                reloaded = [r["path"] for r in self.site.requests(prefix="/arcade") if r["seq"] > mark]
                self.assertEqual(reloaded, [], "nothing of the arcade is asked for again")
        client.check_running()

    def test_a_start_page_redirected_once_to_a_dead_host_recovers(self) -> None:
        self.site.control(arcade_redirect_once=f"http://127.0.0.1:{dead_port()}/arcade")
        client = self.launch_client()
        # The redirect was answered once; from now on the site answers /arcade itself.
        self.site.wait_request("/arcade", timeout=20)
        answering = time.monotonic()
        self.site.wait_page("/arcade", timeout=45)
        self.assertLess(time.monotonic() - answering, 45)
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        main.wait_image(lambda image: not notice_drawn(image), timeout=10, message="the lobby, not the notice")

    def test_a_navigation_that_failed_while_the_site_was_down_is_loaded_when_it_is_back(self) -> None:
        client, main, page = self.start()
        self.site.control(arcade_refuse=True)
        mark = self.site.last_seq()
        self.site.run_js("setTimeout(() => { location.href = '/arcade/room'; }, 50); return true", page)
        main.wait_image(notice_drawn, timeout=15, message="the notice page")
        self.site.control(**HEALTHY, arcade_refuse=False)
        self.site.wait_page("/arcade/room", after=mark, timeout=45)
        main.wait_image(lambda image: not notice_drawn(image), timeout=10, message="the page, not the notice")
        tried = {r["path"] for r in self.site.requests(prefix="/arcade") if r["seq"] > mark}
        self.assertEqual(tried, {"/arcade/room"}, "only the address that failed is loaded again")
        client.check_running()


if __name__ == "__main__":
    unittest.main()
