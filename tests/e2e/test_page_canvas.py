#!/usr/bin/env python3
"""The colour under a page that sets no background of its own, sampled from the main window's
pixels: a page of another origin (a provider's, a static site's) gets the white canvas browsers
give, the page's own background still wins (a body's colour fills the window as in browsers), and
the site's pages keep the client's #0d0015, also after a foreign page."""

from __future__ import annotations

import unittest
from typing import Any

from harness import MAIN_TITLE, BACKGROUND, E2ETestCase, Image, Window, wait_for

WHITE = (255, 255, 255)


def off(pixel: tuple[int, int, int], colour: tuple[int, int, int]) -> int:
    return max(abs(a - b) for a, b in zip(pixel, colour))


def samples(image: Image) -> list[tuple[int, int, int]]:
    """Pixels of the lower part of the web view, below the page's text, and its right edge."""
    points = [(int(image.width * fx), int(image.height * fy))
              for fx in (0.05, 0.3, 0.6, 0.95) for fy in (0.6, 0.8, 0.97)]
    points += [(image.width - 3, int(image.height * fy)) for fy in (0.05, 0.5)]
    return [image.pixel(x, y) for x, y in points]


class PageCanvasTest(E2ETestCase):
    def web_view(self, main: Window, page: dict[str, Any]) -> Image:
        viewport = self.site.snapshot(page)["viewport"]
        shot = main.screenshot()
        top = max(shot.height - round(viewport["h"] * float(viewport["dpr"])), 0)
        return shot.crop(0, top, shot.width, shot.height - top)

    def test_canvas_follows_the_origin(self) -> None:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        page = self.site.wait_page("/arcade", timeout=25)
        # the page the window goes to, and the colour under its text
        rows = [
            (self.site.url("/plain"), BACKGROUND),                    # the site's page: the client's colour
            (self.site.second_url("/plain"), WHITE),                  # another origin: the browser's canvas
            (self.site.second_url("/plain?body=123456"), (0x12, 0x34, 0x56)),  # the body's own colour fills it
            (self.site.url("/plain"), BACKGROUND),                    # back on the site
        ]
        for address, colour in rows:
            with self.subTest(address):
                after = self.site.last_seq()
                self.site.run_js(f"setTimeout(() => {{ location.href = {address!r}; }}, 20); return true", page)
                page = self.site.wait_page("/plain", after=after, timeout=20)
                holder: dict[str, Any] = {}

                def shows() -> bool:
                    holder["image"] = self.web_view(main, page)
                    holder["worst"] = max(off(p, colour) for p in samples(holder["image"]))
                    return holder["worst"] <= 3
                try:
                    wait_for(shows, 5, message=lambda: f"{colour} under the page (worst off by {holder.get('worst')})")
                finally:
                    if "image" in holder:
                        holder["image"].save_png(self.artifacts / f"canvas-{len(self.site.reports())}.png")
        client.check_running()


if __name__ == "__main__":
    unittest.main()
