#!/usr/bin/env python3
"""A way back from every page, and no page taken from the player: a frame of another origin
cannot take the window without a click in it; with one, it can, and Back (Alt+Left, the mouse's
back button) returns; with no history, Back from a page that is not the site's loads the arcade;
a failing page of another origin puts up a notice that waits (no retries of an address the site
never asked for)."""

from __future__ import annotations

import socket
import threading
import time
import unittest
import urllib.parse

from harness import MAIN_TITLE, E2ETestCase

from test_offline import notice_drawn


class Refuser:
    """A loopback port of another origin that takes each connection and drops it at once (the
    client's load fails), counting the connections."""

    def __init__(self) -> None:
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.connections = 0
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self) -> None:
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections += 1
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
            conn.close()


class WaysBackTest(E2ETestCase):
    def start(self):
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    def press_back(self, main) -> None:
        """The mouse's back button, over the middle of the page."""
        geo = main.geometry()
        main.click(geo.width // 2, geo.height // 2, button=8)

    def other(self, script: str, to: str) -> str:
        return self.site.second_url(f"/probe.html?script={script}&to={urllib.parse.quote(to, safe='')}")

    def top_pages(self, port: int, after: int) -> list:
        return self.site.reports("page-start", lambda r: r["port"] == port and r["top"] and r["seq"] > after)

    def test_a_frame_of_another_origin_cannot_take_the_window_by_itself(self) -> None:
        client, main, lobby = self.start()
        target = self.site.second_url("/probe.html?script=example")
        after = self.site.last_seq()
        self.site.run_js("document.getElementById('frame').src = %r; return true"
                         % self.other("framebust", target), lobby)
        self.site.wait_report("framebust-tried", lambda r: r["seq"] > after, timeout=15)
        time.sleep(3)
        self.assertEqual(self.top_pages(self.site.second_port, after), [], "the frame's target never became the page")
        # The lobby is still the window's page (its stopped long poll is the stand-in's to forget:
        # a later report of the page itself shows it).
        self.assertEqual([r["page"] for r in self.top_pages(self.site.port, 0)][-1], lobby["page"])
        client.check_running()

    def test_with_a_click_in_it_a_frame_takes_the_window_and_back_returns(self) -> None:
        client, main, lobby = self.start()
        target = self.site.second_url("/probe.html?script=example")
        after = self.site.last_seq()
        self.site.run_js("document.getElementById('frame').src = %r; return true"
                         % self.other("top-link", target), lobby)
        self.wait_for(lambda: self.site.reports("page-load", lambda r: r["port"] == self.site.second_port
                                                and not r["top"] and r["seq"] > after), 15,
                      message="the frame's page")
        self.click_element(main, "frame", lobby)
        foreign = self.site.wait_page(None, timeout=15, after=after)
        self.assertEqual(foreign["port"], self.site.second_port)
        after = self.site.last_seq()
        main.key("alt+Left")
        back = self.site.wait_page("/arcade", timeout=15, after=after)
        self.assertEqual(back["port"], self.site.port)
        client.check_running()

    def test_back_without_history_from_another_origin_loads_the_arcade(self) -> None:
        client, main, lobby = self.start()
        after = self.site.last_seq()
        # The lobby is replaced, so there is no page to go back to.
        self.site.run_js("location.replace(%r); return true" % self.site.second_url("/probe.html?script=example"), lobby)
        foreign = self.site.wait_page(None, timeout=15, after=after)
        self.assertEqual(foreign["port"], self.site.second_port)
        after = self.site.last_seq()
        self.press_back(main)
        arcade = self.site.wait_page("/arcade", timeout=15, after=after)
        self.assertEqual(arcade["port"], self.site.port)
        client.check_running()

    def test_a_failing_page_of_another_origin_waits_for_the_player(self) -> None:
        refuser = Refuser()
        self.addCleanup(refuser.sock.close)
        client, main, lobby = self.start()
        self.site.run_js("location.href = 'http://localhost:%d/sign-in'; return true" % refuser.port, lobby)
        main.wait_image(notice_drawn, timeout=15, message="the notice page")
        self.snap("notice-other-host", main)
        tried = refuser.connections
        self.assertGreater(tried, 0)
        time.sleep(5)  # retries of a site page come after 1 and 2 s
        self.assertTrue(notice_drawn(main.screenshot()), "the notice stays up")
        self.assertEqual(refuser.connections, tried, "the other host's address was not tried again by itself")
        # Back leads out of it: the page before.
        after = self.site.last_seq()
        main.key("alt+Left")
        back = self.site.wait_page("/arcade", timeout=15, after=after)
        self.assertEqual(back["port"], self.site.port)
        client.check_running()


if __name__ == "__main__":
    unittest.main()
