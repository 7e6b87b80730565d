#!/usr/bin/env python3
"""Sign-in stories against a real, certified OpenID Connect provider (oidc-provider from the npm
registry, tests/site/oidc/, with its own login and consent pages) and the stand-in site doing the
authorization-code exchange with PKCE on the site's paths. One table of stories; each ends signed
in on "/arcade" or on a page the player can act on with a way back, and each checks what was asked
of the provider and of the site: nothing one-shot twice (no second authorization, no consent form
sent twice, no code spent twice)."""

from __future__ import annotations

import json
import os
import secrets
import shutil
import subprocess
import threading
import time
import unittest
import urllib.parse
import urllib.request
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

from harness import MAIN_TITLE, E2ETestCase, wait_for

from test_offline import notice_drawn

PEER = Path(__file__).resolve().parent.parent / "site" / "oidc"


class IdentityProvider:
    """tests/site/oidc/provider.js on a loopback port; every request it answered, in order."""

    def __init__(self, site_origin: str) -> None:
        if not (PEER / "node_modules" / "oidc-provider").is_dir():
            subprocess.run(["npm", "ci", "--no-audit", "--no-fund"], cwd=PEER, check=True,
                           stdout=subprocess.DEVNULL)
        self.secret = secrets.token_urlsafe(24)
        self.process = subprocess.Popen(
            [shutil.which("node") or "node", "provider.js", "--site", site_origin, "--secret", self.secret],
            cwd=PEER, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.requests: list[dict[str, Any]] = []
        ready = self.process.stdout.readline().split()
        if len(ready) != 2 or ready[0] != "READY":
            raise AssertionError(f"the provider did not start: {ready!r}")
        self.port = int(ready[1])
        self.issuer = f"http://localhost:{self.port}"
        threading.Thread(target=self.read, daemon=True).start()

    def read(self) -> None:
        for line in self.process.stdout:
            try:
                self.requests.append(json.loads(line))
            except ValueError:
                pass

    def asked(self, path_prefix: str, method: str | None = None) -> list[dict[str, Any]]:
        return [r for r in list(self.requests) if r["path"].startswith(path_prefix)
                and (method is None or r["method"] == method)]

    def slow_down(self, path_prefix: str, ms: int) -> None:
        urllib.request.urlopen(f"http://127.0.0.1:{self.port}/__test/control?path={path_prefix}&delay_ms={ms}",
                               timeout=5).read()

    def stop(self) -> None:
        self.process.terminate()
        self.process.wait(5)


@dataclass
class Story:
    name: str
    steps: Callable[["SignInStoriesTest", Any, dict[str, Any], IdentityProvider], None]
    # What may be asked at most once (path prefixes of the provider, then of the site).
    once: tuple[str, ...] = ("/auth", "/interaction/", "/token")
    site_once: tuple[str, ...] = ("/api/auth/discord/inline", "/api/auth/callback/inline")
    knobs: dict[str, Any] = field(default_factory=dict)
    # Codes the site took to the token endpoint: one for a sign-in, none where none was given,
    # two where the player sent the callback again himself (F5).
    exchanges: int = 1


class SignInStoriesTest(E2ETestCase):
    def start(self, provider: IdentityProvider, **knobs: Any):
        self.site.control(oidc_issuer=provider.issuer, oidc_secret=provider.secret, **knobs)
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    # ---- what the player does on the provider's own pages -------------------------------------
    def log_in(self, main, provider: IdentityProvider, timeout: float = 20) -> None:
        """Its login page: the login field has the focus; a login, a password, Enter."""
        wait_for(lambda: provider.asked("/interaction/", "GET"), timeout, message="the provider's login page")
        time.sleep(1)  # painted, the field focused
        self.x.type_text("player")
        main.key("Tab")
        self.x.type_text("secret")
        main.key("Return")
        wait_for(lambda: len(provider.asked("/interaction/", "GET")) >= 2, 15, message="the consent page")
        time.sleep(1)

    def consent(self, main) -> None:
        main.key("Return")  # "Continue" has the focus

    def cancel(self, main) -> None:
        main.key("Tab", "Return")  # "[ Cancel ]" follows "Continue"

    def signed_in(self, after: int = 0, timeout: float = 30) -> dict[str, Any]:
        landing = self.site.wait_page("/arcade", timeout=timeout, after=after)
        self.assertIn("playnook_session=player-", self.site.snapshot(landing)["cookie"])
        return landing

    def press_back(self, main) -> None:
        geo = main.geometry()
        main.click(geo.width // 2, geo.height // 2, button=8)

    # ---- the stories ----------------------------------------------------------------------------
    def story_happy_path(self, main, lobby, provider) -> None:
        after = self.site.last_seq()
        self.click_element(main, "signin", lobby)
        self.log_in(main, provider)
        self.consent(main)
        self.signed_in(after)

    def story_cancel_on_consent(self, main, lobby, provider) -> None:
        self.click_element(main, "signin", lobby)
        self.log_in(main, provider)
        self.cancel(main)
        page = self.site.wait_page("/api/auth/callback/inline", timeout=20)
        self.assertIn("error", self.site.requests("/api/auth/callback/inline")[-1]["path"])
        # The site's error page is there to act on: Escape takes the client's overlay away (as
        # its "Show the page" does), and the page's Back link leads to the arcade.
        main.key("Escape")
        self.click_element(main, "callback-back", page)
        self.site.wait_page("/arcade", timeout=15, after=page["seq"])

    def story_f5_on_the_callback(self, main, lobby, provider) -> None:
        self.click_element(main, "signin", lobby)
        self.log_in(main, provider)
        self.consent(main)
        callback = self.site.wait_page("/api/auth/callback/inline", timeout=20)
        self.snap("callback-before-f5", main)
        main.key("F5")
        again = self.site.wait_page("/api/auth/callback/inline", timeout=15, after=callback["seq"])
        self.assertIn("playnook_session=player-", self.site.snapshot(again)["cookie"], "still signed in")
        main.key("Escape")
        self.click_element(main, "callback-back", again)
        self.signed_in(after=again["seq"])

    def story_provider_11_s_slow(self, main, lobby, provider) -> None:
        provider.slow_down("/auth", 11000)
        after = self.site.last_seq()
        self.click_element(main, "signin", lobby)
        time.sleep(10.5)
        self.assertFalse(notice_drawn(main.screenshot()), "no notice while the provider takes its time")
        self.log_in(main, provider, timeout=10)
        self.consent(main)
        self.signed_in(after)

    def story_callback_11_s_slow(self, main, lobby, provider) -> None:
        self.site.control(callback_delay_ms=11000)
        after = self.site.last_seq()
        self.click_element(main, "signin", lobby)
        self.log_in(main, provider)
        self.consent(main)
        time.sleep(10.5)
        self.assertFalse(notice_drawn(main.screenshot()), "no notice while the site exchanges its code")
        self.signed_in(after)

    def story_provider_refusing(self, main, lobby, provider) -> None:
        provider.stop()  # its port now refuses connections
        self.click_element(main, "signin", lobby)
        main.wait_image(notice_drawn, timeout=15, message="the notice naming the provider")
        self.snap("provider-refusing", main)
        asked = len(self.site.requests("/api/auth/discord/inline"))
        time.sleep(5)
        self.assertEqual(len(self.site.requests("/api/auth/discord/inline")), asked, "nothing retried by itself")
        after = self.site.last_seq()
        self.press_back(main)
        self.site.wait_page("/arcade", timeout=15, after=after)

    def story_foreign_page_from_a_frame(self, main, lobby, provider) -> None:
        to = provider.issuer + "/.well-known/openid-configuration"
        frame = self.site.second_url(f"/probe.html?script=top-link&to={urllib.parse.quote(to, safe='')}")
        after = self.site.last_seq()
        self.site.run_js("document.getElementById('frame').src = %r; return true" % frame, lobby)
        self.wait_for(lambda: self.site.reports("page-load", lambda r: not r["top"] and r["seq"] > after
                                                and r["port"] == self.site.second_port), 15, message="the frame")
        self.click_element(main, "frame", lobby)
        wait_for(lambda: provider.asked("/.well-known/"), 15, message="the provider's page in the window")
        time.sleep(1)
        after = self.site.last_seq()
        main.key("alt+Left")
        self.site.wait_page("/arcade", timeout=15, after=after)

    def test_sign_in_stories(self) -> None:
        stories = [
            Story("the happy path", steps=SignInStoriesTest.story_happy_path),
            Story("Cancel on consent: the site's error page on the callback path, and a way on",
                  steps=SignInStoriesTest.story_cancel_on_consent, exchanges=0),
            Story("F5 on the callback: signed in, the used code sent once more by the player only",
                  steps=SignInStoriesTest.story_f5_on_the_callback, once=("/auth", "/interaction/"),
                  site_once=("/api/auth/discord/inline",), knobs={"callback_redirect_ms": -1}, exchanges=2),
            Story("the provider 11 s slow: waited for, not cut", steps=SignInStoriesTest.story_provider_11_s_slow),
            Story("the callback 11 s slow after consent: waited for, not cut",
                  steps=SignInStoriesTest.story_callback_11_s_slow),
            Story("the provider refusing connections: named, nothing retried, a way back",
                  steps=SignInStoriesTest.story_provider_refusing, exchanges=0),
            Story("a foreign page reached from a frame: Back returns",
                  steps=SignInStoriesTest.story_foreign_page_from_a_frame, site_once=(), exchanges=0),
        ]
        only = os.environ.get("PLAYNOOK_STORY", "")  # a part of one story's name, to run it alone
        for story in stories:
            if only and only not in story.name:
                continue
            with self.subTest(story.name):
                self.site.reset()
                provider = IdentityProvider(self.site.origin)
                self.addCleanup(lambda p=provider: p.process.poll() is None and p.stop())
                client, main, lobby = self.start(provider, **story.knobs)
                try:
                    story.steps(self, main, lobby, provider)
                    for prefix in story.once:
                        for method in ("GET", "POST"):
                            paths = [r["path"] for r in provider.asked(prefix, method)]
                            self.assertEqual(len(paths), len(set(paths)), f"{method} {prefix}… asked twice: {paths}")
                    self.assertEqual(len(provider.asked("/token", "POST")), story.exchanges,
                                     "codes taken to the token endpoint")
                    for path in story.site_once:
                        self.assertLessEqual(len(self.site.requests(path)), 1, f"{path} asked of the site twice")
                    client.check_running()
                finally:
                    (self.artifacts / "provider-requests.json").write_text(json.dumps(provider.requests, indent=1))
                    client.stop()
                    if provider.process.poll() is None:
                        provider.stop()


if __name__ == "__main__":
    unittest.main()
