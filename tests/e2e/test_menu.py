#!/usr/bin/env python3
"""The application menu's shortcuts as a user presses them: quit, close window, select
all / copy / paste in the site's fields, and full screen."""

import time
import unittest

from harness import MAIN_TITLE, SPLASH_TITLE, E2ETestCase

WEB_VIEW = (1280, 800)


class MenuShortcutTest(E2ETestCase):
    def test_control_q_quits_while_only_the_splash_is_shown(self) -> None:
        self.site.control(arcade_delay_ms=6000)
        client = self.launch_client()
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [])
        splash.key("ctrl+q")
        self.assertEqual(client.wait(10), 0, client.stderr())

    def test_copy_paste_between_fields_then_control_w_ends_the_run(self) -> None:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=15, client=client)
        self.x.wait_no_window(SPLASH_TITLE, timeout=5)
        page = self.site.wait_page("/arcade")
        viewport = self.site.snapshot(page)["viewport"]
        self.assertEqual((viewport["w"], viewport["h"]), WEB_VIEW, "the menu bar leaves the web view whole")

        main.activate()
        self.click_element(main, "field-a", page)
        self.wait_for(lambda: self.site.snapshot(page)["active"] == "field-a", 5, message="focus in field-a")
        self.x.type_text("copied 42")
        self.x.key("ctrl+a", "ctrl+c")
        self.click_element(main, "field-b", page)
        self.wait_for(lambda: self.site.snapshot(page)["active"] == "field-b", 5, message="focus in field-b")
        self.x.key("ctrl+v")
        self.wait_for(lambda: self.site.snapshot(page)["fields"]["b"], 5, message="a paste into field-b")
        self.assertEqual(self.site.snapshot(page)["fields"], {"a": "copied 42", "b": "copied 42"})

        main.key("ctrl+w")
        self.assertEqual(client.wait(10), 0, client.stderr())


class FullScreenTest(E2ETestCase):
    WINDOW_MANAGER = True

    def test_f11_toggles_full_screen(self) -> None:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=15, client=client)
        page = self.site.wait_page("/arcade")
        screen_w, screen_h = self.x.screen_size
        before = main.geometry()

        main.key("F11")
        self.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in main.net_wm_state(), 5,
                      message="_NET_WM_STATE_FULLSCREEN")
        self.wait_for(lambda: main.geometry() == type(before)(0, 0, screen_w, screen_h), 5,
                      message=lambda: f"the window to cover the screen (is {main.geometry()})")
        self.wait_for(lambda: self.site.snapshot(page)["viewport"]["w"] == screen_w, 5,
                      message="the web view to take the screen's width")

        main.key("F11")
        self.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in main.net_wm_state(), 5,
                      message="full screen to end")
        self.wait_for(lambda: (main.geometry().width, main.geometry().height) == (before.width, before.height),
                      5, message=lambda: f"the former size back (is {main.geometry()}, was {before})")
        # The page hears of the new size a moment after the window has it.
        self.wait_for(lambda: (self.site.snapshot(page)["viewport"]["w"],
                               self.site.snapshot(page)["viewport"]["h"]) == WEB_VIEW, 5,
                      message=lambda: f"the web view at {WEB_VIEW} again (is {self.site.snapshot(page)['viewport']})")

    def test_f11_and_control_m_leave_the_splash_alone(self) -> None:
        self.site.control(arcade_delay_ms=10000)
        client = self.launch_client()
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=15, client=client)
        before = splash.geometry()
        splash.key("F11")
        splash.key("ctrl+m")
        time.sleep(1.0)  # what the keys would have done has had its time to happen
        self.assertTrue(splash.viewable(), "not minimised")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", splash.net_wm_state())
        self.assertNotIn("_NET_WM_STATE_HIDDEN", splash.net_wm_state())
        self.assertEqual(splash.geometry(), before)
        splash.key("ctrl+q")
        self.assertEqual(client.wait(10), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
