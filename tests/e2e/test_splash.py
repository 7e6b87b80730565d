#!/usr/bin/env python3
"""The splash window: a fixed 420x420 frameless window above the others, centred on the
screen, showing the compiled-in splash page until the reveal closes it."""

import unittest

from harness import BACKGROUND, MAIN_TITLE, SPLASH_TITLE, E2ETestCase, Image

SIZE = (420, 420)
ACCENT_LIGHT = (0xE8, 0x79, 0xF9)  # the wordmark's dot and the spinner's arc
# Where the centred column puts the floating logo card and the wordmark: x0, y0, x1, y1.
CARD_BOX = (140, 70, 280, 224)
WORDMARK_BOX = (120, 226, 300, 272)


def inside(box: tuple[int, int, int, int], point: tuple[int, int]) -> bool:
    return box[0] <= point[0] < box[2] and box[1] <= point[1] < box[3]


def bright(image: Image, threshold: int = 200) -> list[tuple[int, int]]:
    """Positions of near-white pixels: the wordmark, and the eyes in the logo."""
    return [(i % image.width, i // image.width) for i, (r, g, b) in enumerate(image.pixels())
            if r >= threshold and g >= threshold and b >= threshold]


class SplashWindowTest(E2ETestCase):
    WINDOW_MANAGER = True  # the above state is only set on a managed screen

    def test_window_settings_page_and_reveal(self) -> None:
        self.site.control(arcade_delay_ms=3000)
        client = self.launch_client()
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        first = splash.screenshot()
        first.save_png(self.artifacts / "splash-first.png")
        self.assertLess(first.white_pixels(), 0.01 * first.width * first.height, "no white flash at first")
        self.assertEqual(splash.pid(), client.pid)
        self.assertEqual(splash.name(), "Playnook")

        geometry = splash.geometry()
        self.assertEqual((geometry.width, geometry.height), SIZE)
        screen_w, screen_h = self.x.screen_size
        self.assertEqual((geometry.x, geometry.y), ((screen_w - 420) // 2, (screen_h - 420) // 2),
                         "centred on the screen")
        hints = splash.normal_hints()
        self.assertEqual(hints["min"], SIZE, "not resizable: minimum is the size")
        self.assertEqual(hints["max"], SIZE, "not resizable: maximum is the size")
        self.assertFalse(splash.decorated(), f"no decorations, _MOTIF_WM_HINTS {splash.motif_hints()}")
        self.wait_for(lambda: "_NET_WM_STATE_ABOVE" in splash.net_wm_state(), 5,
                      message=f"_NET_WM_STATE_ABOVE on the splash (has {splash.net_wm_state()})")
        self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [])
        self.wait_for(lambda: self.x.active_window() == splash, 5,
                      message=lambda: f"the splash to have the focus (active: {self.x.active_window()})")

        # The page: dark background with the glow, the logo card, the white wordmark, and no
        # white anywhere else (no white flash before the first paint, no engine error page).
        shot = splash.wait_image(lambda image: len(bright(image)) > 50,
                                 message="the splash page to paint its wordmark")
        shot.save_png(self.artifacts / "splash.png")
        self.assertEqual(shot.pixel(2, 2), BACKGROUND, "corner shows the page background")
        self.assertEqual(shot.pixel(417, 417), BACKGROUND)
        text = bright(shot)
        stray = [p for p in text if not inside(CARD_BOX, p) and not inside(WORDMARK_BOX, p)]
        self.assertEqual(stray, [], "white only in the logo and the wordmark")
        self.assertGreater(sum(1 for p in text if inside(WORDMARK_BOX, p)), 50, "the white wordmark")
        self.assertGreater(shot.count_near(ACCENT_LIGHT, 24), 20, "the light accent (dot, spinner)")
        card = shot.crop(150, 80, 120, 120)  # inside the 132-pixel card above the wordmark
        self.assertNotEqual(card.dominant(), BACKGROUND, "the logo card covers the centre-top")

        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=15, client=client)
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        self.wait_for(lambda: self.x.active_window() == main, 5,
                      message=lambda: f"the revealed main window to have the focus (active: {self.x.active_window()})")


if __name__ == "__main__":
    unittest.main()
