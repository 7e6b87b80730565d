#!/usr/bin/env python3
"""The sign-in overlay as a player meets it off the happy path, in the real client against the
stand-in site: an overlay that outstays its purpose (the site's own error page on the callback
address, here after Cancel at the provider) offers a way back after some seconds, by button and
by Escape; and "Connecting to Discord" is on screen at full strength for the whole wait while the
sign-in address is slow, sampled from the window's pixels over a white page."""

from __future__ import annotations

import time
import unittest
from typing import Any

from harness import MAIN_TITLE, BACKGROUND, Client, E2ETestCase, Image, Window, wait_for

CALLBACK_TITLE = "Finishing sign-in"
WAY_OUT = {"late": "This is taking longer than usual.", "buttons": ["Back to the Arcade", "Show the page"]}
CANCELLED = "/api/auth/callback?error=access_denied&state=x"
# The cover, rgba(13,0,21,0.94), drawn fully over white.
COVER_OVER_WHITE = tuple(round(0.94 * c + 0.06 * 255) for c in BACKGROUND)

WAY_OUT_NOW = r"""
const o = document.getElementById('playnook-loading-overlay');
const late = o && o.querySelector('.late');
return late ? { late: late.textContent,
                buttons: Array.from(o.querySelectorAll('.actions button')).map((b) => b.textContent) } : null;
"""


def off(pixel: tuple[int, int, int], colour: tuple[int, ...]) -> int:
    return max(abs(a - b) for a, b in zip(pixel, colour))


class OverlayTest(E2ETestCase):
    def start(self) -> tuple[Client, Window, dict[str, Any]]:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    def go(self, page: dict[str, Any], path: str) -> dict[str, Any]:
        after = self.site.last_seq()
        self.site.run_js(f"setTimeout(() => {{ location.href = {path!r}; }}, 20); return true", page)
        return self.site.wait_page(path.split("?")[0], after=after, timeout=20)

    def web_view_top(self, main: Window, page: dict[str, Any]) -> tuple[int, float]:
        viewport = self.site.snapshot(page)["viewport"]
        dpr = float(viewport["dpr"])
        return max(main.geometry().height - round(viewport["h"] * dpr), 0), dpr

    def test_an_overlay_that_stays_offers_a_way_back(self) -> None:
        client, main, lobby = self.start()

        with self.subTest("the site's error page on the callback address: covered, then a way out"):
            page = self.go(lobby, CANCELLED)
            shown = time.monotonic()
            snap = self.site.snapshot(page)
            self.assertEqual((snap["overlay"] or {}).get("title"), CALLBACK_TITLE)
            self.assertIsNone(self.site.run_js(WAY_OUT_NOW, page), "no way out at first")
            offered = wait_for(lambda: self.site.run_js(WAY_OUT_NOW, page), 15, message="the way out")
            self.assertEqual(offered, WAY_OUT)
            self.assertGreater(time.monotonic() - shown, 5, "the overlay is given its seconds first")
            self.snap("way-out", main)

        with self.subTest("Escape shows the page, whose own links work"):
            main.key("Escape")
            wait_for(lambda: self.site.snapshot(page)["overlay"] is None, 5, message="the overlay gone")
            self.assertIsNone(self.site.snapshot(page)["handoff"], "the next page is not covered again")
            after = self.site.last_seq()
            self.click_element(main, "callback-back", page)
            back = self.site.wait_page("/arcade", after=after, timeout=20)
            self.assertIsNone(self.site.snapshot(back)["overlay"])

        with self.subTest("the button goes back to the arcade"):
            page = self.go(back, CANCELLED)
            wait_for(lambda: self.site.run_js(WAY_OUT_NOW, page), 15, message="the way out")
            rect = self.site.run_js("const r = document.querySelector('#playnook-loading-overlay button.back')"
                                    ".getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height}",
                                    page)
            top, dpr = self.web_view_top(main, page)
            after = self.site.last_seq()
            main.click_element(rect, dpr, top=top)
            landing = self.site.wait_page("/arcade", after=after, timeout=20)
            snap = self.site.snapshot(landing)
            self.assertEqual((snap["overlay"], snap["handoff"]), (None, None))
        client.check_running()

    def test_connecting_is_painted_opaque_before_the_navigation(self) -> None:
        # The sign-in address answers late: the lobby stays in the window, under the overlay.
        self.site.control(inline_delay_ms=3000)
        client, main, lobby = self.start()
        # A white page with only the sign-in link showing, so the overlay's strength shows in pixels.
        link = self.site.run_js(r"""
          document.documentElement.style.background = '#fff';
          document.body.style.background = '#fff';
          for (const el of document.querySelectorAll('body *')) el.style.visibility = 'hidden';
          const a = document.getElementById('signin');
          a.style.visibility = 'visible';
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const r = a.getBoundingClientRect();
          return {x: r.left, y: r.top, w: r.width, h: r.height};""", lobby)
        top, dpr = self.web_view_top(main, lobby)

        def web_view() -> Image:
            shot = main.screenshot()
            return shot.crop(0, top, shot.width, shot.height - top)

        def points(image: Image) -> list[tuple[int, int]]:
            out = []
            for fx in (0.05, 0.2, 0.8, 0.95):
                for fy in (0.05, 0.3, 0.7, 0.95):
                    x, y = int(image.width * fx), int(image.height * fy)
                    inside_link = (link["x"] * dpr - 10 <= x <= (link["x"] + link["w"]) * dpr + 10
                                   and link["y"] * dpr - 10 <= y <= (link["y"] + link["h"]) * dpr + 10)
                    if not inside_link:
                        out.append((x, y))
            return out

        before = wait_for(lambda: (lambda i: i if all(off(i.pixel(x, y), (255, 255, 255)) <= 4
                                                       for x, y in points(i)) else None)(web_view()),
                          5, message="the white page on screen")
        samples = points(before)
        self.assertGreaterEqual(len(samples), 12)

        after = self.site.last_seq()
        self.click_element(main, "signin", lobby)
        self.site.wait_request("/api/auth/discord/inline")
        self.assertTrue(any(r["path"] == "/api/auth/discord/inline" for r in self.site.requests()
                            if r["seq"] > after))
        # The navigation has started and the site holds its answer: what is on screen now stays
        # until the provider's page commits.
        worst: tuple[int, tuple[int, int, int]] = (0, (0, 0, 0))
        for i in range(6):
            image = web_view()
            if i == 0:
                image.save_png(self.artifacts / "connecting-over-white.png")
            for x, y in samples:
                pixel = image.pixel(x, y)
                worst = max(worst, (off(pixel, COVER_OVER_WHITE), pixel))
            time.sleep(0.25)
        self.assertLessEqual(worst[0], 12, f"the cover at full strength over white ({COVER_OVER_WHITE}); "
                                           f"worst sample {worst[1]}")
        client.check_running()


if __name__ == "__main__":
    unittest.main()
