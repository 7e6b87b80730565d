#!/usr/bin/env python3
"""Access rules as the site meets them: the site's own origin may use the open-external
command and nothing else; a page of another origin in the same window may use nothing, nor
may a document of the site that the site sandboxes (its origin is opaque), on either path;
the command hands the address to the system opener once, as one argument, detached; no
new window is ever created; bad addresses are refused by the open pattern; a file dropped
on the window (a real XDND drag, see xdnd_source.py) is taken by the host and never
reaches the page."""

from __future__ import annotations

import fnmatch
import json
import os
import time
import unittest
from pathlib import Path
from typing import Any

from harness import MAIN_TITLE, Client, E2ETestCase, wait_for
from xdnd_source import drop_files

ACL = "Command {} not allowed by ACL".format
OPEN_PATTERN = r"^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+"
REGEX_REFUSAL = f"Scoped command argument at position 0 was found, but failed regex validation {OPEN_PATTERN}"
INVALID_ARGS = "invalid args `{}` for command `open`: ".format
REMOTE_WITH = ("invalid args `with` for command `open`: a page of a remote origin may not choose the program that "
               "opens an address; leave `with` out to use the system's default opener")
CONTROL = "Scoped command argument at position 0 was refused: it holds the control character {}".format

SOURCE = Path(__file__).resolve().parents[2]


def catalog_keys() -> list[str]:
    """Every command key the permission catalog knows, granted or not."""
    catalog = json.loads((SOURCE / "tools/access/catalog.json").read_text(encoding="utf-8"))
    return [f"plugin:{manifest['id'].removeprefix('core:')}|{command}"
            for manifest in catalog["sets"] for command in manifest["commands"]]


def site_grants(window: str) -> set[str]:
    """The keys the pinned remote grants give the site's own pages in `window`."""
    pinned = json.loads((SOURCE / "tests/access/remote_grants.json").read_text(encoding="utf-8"))
    return {grant["command"] for grant in pinned["grants"] if grant["origin"] == "SITE_ORIGIN"
            and any(fnmatch.fnmatchcase(window, pattern) for pattern in grant["windows"])}


NOT_IN_CATALOG = ["plugin:window|no_such_command", "plugin:nosuch|open"]

# An address with the characters a shell would act on: it must arrive as one argument.
ODD_ADDRESS = "https://example.org/a b/\"quoted\" 'single';echo $HOME&x=`id`|y"
ODD_ADDRESS_2 = "https://example.org/second path;rm -rf ~"

PRELUDE = r"""
const I = window.__KESTREL_INTERNALS__;
const K = window.__KESTREL__;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const settle = (p, ms = 5000) => new Promise((res) => {
  let done = false;
  const end = (v) => { if (!done) { done = true; res(v); } };
  setTimeout(() => end({ state: 'pending' }), ms);
  try {
    Promise.resolve(p).then((v) => end({ state: 'resolved', value: v === undefined ? null : v }),
                            (e) => end({ state: 'rejected', value: String(e) }));
  } catch (e) { end({ state: 'threw', value: String(e) }); }
});
"""

RESOLVED = {"state": "resolved", "value": None}


def rejected(message: str) -> dict[str, Any]:
    return {"state": "rejected", "value": message}


class AccessTest(E2ETestCase):
    def js(self, code: str, page: Any = None, timeout: float = 20.0) -> Any:
        return self.site.run_js(PRELUDE + code, page, timeout=timeout)

    def start(self) -> tuple[Client, Any, dict[str, Any]]:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        return client, main, self.site.wait_page("/arcade", timeout=25)

    def wait_opens(self, client: Client, count: int) -> list[dict[str, Any]]:
        return wait_for(lambda: len(client.opener_calls()) >= count and client.opener_calls(), 10,
                        message=f"{count} run(s) of the opener; got {client.opener_calls()}")

    def test_site_origin_may_open_and_nothing_else(self) -> None:
        client, main, lobby = self.start()
        client_sid = os.getsid(client.pid)

        with self.subTest("shell.open and invoke reach the opener once each, one argument, detached"):
            got = self.js("return [await settle(K.shell.open(%r)), "
                          "await settle(I.invoke('plugin:shell|open', { path: %r }))];"
                          % (ODD_ADDRESS, ODD_ADDRESS_2), lobby)
            self.assertEqual(got, [RESOLVED, RESOLVED])
            self.wait_opens(client, 2)
            time.sleep(0.5)  # a second run of either would come within this
            calls = client.opener_calls()
            self.assertEqual(sorted(c["argv"] for c in calls), sorted([[ODD_ADDRESS], [ODD_ADDRESS_2]]))
            for call in calls:
                self.assertEqual(call["std"], ["/dev/null"] * 3, "standard streams on the null device")
                self.assertEqual(call["sid"], call["pid"], "leads a session of its own")
                self.assertNotEqual(call["sid"], client_sid)
                self.assertNotEqual(call["ppid"], client.pid, "not a direct child of the client")
            time.sleep(0.3)
            self.assertEqual([p for p in client.descendants() if p.state == "Z"], [], "no zombie left")

        with self.subTest("the open pattern and the arguments"):
            rows = [
                ("K.shell.open('file:///etc/passwd')", rejected(REGEX_REFUSAL)),
                ("K.shell.open('javascript:alert(1)')", rejected(REGEX_REFUSAL)),
                ("K.shell.open('HTTPS://example.org/x')", rejected(REGEX_REFUSAL)),
                ("K.shell.open('https://[::1]/x')", rejected(REGEX_REFUSAL)),
                ("K.shell.open('tel:+123')", rejected(REGEX_REFUSAL)),
                ("K.shell.open('mailto:someone@example.org')", RESOLVED),
                ("K.shell.open('tel:5551234')", RESOLVED),
                ("K.shell.open('https://example.org/x', 'nosuch')",
                 rejected(INVALID_ARGS("with") + "unknown program nosuch")),
                # The site may open addresses but never choose the program that opens them.
                ("K.shell.open('https://example.org/x', 'firefox')", rejected(REMOTE_WITH)),
                ("I.invoke('plugin:shell|open', { path: 'https://example.org/x', with: 'gio' })",
                 rejected(REMOTE_WITH)),
                ("K.shell.open('https://ab\\nfile:///etc/passwd')", rejected(CONTROL("U+000A"))),
                ("K.shell.open('https://ab\\u0000 --x')", rejected(CONTROL("U+0000"))),
                ("I.invoke('plugin:shell|open', {})",
                 rejected(INVALID_ARGS("path") + "command open missing required key path")),
                ("I.invoke('plugin:shell|open', new Uint8Array([1, 2]))",
                 rejected(INVALID_ARGS("path") + "command open expected a value for key path but the IPC "
                          "call used a bytes payload")),
            ]
            before = len(client.opener_calls())
            results = self.js("return [%s];" % ", ".join(f"await settle({call})" for call, _ in rows), lobby)
            for (call, want), got in zip(rows, results):
                self.assertEqual(got, want, call)
            number = self.js("return settle(I.invoke('plugin:shell|open', { path: 5 }))", lobby)
            self.assertEqual(number["state"], "rejected")
            self.assertTrue(number["value"].startswith(INVALID_ARGS("path")), number)
            opened = self.wait_opens(client, before + 2)
            self.assertEqual(sorted(c["argv"][0] for c in opened[before:]),
                             ["mailto:someone@example.org", "tel:5551234"], "only the good addresses")

        with self.subTest("every other command from the site is refused with its own name"):
            granted = site_grants("main")
            self.assertIn("plugin:shell|open", granted)
            keys = [key for key in catalog_keys() if key not in granted] + NOT_IN_CATALOG
            self.assertIn("plugin:shell|execute", keys)
            results = self.js("const keys = %s; return Promise.all(keys.map((k) => settle(I.invoke(k, {}))));"
                              % keys, lobby, timeout=30)
            self.assertEqual(dict(zip(keys, results)), {k: rejected(ACL(k)) for k in keys})

        with self.subTest("window.open returns null and opens nothing"):
            before = len(client.opener_calls())
            windows_before = self.named_windows(client)
            got = self.js("return [window.open('https://example.org/popup') === null, "
                          "window.open('/arcade/popup', '_blank') === null, location.pathname];", lobby)
            self.assertEqual(got, [True, True, "/arcade"])
            time.sleep(1.0)
            self.assertEqual(self.named_windows(client), windows_before, "no new window")
            self.assertEqual(len(client.opener_calls()), before)
            self.assertEqual(self.site.requests("/arcade/popup"), [])

        with self.subTest("a target=_blank link to another site opens exactly once, in no new window"):
            before = len(client.opener_calls())
            windows_before = self.named_windows(client)
            self.click_element(main, "link-foreign-blank", lobby)
            self.wait_opens(client, before + 1)
            time.sleep(1.5)  # a second open would come within this
            self.assertEqual([c["argv"] for c in client.opener_calls()[before:]], [["https://example.org/blank"]])
            self.assertEqual(self.named_windows(client), windows_before, "no new window")
            self.assertEqual(self.js("return location.pathname", lobby), "/arcade", "the page stayed")

        with self.subTest("a dropped file is taken by the host and changes nothing in the page"):
            self.js(r"""
              window.__domDrags = [];
              for (const kind of ['dragenter', 'dragover', 'drop'])
                window.addEventListener(kind, () => window.__domDrags.push(kind), true);
              return true;""", lobby)
            after = self.site.last_seq()
            geometry = main.geometry()
            answer = drop_files(self.xvfb.name, main.id, geometry.x + 640, geometry.y + geometry.height - 300,
                                ["file:///etc/hostname"])
            self.assertEqual(answer["aware"], 5, "the window takes XDND drops")
            self.assertTrue(answer["status"] and all(s["accept"] for s in answer["status"]), answer)
            self.assertEqual(answer["finished"], {"accepted": True, "action": "XdndActionCopy"}, answer)
            time.sleep(1.0)
            self.assertEqual(self.js("return [location.href, window.__domDrags];", lobby),
                             [self.site.url("/arcade"), []], "the page saw no drag and did not navigate")
            self.assertEqual(self.site.reports("page-start", lambda r: r["seq"] > after), [], "no new page")

        with self.subTest("a page of another origin in the window may use nothing"):
            after = self.site.last_seq()
            self.js("location.href = %r; return true;" % self.site.second_url("/"), lobby)
            other = self.site.wait_page("/", after=after, timeout=20)
            self.assertEqual(other["port"], self.site.second_port)
            before = len(client.opener_calls())
            got = self.js(r"""
              return [await settle(K.shell.open('https://example.org/from-other')),
                      await settle(I.invoke('plugin:shell|open', { path: 'https://example.org/from-other-2' })),
                      await settle(K.app.getVersion()),
                      await settle(window.print())];""", other)
            self.assertEqual(got, [rejected(ACL("plugin:shell|open")), rejected(ACL("plugin:shell|open")),
                                   rejected(ACL("plugin:app|version")), rejected(ACL("plugin:webview|print"))])
            time.sleep(0.5)
            self.assertEqual(len(client.opener_calls()), before)

        with self.subTest("a sandboxed document of the site may use nothing, on either path"):
            # Served by the site with "Content-Security-Policy: sandbox allow-scripts": the engine
            # gives it an opaque origin, which no grant names. The page makes its own calls.
            after = self.site.last_seq()
            before = len(client.opener_calls())
            self.js("location.href = %r; return true;" % self.site.url("/sandboxed"), other)
            calls = self.site.wait_report("sandboxed-calls", lambda r: r["seq"] > after, timeout=25)["data"]
            self.assertEqual(calls, {
                "origin": "null",
                "primary": rejected("Origin header is not a valid URL"),
                "failover": rejected(ACL("plugin:shell|open")),
                "fallback": rejected(ACL("plugin:shell|open")),
            })
            time.sleep(0.5)
            self.assertEqual(client.opener_calls()[before:], [], "the opener never ran")

        client.check_running()

    def named_windows(self, client: Client) -> list[int]:
        """Ids of the client's viewable windows that carry its process id."""
        return sorted(w.id for w in self.x.find(pid=client.pid, viewable=True))


if __name__ == "__main__":
    unittest.main()
