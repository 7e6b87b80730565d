#!/usr/bin/env python3
"""A site that misbehaves rather than being away: it takes the connection and never answers, stops
halfway through the document, answers the start page with an error status, or resets the connection
mid-document; trouble after the page was shown; and Reload (keys and menu).

The window must never stay empty or wrong with nothing to press: the client's notice comes up, the
retries go on for as long as it is up, and the page comes back by itself once the site heals."""

import time
import unittest
from typing import Any

from harness import BACKGROUND, MAIN_TITLE, SPLASH_TITLE, Client, E2ETestCase, Window, timeout_scale
from test_offline import accent_box

FALLBACK_DELAY = 12.0  # seconds from start to the reveal when no load ever finishes
HEALTHY: dict[str, Any] = {"arcade_tarpit": False, "arcade_stall_ms": 0, "arcade_status": 200,
                           "arcade_empty_body": False, "arcade_reset": False}


def notice_drawn(image: Any, scale: int = 1) -> bool:
    """The notice page: its one button (about 140 x 45 pixels at scale 1) is the only thing of the
    accent colour. The lobby's headings have that colour too, but spread over the page."""
    box = accent_box(image)
    return (box is not None and box[2] - box[0] < 220 * scale and box[3] - box[1] < 80 * scale
            and image.dominant() == BACKGROUND)


def lobby_drawn(image: Any) -> bool:
    return not notice_drawn(image) and image.fraction_near(BACKGROUND, 2) > 0.3


class SiteTroubleTest(E2ETestCase):
    SCREEN = (2600, 1720)  # room for the main window at scale 2, so its notice is seen whole

    def wait_revealed(self, client: Client, timeout: float = FALLBACK_DELAY + 10) -> tuple[Window, float]:
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=timeout, client=client)
        return main, time.monotonic() - client.started

    def wait_notice(self, main: Window, label: str, timeout: float = 15, scale: int = 1) -> None:
        shot = main.wait_image(lambda image: notice_drawn(image, scale), timeout=timeout, message="the notice page")
        shot.save_png(self.artifacts / f"{label}.png")

    def arcade_requests(self, after: int = 0) -> list[dict[str, Any]]:
        return [r for r in self.site.requests(prefix="/arcade") if r["seq"] > after]

    def heal_and_see_the_lobby(self, main: Window, path: str = "/arcade", timeout: float = 45, scale: int = 1) -> None:
        mark = self.site.last_seq()
        self.site.control(**HEALTHY)
        self.site.wait_page(path, after=mark, timeout=timeout)
        main.wait_image(lambda image: not notice_drawn(image, scale), timeout=10,
                        message="the page in place of the notice")

    def test_a_silent_site_gets_the_notice_and_retries_until_it_answers(self) -> None:
        cases = [
            ("tarpit", {"arcade_tarpit": True}),              # takes the connection, never a byte back
            ("stalled body", {"arcade_stall_ms": 120_000}),  # the head of the document, then nothing
        ]
        for label, knobs in cases:
            with self.subTest(label):
                self.site.reset()
                self.site.control(**knobs)
                client = self.launch_client(name=label.replace(" ", "-"))
                main, _ = self.wait_revealed(client)
                self.x.wait_no_window(SPLASH_TITLE, timeout=5)
                self.wait_notice(main, label.replace(" ", "-"))
                # The hung load was given up and another one made: the retries go on.
                self.wait_for(lambda: len(self.arcade_requests()) >= 2, 15,
                              message=lambda: f"a second try; requests {self.arcade_requests()}")
                self.assertTrue(notice_drawn(main.screenshot()), "the notice stays while the site is silent")
                self.heal_and_see_the_lobby(main)
                client.stop()

    def test_a_page_whose_picture_is_slow_is_no_trouble(self) -> None:
        # The document arrived whole; only a picture is late, past the ten seconds a silent load gets.
        self.site.control(arcade_slow_image_ms=20_000)
        client = self.launch_client()
        main, _ = self.wait_revealed(client)
        self.site.wait_request("/slow-resource", timeout=10)
        while time.monotonic() - client.started < 14.0:
            self.assertFalse(notice_drawn(main.screenshot()), "the notice came over a page that is there")
            time.sleep(0.5)
        self.assertEqual(len(self.arcade_requests()), 1, "the page was loaded once")

    def test_an_error_answer_for_the_start_page_is_trouble_until_it_heals(self) -> None:
        cases = [
            ("503", {"arcade_status": 503}, 1),
            ("502 without a body", {"arcade_status": 502, "arcade_empty_body": True}, 1),
            ("404 at scale 2", {"arcade_status": 404}, 2),
        ]
        for label, knobs, scale in cases:
            with self.subTest(label):
                self.site.reset()
                self.site.control(**knobs)
                name = label.replace(" ", "-")
                client = self.launch_client(name=name, env={"GDK_SCALE": str(scale)})
                main, elapsed = self.wait_revealed(client)
                self.assertLess(elapsed, FALLBACK_DELAY - 0.5, "the answer came, so the reveal does not wait")
                self.wait_notice(main, name, scale=scale)
                self.wait_for(lambda: len(self.arcade_requests()) >= 3, 15, message="quiet retries")
                self.assertTrue(notice_drawn(main.screenshot(), scale), "the error page is never shown as the arcade")
                self.heal_and_see_the_lobby(main, scale=scale)
                self.snap(f"{name}-healed", main)
                client.stop()

    def test_a_reset_mid_document_is_trouble_and_reveals_nothing(self) -> None:
        self.site.control(arcade_reset=True)
        client = self.launch_client()
        self.site.wait_request("/arcade", timeout=15)
        main, elapsed = self.wait_revealed(client)
        self.assertGreaterEqual(elapsed, FALLBACK_DELAY - 0.5, "a load that failed after commit revealed the window")
        self.wait_notice(main, "reset")
        self.heal_and_see_the_lobby(main)

    def test_trouble_after_the_reveal_shows_the_notice_for_that_page(self) -> None:
        client = self.launch_client()
        main, _ = self.wait_revealed(client, timeout=20)
        page = self.site.wait_page("/arcade")
        main.wait_image(lobby_drawn, timeout=10, message="the lobby")
        self.site.control(arcade_reset=True)
        mark = self.site.last_seq()
        self.site.run_js("setTimeout(() => { location.href = '/arcade/room'; }, 50); return true", page)
        self.wait_notice(main, "after-reveal")
        tried = [r["path"] for r in self.arcade_requests(mark)]
        self.assertEqual(set(tried), {"/arcade/room"}, "only the page that failed is tried again")
        self.heal_and_see_the_lobby(main, "/arcade/room")
        client.check_running()

    def test_reload_keys_and_menu_reload_the_page_and_try_again_on_the_notice(self) -> None:
        client = self.launch_client()
        main, _ = self.wait_revealed(client, timeout=20)
        seq = self.site.wait_page("/arcade")["seq"]
        main.activate()
        def from_the_menu() -> None:
            # F10 opens the menu bar; the View menu is the fourth, Reload its first item.
            main.key("F10")
            self.x.key("Right", "Right", "Right")
            time.sleep(0.3)
            self.x.key("Down", "Return")

        for label, press in (("Control+R", lambda: main.key("ctrl+r")), ("F5", lambda: main.key("F5")),
                             ("the View menu", from_the_menu)):
            with self.subTest(label):
                press()
                seq = self.site.wait_page("/arcade", after=seq, timeout=10)["seq"]
                main.wait_image(lobby_drawn, timeout=10, message=f"the lobby after {label}")

        # On the notice, Reload is "Try again": at once, not at the next timed try.
        self.site.control(arcade_status=503)
        main.key("F5")
        self.wait_notice(main, "reload-notice")
        self.wait_for(lambda: len(self.arcade_requests(seq)) >= 5, 30, message="timed tries growing apart")
        self.site.control(**HEALTHY)
        last_try = self.arcade_requests(seq)[-1]["t"]
        pressed = time.time()
        main.key("ctrl+r")
        request = self.wait_for(lambda: [r for r in self.arcade_requests(seq) if r["t"] > pressed], 10,
                                message="the try made by Reload")[0]
        self.assertLess(request["t"] - pressed, 3 * timeout_scale(), "Reload on the notice tries at once")
        self.assertGreater(last_try + 5, pressed, "the test pressed before the next timed try was due")
        main.wait_image(lobby_drawn, timeout=10, message="the lobby after Reload on the notice")


if __name__ == "__main__":
    unittest.main()
