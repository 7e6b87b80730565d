#!/usr/bin/env python3
"""The sign-in overlay flow in the main window against the stand-in site and its fake
Discord: a real click on the sign-in link, the hand-off through the callback page back to
the lobby, and a page reached mid hand-off that is not the lobby. Each overlay is
screenshotted (artifacts, and /work/shots when that folder exists) and checked for the
look of the overlay: a dark, nearly opaque cover, a card with the badge, white title text
and the magenta progress bar."""

from __future__ import annotations

import shutil
import unittest
import urllib.parse
from pathlib import Path
from typing import Any

from harness import MAIN_TITLE, BACKGROUND, Client, E2ETestCase, Image, Window, wait_for

CONNECTING = ("Connecting to Discord", "Loading the Discord sign-in page. This usually takes a couple of seconds.")
CALLBACK = ("Finishing sign-in", "Setting up your session and taking you to the Arcade.")
HANDOFF = ("Finishing sign-in", "Signing you into Playnook Arcade.")
FLAG = "playnook_oauth_handing_off"
SHOTS = Path("/work/shots")
TRACK = (41, 10, 52)  # rgba(217,70,239,0.14) over the cover

# Reports the overlay when it appears, and whether it is already there in the first task
# after the click: a zero-delay timer queued as the click begins runs before any timer the
# click's handlers start (the bridge's 30 ms navigation timer among them).
OVERLAY_SPY = r"""
window.addEventListener('click', () => {
  setTimeout(() => playnook.report('after-click', {
    overlay: !!document.getElementById('playnook-loading-overlay'), left: location.pathname }), 0);
}, true);
new MutationObserver(() => {
  const o = document.getElementById('playnook-loading-overlay');
  if (o && !o.__seen) {
    o.__seen = true;
    playnook.report('overlay-seen', { title: o.querySelector('.title').textContent,
                                      sub: o.querySelector('.sub').textContent,
                                      badge: !!o.querySelector('.badge svg'), bar: !!o.querySelector('.bar') });
  }
}).observe(document.documentElement, { childList: true, subtree: true });
return true;
"""


def off(pixel: tuple[int, int, int], colour: tuple[int, int, int]) -> int:
    return max(abs(a - b) for a, b in zip(pixel, colour))


def looks_like_overlay(image: Image) -> str | None:
    """None when the web view shows the overlay; else what is missing. The cover is 94 %
    opaque #0d0015 over the page; the card is centred: the badge (a rounded square with a
    magenta border and glow around the white icon), the white title, the grey subtitle and
    the 240 px bar whose track is a faint magenta (its moving highlight may be anywhere)."""
    w, h = image.width, image.height
    samples = [image.pixel(x, y) for y in range(0, h, 16) for x in range(0, w, 16)]
    dark = sum(1 for p in samples if off(p, BACKGROUND) <= 20) / len(samples)
    if dark < 0.9:
        return f"only {dark:.0%} of the web view is the dark cover"
    mid = image.crop(w // 2 - 200, h // 2 - 150, 400, 300)
    if mid.white_pixels(200) < 40:
        return "no white title text or icon in the middle"
    if mid.count(lambda r, g, b: r >= 60 and b >= 70 and g <= 45) < 30:
        return "no magenta badge border in the middle"
    track = max(sum(1 for x in range(mid.width)
                    if off(mid.pixel(x, y), TRACK) <= 10 or (mid.pixel(x, y)[0] > 150 and mid.pixel(x, y)[2] > 150))
                for y in range(mid.height))
    if track < 180:
        return f"no progress bar (longest magenta run {track} px)"
    return None


class SignInTest(E2ETestCase):
    def start(self) -> tuple[Client, Window, dict[str, Any]]:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    def web_view(self, main: Window) -> Image:
        """The web view's part of the window (the menu bar sits above it)."""
        shot = main.screenshot()
        return shot.crop(0, shot.height - 800, shot.width, 800)

    def overlay_shot(self, main: Window, label: str) -> Image:
        holder: dict[str, Any] = {}

        def shows() -> bool:
            holder["image"] = self.web_view(main)
            holder["why"] = looks_like_overlay(holder["image"])
            return holder["why"] is None
        try:
            wait_for(shows, 5, message=lambda: f"the overlay on screen ({holder.get('why')})")
        finally:
            path = holder["image"].save_png(self.artifacts / f"{label}.png") if "image" in holder else None
            if path and SHOTS.is_dir():
                shutil.copy(path, SHOTS / f"signin-{label}.png")
        return holder["image"]

    def test_full_sign_in_flow(self) -> None:
        # The inline address answers late, so the first overlay stays on screen over the old
        # page; the provider presses "Authorize" itself; the callback page stays up a while.
        self.site.control(inline_delay_ms=4000, callback_redirect_ms=5000, provider_auto_authorize_ms=300)
        client, main, lobby = self.start()
        self.assertEqual(self.site.snapshot(lobby)["cookie"], "", "signed out at first")
        self.site.run_js(OVERLAY_SPY, lobby)
        after = self.site.last_seq()
        self.click_element(main, "signin", lobby)
        # From here on the lobby is navigating: it no longer runs test scripts, only reports.

        with self.subTest("the click shows Connecting to Discord at once, and nothing else runs"):
            seen = self.site.wait_report("overlay-seen", lambda r: r["seq"] > after)["data"]
            self.assertEqual((seen["title"], seen["sub"]), CONNECTING)
            self.assertTrue(seen["badge"] and seen["bar"])
            first_task = self.site.wait_report("after-click", lambda r: r["seq"] > after)["data"]
            self.assertEqual(first_task, {"overlay": True, "left": "/arcade"}, "shown before the navigation starts")
            self.overlay_shot(main, "connecting")
            self.assertEqual(self.site.reports("signin-box-click"), [], "the ancestors' bubble handler")
            # Only the lobby's own click reports count: the provider page, which may already be up on
            # a fast machine, presses its button itself.
            self.assertEqual(self.site.reports("click", lambda r: r["seq"] > after
                                               and urllib.parse.urlsplit(r["href"]).path == "/arcade"), [],
                             "the click stopped at the link")

        with self.subTest("the next request is the in-window sign-in address"):
            self.site.wait_request("/api/auth/discord/inline")
            first = [r for r in self.site.requests() if r["seq"] > after][0]
            self.assertEqual(first["path"], "/api/auth/discord/inline")

        with self.subTest("the callback page shows Finishing sign-in with the callback texts"):
            callback = self.site.wait_page("/api/auth/callback/inline", timeout=20)
            snap = self.site.snapshot(callback)
            self.assertEqual(snap["overlay"], {"title": CALLBACK[0], "sub": CALLBACK[1], "count": 1})
            self.assertEqual(snap["handoff"], "1")
            self.overlay_shot(main, "callback")

        with self.subTest("the flow ends on the lobby, signed in, flag removed, no overlay"):
            landing = self.site.wait_page("/arcade", after=callback["seq"], timeout=20)
            snap = self.site.snapshot(landing)
            self.assertIn("playnook_session=player-", snap["cookie"])
            self.assertEqual((snap["overlay"], snap["handoff"]), (None, None))
            self.assertTrue(self.site.run_js("return document.getElementById('session').textContent", landing)
                            .startswith("Signed in as player-"))
            self.assertEqual(self.site.requests("/api/auth/discord"), [], "the raw sign-in link never loaded")
            provider = self.site.reports("page-start", lambda r: r["port"] == self.site.second_port and r["top"])
            self.assertTrue(provider and provider[0]["data"]["bridge"], "the bridge ran on the provider page")
            self.assertEqual(client.opener_calls(), [], "nothing went to the system browser")

    def test_hand_off_page_that_is_not_the_lobby(self) -> None:
        client, main, lobby = self.start()
        after = self.site.last_seq()
        self.site.run_js("sessionStorage.setItem(%r, '1'); setTimeout(() => { location.href = '/echo-cookie'; }, 20);"
                         "return true" % FLAG, lobby)
        page = self.site.wait_page("/echo-cookie", after=after, timeout=20)
        start = self.site.wait_report("page-start", lambda r: r["page"] == page["page"])
        self.assertEqual(start["data"]["handoff"], "1", "the flag is still set when the page starts")
        snap = self.site.snapshot(page)
        self.assertEqual(snap["overlay"], {"title": HANDOFF[0], "sub": HANDOFF[1], "count": 1})
        self.overlay_shot(main, "handoff")

        # 1.5 s after the page started (its first script reported at t) the flag is gone; the overlay stays until the window moves on.
        later = self.site.run_js(r"""
          while (performance.now() < %d + 1500) await new Promise((r) => setTimeout(r, 50));
          await new Promise((r) => setTimeout(r, 200));
          return playnook.snapshot();""" % start["t"], page)
        self.assertIsNone(later["handoff"])
        self.assertEqual(later["overlay"], {"title": HANDOFF[0], "sub": HANDOFF[1], "count": 1})

        after = self.site.last_seq()
        self.site.run_js("setTimeout(() => { location.href = '/echo-cookie?again=1'; }, 20); return true", page)
        next_page = self.site.wait_page("/echo-cookie", after=after, timeout=20)
        snap = self.site.snapshot(next_page)
        self.assertEqual((snap["overlay"], snap["handoff"]), (None, None), "the page after it shows no overlay")
        client.check_running()


if __name__ == "__main__":
    unittest.main()
