#!/usr/bin/env python3
"""Mail and phone addresses the main window navigates to go to the open command, as browsers hand
them to the system: a plain mailto: or tel: link of the site, a script's navigation and a site
redirect to one reach the opener, under the open rule and the access rules of a bridge call from
the page shown; a provider's page (another origin) is refused, and any other scheme nothing shows
stays cancelled quietly. The page is left exactly as it was every time."""

from __future__ import annotations

import time
import unittest
from typing import Any

from harness import MAIN_TITLE, Client, E2ETestCase, wait_for

SETTLE = 3.0  # seconds in which a navigation handed over (or not) has reached the opener


def navigate(how: str) -> str:
    """Page script that leaves the page by `how` ('link:ADDR', 'script:ADDR', 'redirect:ADDR')."""
    kind, address = how.split(":", 1)
    if kind == "link":
        return ("const a = document.createElement('a'); a.href = %r; document.body.appendChild(a);"
                "setTimeout(() => a.click(), 20); return true" % address)
    if kind == "script":
        return "setTimeout(() => { location.href = %r; }, 20); return true" % address
    target = "/moved?to=" + address.replace(":", "%3A").replace("@", "%40").replace("+", "%2B")
    return "setTimeout(() => { location.href = %r; }, 20); return true" % target


class SystemAddressesTest(E2ETestCase):
    def start(self) -> tuple[Client, dict[str, Any]]:
        client = self.launch_client()
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, self.site.wait_page("/arcade", timeout=25)

    def js(self, code: str, page: dict[str, Any]) -> Any:
        try:
            return self.site.run_js(code, page, timeout=12)
        except AssertionError:
            # Measured: a navigation the engine ends itself (a scheme nothing shows) or one cancelled
            # at its redirect also cancels the page's requests in flight, the test's long poll among
            # them, and the poll the site still holds for it swallows the next script. The page
            # polls anew: send it once more.
            return self.site.run_js(code, page)

    def opened_by(self, client: Client, page: dict[str, Any], how: str) -> list[str]:
        """What the opener was given after the page left by `how`; the page must stay."""
        self.js("window.playing = 'level 3'; return true", page)
        before = len(client.opener_calls())
        self.js(navigate(how), page)
        time.sleep(SETTLE)
        self.assertEqual(self.js("return window.playing", page), "level 3", f"{how}: the page stayed")
        return [c["argv"][0] for c in client.opener_calls()[before:]]

    def test_mail_and_phone_navigations(self) -> None:
        client, lobby = self.start()
        # how the site's page leaves, what the opener gets
        site_rows = [
            ("link:mailto:player@example.com", ["mailto:player@example.com"]),
            ("link:tel:5551234", ["tel:5551234"]),
            ("script:mailto:help@playnook.example?subject=Hi", ["mailto:help@playnook.example?subject=Hi"]),
            ("redirect:mailto:redirected@example.com", ["mailto:redirected@example.com"]),
            ("link:MAILTO:caps@example.com", ["mailto:caps@example.com"]),  # the engine writes schemes in lower case
            ("link:tel:+15551234", []),            # the open rule: a word character after "tel:"
            ("link:playnook-nothing:x", []),       # a scheme nothing handles: cancelled quietly
        ]
        for how, want in site_rows:
            with self.subTest(f"site page, {how}"):
                self.assertEqual(self.opened_by(client, lobby, how), want)

        with self.subTest("a page of another origin (a provider's) has no grant: nothing opens"):
            after = self.site.last_seq()
            self.js("setTimeout(() => { location.href = %r; }, 20); return true" % self.site.second_url("/"), lobby)
            other = self.site.wait_page(after=after, timeout=20)
            self.assertEqual(other["port"], self.site.second_port)
            self.assertEqual(self.opened_by(client, other, "link:mailto:player@example.com"), [])
        client.check_running()


if __name__ == "__main__":
    unittest.main()
