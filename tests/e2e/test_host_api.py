#!/usr/bin/env python3
"""The page-side host interface as the site's lobby sees it: the objects the host start-up
scripts leave on `window` and their property attributes, what every call from this remote
page gets back, both transport paths with the host's invoke-key test, many calls in
flight, replies that find no callback, and fresh objects after a navigation.

One client run carries every check (as subtests, in an order where each leaves the page
usable for the next); the pure page-side checks are one script run in the page.

Local pages (the splash page, kestrel://localhost/...) carry no test hooks: the asset store
serves only the embedded files, so nothing can run a script there and read the result
back. Their behaviour (admitted calls, the open command from a local origin) is covered by
the unit tests of the access check and the dispatcher."""

from __future__ import annotations

import json
import re
import statistics
import time
import unittest
from typing import Any

from harness import MAIN_TITLE, Client, E2ETestCase, wait_for

ACL = "Command {} not allowed by ACL".format
MISMATCH_LINE = re.compile(r"^__KESTREL_INVOKE_KEY__ expected \[redacted\] but received (.*)$")

# Body prelude for page scripts: settle(p, ms) -> {state, value}.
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
const attrs = (obj, name) => {
  const d = Object.getOwnPropertyDescriptor(obj, name);
  return d ? { writable: !!d.writable, enumerable: d.enumerable, configurable: d.configurable,
               accessor: !!(d.get || d.set) } : null;
};
"""

SURFACE = r"""
const out = {};
const FIXED = { writable: false, enumerable: false, configurable: false, accessor: false };
out.fixed = {};
for (const name of ['isKestrel', '__KESTREL_INTERNALS__', '__KESTREL_EVENT_PLUGIN_INTERNALS__',
                    '__internal_unstable_listeners_function_id__',
                    '__internal_unstable_listeners_object_id__', 'ipc']) {
  out.fixed[name] = JSON.stringify(attrs(window, name)) === JSON.stringify(FIXED) ? 'ok' : attrs(window, name);
}
out.isKestrel = window.isKestrel;
out.types = {
  invoke: typeof I.invoke, transformCallback: typeof I.transformCallback,
  unregisterCallback: typeof I.unregisterCallback, runCallback: typeof I.runCallback,
  callbacksIsMap: I.callbacks instanceof Map, convertFileSrc: typeof I.convertFileSrc,
  ipc: typeof I.ipc, postMessage: typeof I.postMessage,
  unregisterListener: typeof window.__KESTREL_EVENT_PLUGIN_INTERNALS__.unregisterListener,
  deliver: typeof window.__internal_unstable_listeners_function_id__,
  registry: typeof window.__internal_unstable_listeners_object_id__,
  iife: typeof __KESTREL_IIFE__, shellBundle: typeof __KESTREL_PLUGIN_SHELL__,
  print: typeof window.print,
};
out.ipcDispatcherFrozen = Object.isFrozen(I.ipc);
out.metadata = [I.metadata.currentWindow.label, I.metadata.currentWebview.label];
out.pattern = [I.__KESTREL_PATTERN__.pattern, Object.isFrozen(I.__KESTREL_PATTERN__)];
out.patternFixed = attrs(I, '__KESTREL_PATTERN__').writable === false;
out.pathConstants = [I.plugins.path.sep, I.plugins.path.delimiter];
out.convertFileSrc = [I.convertFileSrc('/a b/c.png'), I.convertFileSrc('plugin:app|version', 'ipc')];
out.windowIpc = { frozen: Object.isFrozen(window.ipc), keys: Object.keys(window.ipc),
                  post: typeof window.ipc.postMessage };
out.namespaces = Object.keys(K).sort();
out.kestrelAssigned = attrs(window, '__KESTREL__');
out.core = { isKestrel: K.core.isKestrel(), fn: K.core.SERIALIZE_TO_IPC_FN,
             sameInvoke: typeof K.core.invoke === 'function',
             sameTransform: typeof K.core.transformCallback === 'function' };
out.event = ['listen', 'once', 'emit', 'emitTo'].map((n) => typeof K.event[n]);
out.shellMembers = ['open', 'Command', 'Child', 'EventEmitter'].map((n) => typeof K.shell[n]);
out.shellAttrs = attrs(K, 'shell');
const shellBefore = K.shell;
(function () { K.shell = { open: () => 'hijacked' }; })();
out.shellSloppyUnchanged = K.shell === shellBefore;
try {
  (function () { 'use strict'; K.shell = {}; })();
  out.shellStrict = 'no error';
} catch (e) {
  out.shellStrict = e instanceof TypeError ? 'TypeError' : String(e);
}
try { (function () { 'use strict'; window.isKestrel = false; })(); out.isKestrelStrict = 'no error'; }
catch (e) { out.isKestrelStrict = e instanceof TypeError ? 'TypeError' : String(e); }
out.isKestrelAfter = window.isKestrel;
out.objectPrototypeFrozen = Object.isFrozen(Object.prototype);
Object.prototype.__playnookProbe = 1;
out.objectPrototypeWritable = ({}).__playnookProbe === 1;
delete Object.prototype.__playnookProbe;
// Frames inside the page get no host objects (the frame is same-origin, so readable).
const frame = document.getElementById('frame');
const fw = frame && frame.contentWindow;
out.frame = fw ? { isKestrel: typeof fw.isKestrel, internals: typeof fw.__KESTREL_INTERNALS__,
                   api: typeof fw.__KESTREL__ } : null;
return out;
"""

# Which path the page's calls take: an empty command name makes no URL on the primary path
# ("invalid IPC request URL"), while the message handler drops such a message without reply.
# (The transport's fail-over warning goes to the console object it captured before any page
# script ran, so site.js cannot report it.)
PATH_PROBE = "return settle(I.invoke(''), 1500);"
PRIMARY = {"state": "rejected", "value": "invalid IPC request URL"}
FALLBACK = {"state": "pending"}

# Every call from the site's lobby that the access check refuses, through the wrapper that
# a page would use, with the command key the refusal must name.
REFUSED = [
    ("K.app.getVersion()", "plugin:app|version"),
    ("K.app.getName()", "plugin:app|name"),
    ("K.event.listen('playnook-test', () => {})", "plugin:event|listen"),
    ("K.event.emit('playnook-test', 1)", "plugin:event|emit"),
    ("K.event.emitTo('main', 'playnook-test', 1)", "plugin:event|emit_to"),
    ("window.print()", "plugin:webview|print"),
    ("K.window.getCurrentWindow().show()", "plugin:window|show"),
    ("K.window.getCurrentWindow().setFocus()", "plugin:window|set_focus"),
    ("K.window.getCurrentWindow().setTitle('x')", "plugin:window|set_title"),
    ("K.window.getAllWindows()", "plugin:window|get_all_windows"),
    ("K.webview.getCurrentWebview().position()", "plugin:webview|webview_position"),
    ("K.path.join('a', 'b')", "plugin:path|join"),
    ("K.path.homeDir()", "plugin:path|resolve_directory"),
    ("K.menu.Menu.new()", "plugin:menu|new"),
    ("K.image.Image.fromPath('/etc/hostname')", "plugin:image|from_path"),
    ("K.tray.TrayIcon.getById('x')", "plugin:tray|get_by_id"),
    ("K.shell.Command.create('ls').execute()", "plugin:shell|execute"),
    ("I.invoke('plugin:resources|close', { rid: 1 })", "plugin:resources|close"),
    ("I.invoke('plugin:shell|spawn', {})", "plugin:shell|spawn"),
]


def console_lines(site: Any, page_id: str) -> list[str]:
    return [" ".join(r["data"]["args"]) for r in site.reports("console", lambda r: r["page"] == page_id)]


def mismatch_lines(client: Client) -> list[str]:
    return [line for line in client.stderr().splitlines() if line.startswith("__KESTREL_INVOKE_KEY__")]


class HostApiTest(E2ETestCase):
    def js(self, code: str, page: Any = None, timeout: float = 15.0) -> Any:
        return self.site.run_js(PRELUDE + code, page, timeout=timeout)

    def test_host_interface_from_the_site(self) -> None:
        client = self.launch_client()
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        lobby = self.site.wait_page("/arcade", timeout=25)
        page_id = lobby["page"]
        timings: dict[str, Any] = {}

        with self.subTest("the page-visible surface and its attributes"):
            s = self.js(SURFACE, lobby)
            self.assertEqual(s["fixed"], {name: "ok" for name in s["fixed"]}, "read-only, hidden, fixed")
            self.assertIs(s["isKestrel"], True)
            self.assertEqual(s["types"], {
                "invoke": "function", "transformCallback": "function", "unregisterCallback": "function",
                "runCallback": "function", "callbacksIsMap": True, "convertFileSrc": "function",
                "ipc": "function", "postMessage": "function", "unregisterListener": "function",
                "deliver": "function", "registry": "object", "iife": "object", "shellBundle": "object",
                "print": "function"})
            self.assertTrue(s["ipcDispatcherFrozen"])
            self.assertEqual(s["metadata"], ["main", "main"])
            self.assertEqual(s["pattern"], ["brownfield", True])
            self.assertTrue(s["patternFixed"])
            self.assertEqual(s["pathConstants"], ["/", ":"])
            self.assertEqual(s["convertFileSrc"], ["asset://localhost/%2Fa%20b%2Fc.png",
                                                   "ipc://localhost/plugin%3Aapp%7Cversion"])
            self.assertEqual(s["windowIpc"], {"frozen": True, "keys": ["postMessage"], "post": "function"})
            self.assertEqual(s["namespaces"], sorted(["app", "core", "dpi", "event", "image", "menu", "mocks",
                                                      "path", "tray", "webview", "webviewWindow", "window",
                                                      "shell"]))
            self.assertTrue(s["kestrelAssigned"]["writable"], "__KESTREL__ is set by plain assignment")
            self.assertEqual(s["core"], {"isKestrel": True, "fn": "__KESTREL_TO_IPC_KEY__",
                                         "sameInvoke": True, "sameTransform": True})
            self.assertEqual(s["event"], ["function"] * 4)
            self.assertEqual(s["shellMembers"], ["function"] * 4)
            self.assertFalse(s["shellAttrs"]["writable"])
            self.assertFalse(s["shellAttrs"]["configurable"])
            self.assertTrue(s["shellSloppyUnchanged"], "assigning shell leaves it unchanged")
            self.assertEqual(s["shellStrict"], "TypeError")
            self.assertEqual(s["isKestrelStrict"], "TypeError")
            self.assertIs(s["isKestrelAfter"], True)
            self.assertFalse(s["objectPrototypeFrozen"])
            self.assertTrue(s["objectPrototypeWritable"])
            self.assertEqual(s["frame"], {"isKestrel": "undefined", "internals": "undefined", "api": "undefined"},
                             "a frame inside the page gets no host objects")

        with self.subTest("every call from the site is refused with its own key (primary path)"):
            script = "const rows = [%s];\nreturn Promise.all(rows.map((f) => settle(f())));" % ",\n".join(
                f"() => {call}" for call, _ in REFUSED)
            results = self.js(script, lobby)
            self.assertEqual(results, [{"state": "rejected", "value": ACL(key)} for _, key in REFUSED])

        with self.subTest("GET on the ipc scheme: 405"):
            got = self.js("const r = await fetch('ipc://localhost/plugin%3Aapp%7Cversion');"
                          "return [r.status, await r.text()];", lobby)
            self.assertEqual(got, [405, "only POST and OPTIONS are allowed"])
            # The page reaches the ipc scheme itself: calls from this http page take the primary path.
            self.assertEqual(self.js(PATH_PROBE, lobby), PRIMARY)

        with self.subTest("64 calls in flight all settle once, each with its own reply"):
            before_opens = len(client.opener_calls())
            result = self.js(r"""
              const base = I.callbacks.size;
              const counts = new Array(64).fill(0);
              const outcomes = new Array(64);
              const calls = [];
              for (let i = 0; i < 64; i++) {
                // Every eighth call is the site's one grant (it runs on the host's worker pool).
                const p = i % 8 === 7
                  ? I.invoke('plugin:shell|open', { path: 'https://example.org/inflight-' + i })
                  : I.invoke('plugin:nosuch|cmd_' + i, { i });
                calls.push(p.then((v) => { counts[i]++; outcomes[i] = ['ok', v]; },
                                  (e) => { counts[i]++; outcomes[i] = ['err', String(e)]; }));
              }
              const t0 = performance.now();
              await settle(Promise.all(calls), 10000);
              const ms = performance.now() - t0;
              await sleep(500);
              return { counts, outcomes, ms, leftover: I.callbacks.size - base };
            """, lobby, timeout=20)
            self.assertEqual(result["counts"], [1] * 64)
            expected = [["ok", None] if i % 8 == 7 else ["err", ACL(f"plugin:nosuch|cmd_{i}")] for i in range(64)]
            self.assertEqual(result["outcomes"], expected)
            self.assertEqual(result["leftover"], 0, "both callbacks of every call are gone")
            timings["64 calls in flight, ms"] = round(result["ms"], 1)
            opened = wait_for(lambda: len(client.opener_calls()) - before_opens >= 8 and client.opener_calls(),
                              10, message="8 runs of the opener")
            self.assertEqual(sorted(c["argv"][0] for c in opened[before_opens:]),
                             sorted(f"https://example.org/inflight-{i}" for i in range(7, 64, 8)))

        with self.subTest("a reply for an identifier that no longer exists only warns"):
            stale = self.js(r"""
              const ok = I.transformCallback(() => { window.__staleRan = 'ok'; }, true);
              const err = I.transformCallback(() => { window.__staleRan = 'err'; }, true);
              I.postMessage({ cmd: 'plugin:app|version', callback: ok, error: err, payload: {}, options: {} });
              I.unregisterCallback(ok);
              I.unregisterCallback(err);
              await sleep(1000);
              return { err: String(err), ran: window.__staleRan || null };
            """, lobby)
            self.assertIsNone(stale["ran"])
            warnings = wait_for(lambda: [line for line in console_lines(self.site, page_id)
                                         if stale["err"] in line], 5,
                                message="the console warning naming the stale identifier")
            self.assertEqual(len(warnings), 1, warnings)
            self.assertEqual(self.site.reports("page-error", lambda r: r["page"] == page_id), [])

        with self.subTest("round trip on the primary path"):
            timings["primary path median ms"] = self.median_round_trip(lobby)

        with self.subTest("a hand-posted message with another key: no reply, one redacted line"):
            marker = f"notTheKey-{int(time.time() * 1000) % 100000}"
            posted = self.js(r"""
              const ok = I.transformCallback(() => { window.__wrongKeyReply = 'ok'; }, true);
              const err = I.transformCallback(() => { window.__wrongKeyReply = 'err'; }, true);
              window.ipc.postMessage(JSON.stringify({ cmd: 'plugin:shell|open', callback: ok, error: err,
                payload: { path: 'https://example.org/wrong-key' }, options: {},
                __KESTREL_INVOKE_KEY__: '%s', __KESTREL_PAGE_ORIGIN__: location.origin }));
              await sleep(1500);
              return window.__wrongKeyReply || null;
            """ % marker, lobby)
            self.assertIsNone(posted, "no reply to a call with another key")
            lines = wait_for(lambda: [l for l in mismatch_lines(client) if marker in l], 5,
                             message="the invoke-key mismatch line")
            self.assertEqual(len(lines), 1, lines)
            match = MISMATCH_LINE.match(lines[0])
            self.assertIsNotNone(match, lines[0])
            self.assertEqual(match.group(1), marker, "the line shows only the received value")
            self.assertFalse(any("wrong-key" in c["argv"][0] for c in client.opener_calls()))

        with self.subTest("the fallback path: a refused request fails over once, then carries every call"):
            result = self.js(r"""
              // A header name that fetch refuses makes the request itself fail.
              const first = await settle(I.invoke('plugin:app|version', {}, { headers: { 'bad name': 'x' } }));
              const next = await Promise.all([settle(K.app.getName()), settle(window.print()),
                                              settle(K.shell.open('https://example.org/after-failover'))]);
              return { first, next };
            """, lobby)
            self.assertEqual(result["first"], {"state": "rejected", "value": ACL("plugin:app|version")},
                             "the failed request was sent again over the message handler")
            self.assertEqual(self.js(PATH_PROBE, lobby), FALLBACK, "the page stays on the fallback path")
            self.assertEqual(result["next"], [{"state": "rejected", "value": ACL("plugin:app|name")},
                                              {"state": "rejected", "value": ACL("plugin:webview|print")},
                                              {"state": "resolved", "value": None}])
            wait_for(lambda: any(c["argv"] == ["https://example.org/after-failover"]
                                 for c in client.opener_calls()), 10, message="the open through the fallback")
            timings["fallback path median ms"] = self.median_round_trip(lobby)

        with self.subTest("after a navigation the objects are new"):
            self.js("I.__playnookMarker = 1; I.callbacks.set(424242, () => {}); return true;", lobby)
            after = self.site.last_seq()
            self.site.run_js("setTimeout(() => location.reload(), 50); return true", lobby)
            fresh = self.site.wait_page("/arcade", after=after, timeout=20)
            self.assertNotEqual(fresh["page"], page_id)
            state = self.js(r"""
              return { marker: I.__playnookMarker === undefined, registry: I.callbacks.has(424242),
                       call: await settle(K.app.getVersion()), isKestrel: window.isKestrel,
                       bridge: window.__playnookBridgeLoaded === true };
            """, fresh)
            self.assertEqual(state, {"marker": True, "registry": False, "isKestrel": True, "bridge": True,
                                     "call": {"state": "rejected", "value": ACL("plugin:app|version")}})
            self.assertEqual(self.js(PATH_PROBE, fresh), PRIMARY, "the new page starts on the primary path again")

        (self.artifacts / "timings.json").write_text(json.dumps(timings, indent=1))
        print(f"\n  timings: {json.dumps(timings)}")
        client.check_running()

    def median_round_trip(self, page: Any) -> float:
        times = self.js(r"""
          const t = [];
          for (let i = 0; i < 25; i++) {
            const t0 = performance.now();
            await settle(I.invoke('plugin:app|version'));
            t.push(performance.now() - t0);
          }
          return t;
        """, page)
        return round(statistics.median(times), 2)


if __name__ == "__main__":
    unittest.main()
