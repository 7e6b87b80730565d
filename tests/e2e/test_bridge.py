#!/usr/bin/env python3
"""The page bridge in the main window, driven by real clicks: it marks every top-level
document (and no frame), keeps the native context menu to editable fields, hands links to
other sites to the open-external command once, and leaves same-origin and sign-in provider
links to the window."""

from __future__ import annotations

import time
import unittest
from typing import Any

from harness import MAIN_TITLE, Client, E2ETestCase, Window, wait_for

MARKS = ["is-kestrel", "is-desktop"]

# Reports every context-menu event that reaches the document's bubble phase.
CONTEXT_SPY = r"""
if (!window.__contextSpy) {
  window.__contextSpy = true;
  document.addEventListener('contextmenu', (e) => {
    playnook.report('contextmenu', { target: e.target.id || e.target.tagName, prevented: e.defaultPrevented });
  });
}
return true;
"""


def marked(snapshot: dict[str, Any]) -> bool:
    return snapshot["bridge"] is True and all(c in snapshot["rootClasses"] for c in MARKS)


class BridgeTest(E2ETestCase):
    def start(self) -> tuple[Client, Window, dict[str, Any]]:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    def page_start(self, page: dict[str, Any]) -> dict[str, Any]:
        """The page-start snapshot (taken by the page's first script, before the body exists)."""
        return self.site.wait_report("page-start", lambda r: r["page"] == page["page"])["data"]

    def navigate(self, page: dict[str, Any], url: str, path: str) -> dict[str, Any]:
        after = self.site.last_seq()
        self.site.run_js("setTimeout(() => { location.href = %r; }, 20); return true" % url, page)
        return self.site.wait_page(path, after=after, timeout=20)

    def click_report(self, page: dict[str, Any], link: str, after: int) -> dict[str, Any]:
        return self.site.wait_report("click", lambda r: r["page"] == page["page"] and r["seq"] > after
                                     and r["data"]["link"] == link)["data"]

    def test_marks_context_menu_and_link_routing(self) -> None:
        client, main, lobby = self.start()

        with self.subTest("the lobby is marked from its first script on; its frame is not"):
            self.assertTrue(marked(self.page_start(lobby)), self.page_start(lobby))
            frame = self.site.wait_report("page-start", lambda r: not r["top"])
            self.assertEqual((frame["data"]["bridge"], frame["data"]["rootClasses"], frame["data"]["isKestrel"]),
                             (False, [], "undefined"), "no bridge and no host objects in a frame")
            inside = self.site.run_js("const d = document.getElementById('frame').contentDocument;"
                                      "return [d.documentElement.className, d.defaultView.__playnookBridgeLoaded "
                                      "=== undefined];", lobby)
            self.assertEqual(inside, ["", True])

        with self.subTest("a real click on a link to another site is cancelled and opened once"):
            after = self.site.last_seq()
            self.click_element(main, "link-foreign", lobby)
            report = self.click_report(lobby, "link-foreign", after)
            self.assertEqual((report["defaultPrevented"], report["trusted"]), (True, True))
            wait_for(client.opener_calls, 10, message="the opener")
            time.sleep(1.0)  # a second run would come within this
            self.assertEqual([c["argv"] for c in client.opener_calls()], [["https://example.org/page"]])
            self.assertEqual(self.site.run_js("return location.href", lobby), self.site.url("/arcade"))
            self.assertEqual(self.site.reports("page-start", lambda r: r["seq"] > after and r["top"]), [],
                             "no new page")

        with self.subTest("context menu: suppressed outside editable fields"):
            self.site.run_js(CONTEXT_SPY, lobby)
            seen = {}
            for element in ("title", "link-same", "field-a"):
                after = self.site.last_seq()
                self.click_element(main, element, lobby, button=3)
                report = self.site.wait_report("contextmenu", lambda r: r["seq"] > after)["data"]
                seen[element] = report["prevented"]
                main.key("Escape")  # closes the native menu where one opened
                time.sleep(0.3)
            self.assertEqual(seen, {"title": True, "link-same": True, "field-a": False})

        with self.subTest("a same-origin link navigates in the window, and the new page is marked"):
            before = len(client.opener_calls())
            after = self.site.last_seq()
            self.click_element(main, "link-same", lobby)
            games = self.site.wait_page("/arcade/games", after=after, timeout=20)
            self.assertTrue(marked(self.page_start(games)))
            self.assertEqual(len(client.opener_calls()), before)

        with self.subTest("a page of another origin in the window is marked as well"):
            other = self.navigate(games, self.site.second_url("/"), "/")
            self.assertEqual(other["port"], self.site.second_port)
            self.assertTrue(marked(self.page_start(other)))

        with self.subTest("a sign-in provider's link stays in the window"):
            lobby2 = self.navigate(other, self.site.url("/arcade"), "/arcade")
            self.assertTrue(marked(self.page_start(lobby2)))
            before = len(client.opener_calls())
            after = self.site.last_seq()
            self.click_element(main, "link-inline", lobby2)
            report = self.click_report(lobby2, "link-inline", after)
            self.assertFalse(report["defaultPrevented"], "the window follows the link (offline it fails)")
            time.sleep(1.0)
            self.assertEqual(len(client.opener_calls()), before, "not handed to the opener")

        client.check_running()


if __name__ == "__main__":
    unittest.main()
