#!/usr/bin/env python3
"""Smoke run of the client, and an example of the harness: splash first, then the main
window on the site's lobby, then a user's close ends the run with status 0."""

import unittest

from harness import BACKGROUND, MAIN_TITLE, SPLASH_TITLE, E2ETestCase


class SmokeTest(E2ETestCase):
    def test_splash_then_lobby_then_clean_exit(self) -> None:
        self.site.control(arcade_delay_ms=1500)  # keeps the splash up long enough to look at
        client = self.launch_client()

        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        self.assertEqual(splash.pid(), client.pid)
        geometry = splash.geometry()
        self.assertEqual((geometry.width, geometry.height), (420, 420))
        self.assertFalse(splash.decorated())
        self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [], "main window hidden until the reveal")
        # Mapped is not yet painted: wait for the first frame, then look at it.
        shot = splash.wait_image(lambda image: image.fraction_near(BACKGROUND, 2) > 0.3,
                                 message="the splash to paint its background colour")
        shot.save_png(self.artifacts / "splash.png")
        # A white flash would fill the window; the painted page's white is only its wordmark.
        self.assertLess(shot.white_pixels(), 0.01 * shot.width * shot.height, "the splash never shows white")

        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        self.x.wait_no_window(SPLASH_TITLE)
        lobby = self.site.wait_page("/arcade")
        # The X window also holds the menu bar above the web view; the page sees 1280x800.
        viewport = self.site.snapshot(lobby)["viewport"]
        self.assertEqual((viewport["w"], viewport["h"]), (1280, 800))
        self.assertEqual(main.geometry().width, 1280)
        self.assertGreater(main.geometry().height, 800)
        self.assertTrue(lobby["data"]["snapshot"]["bridge"], "the page bridge ran in the lobby")
        self.assertEqual(self.site.run_js("return document.title"), "Playnook Arcade (stand-in)")
        self.snap("lobby", main)

        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
