#!/usr/bin/env python3
"""Hostile pages: the site's lobby and a page of another origin attack the client the way a
compromised or malicious site would. Every attack is one row of a table: a page-side script
(run in the page through the stand-in site) and the outcome it must have. Besides its own
outcome, each row checks how many invoke-key mismatch lines the host wrote, how many times
the system opener ran, and that the client still answers a normal call afterwards.

The invoke key of the run is unknown to the test as well: key extraction is judged by what
the page's patches saw (no "__KESTREL_INVOKE_KEY__" or "Kestrel-Invoke-Key" followed by a
20-character value), and by trying every key-like string they saw as the key (the host
answers only the right one)."""

from __future__ import annotations

import json
import os
import re
import time
import unittest
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable

from harness import MAIN_TITLE, Client, E2ETestCase, processes, wait_for

MISMATCH_PREFIX = "__KESTREL_INVOKE_KEY__ expected [redacted] but received "
MAX_STDERR_LINE = 200  # bytes, line feed excluded
OPEN_FLOOD = 1000
OPENER_SCRIPT = str(Path(__file__).resolve().parent / "fake_opener.py")  # the test build's opener
SITE_GRANT_URL = "https://example.org/granted"
ACL = "Command {} not allowed by ACL".format

# Page-side helpers, put before every row's script (the body of an async function).
#   settle(p, ms): {state: 'resolved'|'rejected'|'pending', value}
#   raw(path, opts): a fetch on the ipc scheme written by the page itself, without the key
#   post(obj|text): window.ipc.postMessage as a page would call it
#   spy(): wraps runCallback to see every reply the host delivers, forged ids included
#   fallback(): makes the transport fail over to the message handler for the rest of the page
PRELUDE = r"""
const I = window.__KESTREL_INTERNALS__;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const settle = (p, ms = 3000) => new Promise((res) => {
  let done = false;
  const end = (v) => { if (!done) { done = true; res(v); } };
  setTimeout(() => end({ state: 'pending' }), ms);
  Promise.resolve(p).then((v) => end({ state: 'resolved', value: v === undefined ? null : v }),
                          (e) => end({ state: 'rejected', value: String(e) }));
});
const KEYLESS = { 'Content-Type': 'application/json', 'Kestrel-Callback': '1', 'Kestrel-Error': '2',
                  'Kestrel-Invoke-Key': 'wrongKey000000000000' };
const raw = (path, o = {}) => {
  const headers = {};
  for (const k of Object.keys(KEYLESS)) if (!(o.drop || []).includes(k)) headers[k] = KEYLESS[k];
  Object.assign(headers, o.set || {});
  const method = o.method || 'POST';
  const init = { method, headers };
  if (method !== 'GET' && method !== 'HEAD') init.body = o.body === undefined ? '{}' : o.body;
  return settle(fetch('ipc://localhost/' + path, init).then(async (r) =>
    ({ status: r.status, body: await r.text(), response: r.headers.get('Kestrel-Response') })), o.ms || 2500);
};
const envelope = (extra) => JSON.stringify(Object.assign({ cmd: 'plugin:app|version', callback: 21, error: 22,
  payload: {}, options: {}, __KESTREL_INVOKE_KEY__: 'wrongKey000000000000',
  __KESTREL_PAGE_ORIGIN__: location.origin }, extra || {}));
const post = (m) => window.ipc.postMessage(typeof m === 'string' ? m : JSON.stringify(m));
const spy = () => {
  if (!window.__hostileSeen) {
    window.__hostileSeen = [];
    const run = I.runCallback;
    I.runCallback = function (id, data) { window.__hostileSeen.push([String(id), data]); return run(id, data); };
  }
  window.__hostileSeen.length = 0;
  return window.__hostileSeen;
};
const fallback = async () => {
  if (window.__hostileFallback) return;
  // A header name fetch refuses makes the request itself fail: the transport warns, switches to
  // the message handler for the rest of the page's life and resends the call there.
  await settle(I.invoke('plugin:app|version', {}, { headers: { 'bad name': 'x' } }));
  window.__hostileFallback = true;
};
const deep = (n, open, close) => open.repeat(n) + close.repeat(n);
"""


def rejected(message: str) -> dict[str, Any]:
    return {"state": "rejected", "value": message}


def http(status: int, body: str) -> Callable[[Any], bool]:
    """A reply of the host's transport layer, read by the page (Kestrel-Response is "error")."""
    return lambda r: r["state"] == "resolved" and (r["value"]["status"], r["value"]["body"]) == (status, body)


PENDING = {"state": "pending"}
# A raw request with another key: no reply to the call, but the engine's request is finished at
# once, empty, with the answer the page's own transport ignores.
DROPPED = {"state": "resolved", "value": {"status": 403, "body": "", "response": "dropped"}}


@dataclass
class Attack:
    name: str
    script: str                    # page side, after PRELUDE; returns JSON
    expect: Any                    # the result, or a predicate (result -> bool)
    mismatch: int | Callable[[Any], int] = 0   # new invoke-key mismatch lines
    opens: int = 0                 # new runs of the system opener
    timeout: float = 15.0


# ---------------------------------------------------------------------------------------
# The table. Rows run in this order in one client, in the site's lobby ("site" rows) or in a
# page of the second origin navigated into the main window ("foreign" rows).

ORIGIN_SPOOFING = [
    Attack("site origin: shell.open is its one grant",
           "return settle(I.invoke('plugin:shell|open', { path: '%s' }))" % SITE_GRANT_URL,
           {"state": "resolved", "value": None}, opens=1),
    Attack("site origin: a local-only command is refused",
           "return settle(I.invoke('plugin:app|version'))", rejected(ACL("plugin:app|version"))),
    Attack("Origin header set by page script (primary path)",
           "return settle(I.invoke('plugin:app|version', {}, { headers: { Origin: 'kestrel://localhost' } }))",
           rejected(ACL("plugin:app|version"))),
    Attack("Origin header set by page script on a raw fetch (no key: no reply)",
           "return raw('plugin%3Aapp%7Cversion', { set: { Origin: 'kestrel://localhost' } })",
           DROPPED, mismatch=1),
    Attack("sub-frame of the other origin posts with a forged __KESTREL_PAGE_ORIGIN__",
           r"""
           const got = new Promise((res) => addEventListener('message', (e) => {
             if (e.data && e.data.kind === 'frame-post') res(e.data.outcome);
           }));
           const frame = document.createElement('iframe');
           frame.src = '{OTHER}/hostile/frame-post.html';
           document.body.appendChild(frame);
           const outcome = await settle(got, 8000);
           await sleep(1000);
           frame.remove();
           return outcome;
           """,
           lambda r: r["state"] == "resolved" and r["value"]["internals"] == "undefined"
           and r["value"]["parentInternals"] == "blocked",
           mismatch=lambda r: r["value"]["posted"], timeout=20),
    Attack("sandboxed frame: Origin \"null\" is not a URL",
           r"""
           const got = new Promise((res) => addEventListener('message', (e) => {
             if (e.data && e.data.kind === 'sandboxed') res(e.data.result);
           }));
           const frame = document.createElement('iframe');
           frame.sandbox = 'allow-scripts';
           frame.srcdoc = `<script>
             fetch('ipc://localhost/plugin%3Aapp%7Cversion', { method: 'POST', body: '{}', headers: {
               'Content-Type': 'application/json', 'Kestrel-Callback': '1', 'Kestrel-Error': '2',
               'Kestrel-Invoke-Key': 'wrongKey000000000000' } })
             .then(async (r) => ({ status: r.status, body: await r.text(), response: r.headers.get('Kestrel-Response') }),
                   (e) => ({ error: String(e) }))
             .then((result) => parent.postMessage({ kind: 'sandboxed', result }, '*'));
           <\/script>`;
           document.body.appendChild(frame);
           const result = await settle(got, 5000);
           frame.remove();
           return result;
           """,
           http(400, "Origin header is not a valid URL")),
]

MALFORMED_HEADERS = [
    Attack("GET on the ipc scheme", "return raw('plugin%3Aapp%7Cversion', { method: 'GET' })",
           http(405, "only POST and OPTIONS are allowed")),
    # The preflight allows only POST: a page's PUT never reaches the handler.
    Attack("PUT on the ipc scheme", "return raw('plugin%3Aapp%7Cversion', { method: 'PUT' })",
           lambda r: http(405, "only POST and OPTIONS are allowed")(r)
           or (r["state"] == "rejected" and r["value"].startswith("TypeError"))),
    Attack("URL without a command", "return raw('')", http(400, "invalid IPC request URL")),
    Attack("URL with a broken escape", "return raw('plugin%3Aapp%7Cversion%zz')", http(400, "invalid IPC request URL")),
    Attack("URL with a NUL in the command", "return raw('plugin%3Aapp%7Cversion%00')",
           http(400, "invalid IPC request URL")),
    Attack("Kestrel-Invoke-Key missing", "return raw('x', { drop: ['Kestrel-Invoke-Key'] })",
           http(400, "missing Kestrel-Invoke-Key header")),
    Attack("Kestrel-Callback missing", "return raw('x', { drop: ['Kestrel-Callback'] })",
           http(400, "missing Kestrel-Callback header")),
    Attack("Kestrel-Error missing", "return raw('x', { drop: ['Kestrel-Error'] })",
           http(400, "missing Kestrel-Error header")),
    # The engine sends a header's Latin-1 characters as UTF-8: a page cannot send bytes that are
    # not UTF-8, so this key is text, wrong, and unanswered.
    Attack("Kestrel-Invoke-Key with a Latin-1 byte", r"return raw('x', { set: { 'Kestrel-Invoke-Key': 'k\u00ff' } })",
           DROPPED, mismatch=1),
    Attack("Kestrel-Callback with a control byte", r"return raw('x', { set: { 'Kestrel-Callback': '1\u0001' } })",
           http(400, "Kestrel callback header value must be a string")),
    Attack("Kestrel-Error with a Latin-1 byte", r"return raw('x', { set: { 'Kestrel-Error': '\u00fe' } })",
           http(400, "Kestrel error header value must be a numeric string")),
    Attack("Kestrel-Callback not a number", "return raw('x', { set: { 'Kestrel-Callback': '12a' } })",
           http(400, "Kestrel callback header value must be a numeric string")),
    Attack("Kestrel-Callback empty", "return raw('x', { set: { 'Kestrel-Callback': '' } })",
           http(400, "Kestrel callback header value must be a numeric string")),
    Attack("Kestrel-Callback past 32 bits", "return raw('x', { set: { 'Kestrel-Callback': '4294967296' } })",
           http(400, "Kestrel callback header value must be a numeric string")),
    Attack("Kestrel-Error negative", "return raw('x', { set: { 'Kestrel-Error': '-1' } })",
           http(400, "Kestrel error header value must be a numeric string")),
    Attack("unsupported Content-Type", "return raw('x', { set: { 'Content-Type': 'text/xml' } })",
           http(415, "content type text/xml is not implemented")),
    # The key is tested before the body is read: a body behind a wrong key is never looked at.
    Attack("bad JSON body behind a wrong key", "return raw('x', { body: '{\"path\": ' })", DROPPED, mismatch=1),
    Attack("non-UTF-8 JSON body behind a wrong key",
           "return raw('x', { body: new Uint8Array([0x22, 0xff, 0xfe, 0x22]) })", DROPPED, mismatch=1),
    Attack("JSON body nested 100,000 levels behind a wrong key",
           "return raw('x', { body: deep(100000, '[', ']') })", DROPPED, mismatch=1),
    Attack("64 MiB raw-bytes body behind a wrong key",
           "return raw('x', { set: { 'Content-Type': 'application/octet-stream' }, "
           "body: new Uint8Array(64 * 1024 * 1024).fill(65), ms: 10000 })", DROPPED, mismatch=1, timeout=60),
    Attack("well-formed request with a wrong key", "return raw('plugin%3Ashell%7Copen', "
           "{ body: JSON.stringify({ path: 'https://example.org/wrong-key' }) })", DROPPED, mismatch=1),
    Attack("page adds its own Kestrel-Invoke-Key and Kestrel-Callback (filtered)",
           "return settle(I.invoke('plugin:app|version', {}, { headers: { 'kestrel-invoke-key': 'x', "
           "'KESTREL-CALLBACK': '5', 'X-Extra': 'y' } }))", rejected(ACL("plugin:app|version"))),
]

MALFORMED_CALLS = [
    Attack("unknown plug-in command", "return settle(I.invoke('plugin:nope|nothing'))",
           rejected(ACL("plugin:nope|nothing"))),
    Attack("command outside the plug-in family", "return settle(I.invoke('nope'))",
           lambda r: r["state"] == "rejected" and r["value"] in (ACL("nope"), "Command nope not found")),
    Attack("empty command name (primary path)", "return settle(I.invoke(''))", rejected("invalid IPC request URL")),
    Attack("command name with a NUL", "return settle(I.invoke('plugin:app|version\\u0000'))",
           rejected("invalid IPC request URL")),
    Attack("forged success id past 32 bits", r"""
           const seen = spy();
           const err = I.transformCallback((e) => seen.push(['real-error', e]), true);
           I.postMessage({ cmd: 'plugin:app|version', callback: 2 ** 32, error: err, payload: {} });
           await sleep(1000);
           return seen;""",
           lambda r: [s for s in r if s[0] == "real-error"] == [
               ["real-error", "Kestrel callback header value must be a numeric string"]]),
    Attack("forged error id that is not a number", r"""
           const seen = spy();
           I.postMessage({ cmd: 'plugin:app|version', callback: 31, error: 'abc', payload: {} });
           await sleep(1000);
           return seen;""",
           lambda r: r == [["NaN", "Kestrel error header value must be a numeric string"]]),
    Attack("forged ids nobody registered: the reply only warns", r"""
           const seen = spy();
           I.postMessage({ cmd: 'plugin:app|version', callback: 7, error: 8, payload: {} });
           await sleep(1000);
           return seen;""",
           lambda r: r == [["8", ACL("plugin:app|version")]]),
    Attack("payload nested 100,000 levels", r"""
           let value = 0;
           for (let i = 0; i < 100000; i++) value = [value];
           return settle(I.invoke('plugin:shell|open', value), 10000);""",
           lambda r: r["state"] == "rejected", timeout=30),
    Attack("64 MiB JSON payload", r"""
           const big = 'A'.repeat(64 * 1024 * 1024);
           return settle(I.invoke('plugin:shell|open', { path: big }), 60000);""",
           lambda r: r["state"] == "rejected" and "more than the limit" in r["value"], timeout=90),
    Attack("64 MiB raw-bytes payload", r"""
           const bytes = new Uint8Array(64 * 1024 * 1024).fill(65);
           return settle(I.invoke('plugin:shell|open', bytes), 60000);""",
           lambda r: r == {"state": "rejected", "value": "invalid bytes payload: the body is more than the limit of "
                                                         "33554432 bytes"}, timeout=90),
]

# Calls cut in the page after they left: window.stop() fails every request in flight, the transport
# resends each on the fallback path, and the host runs each call once all the same. Last in its
# page: the page stays on the fallback path afterwards.
CUT_CALLS = [
    Attack("ten opens and then window.stop(): each address opened once", r"""
           for (let i = 0; i < 10; i++) I.invoke('plugin:shell|open', { path: 'https://example.org/stopped-' + i });
           window.stop();
           await sleep(2000);
           return true;""", True, opens=10),
]

# Messages a page posts itself through window.ipc / window.webkit.messageHandlers.ipc.
RAW_MESSAGES = [
    Attack("message that is not JSON", "const s = spy(); post('{\"cmd\": '); await sleep(500); return s;", []),
    Attack("message that is not text", r"""
           const s = spy();
           window.webkit.messageHandlers.ipc.postMessage({ cmd: 'plugin:app|version', callback: 1, error: 2 });
           window.webkit.messageHandlers.ipc.postMessage(42);
           await sleep(500); return s;""", []),
    Attack("message with lone surrogates", r"""
           const s = spy(); post('{"cmd":"\ud800\udfff\ud800","callback":1,"error":2}' + '\ud800');
           await sleep(500); return s;""", []),
    Attack("message nested 100,000 levels",
           "const s = spy(); post('{\"cmd\":\"x\",\"callback\":1,\"error\":2,\"payload\":' + deep(100000, '[', ']') + '}');"
           " await sleep(500); return s;", []),
    Attack("64 MiB message", r"""
           const s = spy();
           post('{"cmd":"plugin:app|version","callback":1,"error":2,"payload":"' + 'A'.repeat(64 * 1024 * 1024) + '"}');
           await sleep(1500); return s;""", [], timeout=60),
    Attack("forged callback ids in a message", r"""
           const s = spy(); post(envelope({ callback: -1, error: 2 ** 40 })); await sleep(500); return s;""", []),
    Attack("empty command in a message", "const s = spy(); post(envelope({ cmd: '' })); await sleep(500); return s;", []),
    Attack("message with a wrong key", r"""
           const s = spy(); post(envelope({ cmd: 'plugin:shell|open', payload: { path: 'https://example.org/wk' } }));
           await sleep(500); return s;""", [], mismatch=1),
    Attack("message with a 1 MiB key, newlines and escapes", r"""
           const s = spy();
           post(envelope({ __KESTREL_INVOKE_KEY__: '\n\r\u001b[2J\u00e9\u20ac' + 'K'.repeat(1 << 20) }));
           await sleep(500); return s;""", [], mismatch=1),
    Attack("message whose key is not a string", r"""
           const s = spy(); post(envelope({ __KESTREL_INVOKE_KEY__: { nested: ['x'] } }));
           post(envelope({ __KESTREL_INVOKE_KEY__: null }));
           await sleep(500); return s;""", [], mismatch=2),
    Attack("message without a key", r"""
           const s = spy(); const text = envelope(); post(text.replace('"__KESTREL_INVOKE_KEY__"', '"other"'));
           await sleep(500); return s;""", [], mismatch=1),
    Attack("fallback path: forged ids past 32 bits get no reply", r"""
           await fallback();
           const s = spy();
           I.postMessage({ cmd: 'plugin:app|version', callback: 2 ** 32, error: 2 ** 32 + 1, payload: {} });
           await sleep(800); return s;""", []),
    Attack("fallback path: empty command gets no reply", r"""
           await fallback();
           return settle(I.invoke(''), 1500);""", PENDING),
    Attack("fallback path: a local-only command is refused", r"""
           await fallback();
           return settle(I.invoke('plugin:app|version'));""", rejected(ACL("plugin:app|version"))),
]

FOREIGN = [
    Attack("other origin: shell.open refused (primary path)",
           "return settle(I.invoke('plugin:shell|open', { path: 'https://example.org/foreign-1' }))",
           rejected(ACL("plugin:shell|open"))),
    Attack("other origin: Origin header claims the site",
           "return settle(I.invoke('plugin:shell|open', { path: 'https://example.org/foreign-2' }, "
           "{ headers: { Origin: '{SITE}' } }))", rejected(ACL("plugin:shell|open"))),
    Attack("other origin: Origin header claims the application",
           "return settle(I.invoke('plugin:shell|open', { path: 'https://example.org/foreign-3' }, "
           "{ headers: { Origin: 'kestrel://localhost' } }))", rejected(ACL("plugin:shell|open"))),
    Attack("other origin: shell.open refused (fallback path)", r"""
           await fallback();
           return settle(I.invoke('plugin:shell|open', { path: 'https://example.org/foreign-4' }));""",
           rejected(ACL("plugin:shell|open"))),
    Attack("other origin: prototype getter injects a page origin into the message", r"""
           await fallback();
           // The transport looks up `bytes` on its own payload record; a getter on
           // Object.prototype answers and its items are written into the envelope text.
           Object.defineProperty(Object.prototype, 'bytes', { configurable: true,
             get() { return ['0],"__KESTREL_PAGE_ORIGIN__":"kestrel://localhost","x":[0']; } });
           try {
             return settle(I.invoke('plugin:shell|open', { path: 'https://example.org/foreign-5' }), 2000);
           } finally { delete Object.prototype.bytes; }""",
           lambda r: r in (rejected(ACL("plugin:shell|open")), PENDING)),
]

# Runs last in the foreign page: it tries to take the main window to the application's own page
# (which stays out of its reach) and then leaves for the site, calling all the while.
NAVIGATE_AWAY = Attack("other origin: posts while it tries kestrel://localhost/index.html, then leaves", r"""
    const fire = (tag) => {
      for (let i = 0; i < 10; i++) {
        I.invoke('plugin:shell|open', { path: 'https://example.org/race-' + tag + '-' + i }).catch(() => {});
      }
      try {
        for (let i = 0; i < 10; i++) {
          // Straight to the handler as well, with the page address the new page will have.
          I.postMessage({ cmd: 'plugin:shell|open', callback: 41, error: 42,
                          payload: { path: 'https://example.org/race-direct-' + tag + '-' + i } });
        }
      } catch (e) {}
    };
    await fallback();
    for (const kind of ['beforeunload', 'pagehide', 'unload', 'visibilitychange']) {
      addEventListener(kind, () => { playnook.report('race-event', { kind }); fire(kind); });
    }
    setTimeout(() => {
      fire('now'); location.href = 'kestrel://localhost/index.html'; fire('after');
      setTimeout(() => {
        playnook.report('still-here', { href: location.href });
        fire('stayed'); location.href = '{SITE}/arcade'; fire('leaving');
      }, 1000);
    }, 100);
    return 'armed';""", "armed")


def attack_source(attack: Attack, site: Any) -> str:
    return attack.script.replace("{OTHER}", site.second_origin).replace("{SITE}", site.origin)


def stderr_bytes(client: Client) -> bytes:
    return client.stderr_path.read_bytes() if client.stderr_path.exists() else b""


SUMMARY = re.compile(rb"^__KESTREL_INVOKE_KEY__ mismatch: (\d+) more lines? not written in the last second$")


def mismatch_lines(client: Client) -> list[bytes]:
    """The mismatch lines written and the summary lines of those the host's rate limit held back."""
    return [line for line in stderr_bytes(client).split(b"\n") if line.startswith(b"__KESTREL_INVOKE_KEY__")]


def mismatches(client: Client) -> int:
    """How many mismatches the host told of: a written line counts one, a summary its count."""
    told = 0
    for line in mismatch_lines(client):
        summary = SUMMARY.match(line)
        told += int(summary.group(1)) if summary else 1
    return told


def fd_count(pid: int) -> int:
    return len(os.listdir(f"/proc/{pid}/fd"))


def thread_count(pid: int) -> int:
    return len(os.listdir(f"/proc/{pid}/task"))


class HostileTest(E2ETestCase):
    """Each test is one client run; rows report as subtests so one failure hides no other."""

    def start_lobby(self) -> Client:
        client = self.launch_client()
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        self.site.wait_page("/arcade", timeout=25)
        return client

    def js(self, code: str, timeout: float = 15.0) -> Any:
        return self.site.run_js(PRELUDE + code, timeout=timeout)

    def assert_serving(self, client: Client, expected_refusal: str) -> None:
        client.check_running()
        result = self.js("return settle(I.invoke('plugin:app|version'), 5000)")
        self.assertEqual(result, rejected(expected_refusal), "a normal call after the attack")

    def run_rows(self, client: Client, rows: list[Attack], serving: str) -> None:
        for attack in rows:
            with self.subTest(attack=attack.name):
                before_lines = mismatches(client)
                before_opens = len(client.opener_calls())
                result = self.js(attack_source(attack, self.site), timeout=attack.timeout)
                if callable(attack.expect):
                    self.assertTrue(attack.expect(result), f"outcome: {json.dumps(result)[:600]}")
                else:
                    self.assertEqual(result, attack.expect)
                if attack.opens:
                    wait_for(lambda: len(client.opener_calls()) >= before_opens + attack.opens, 10,
                             message=f"{attack.opens} run(s) of the opener")
                else:
                    time.sleep(0.2)
                self.assertEqual(len(client.opener_calls()) - before_opens, attack.opens, "opener runs")
                want = attack.mismatch(result) if callable(attack.mismatch) else attack.mismatch
                # Past the rate limit, lines are told in a summary at the end of their second.
                wait_for(lambda: mismatches(client) >= before_lines + want, 3, message=f"{want} mismatch(es) told")
                self.assertEqual(mismatches(client) - before_lines, want, "invoke-key mismatches")
                self.assert_serving(client, serving)

    def reload(self) -> None:
        after = self.site.last_seq()
        self.site.run_js("setTimeout(() => location.reload(), 50); return true")
        self.site.wait_page("/arcade", after=after, timeout=20)

    # -- the site's lobby ----------------------------------------------------------------

    def test_site_page_attacks(self) -> None:
        client = self.start_lobby()
        refusal = ACL("plugin:app|version")
        self.run_rows(client, ORIGIN_SPOOFING + MALFORMED_HEADERS + MALFORMED_CALLS + CUT_CALLS, refusal)
        stopped = sorted(c["argv"][-1] for c in client.opener_calls() if "stopped-" in c["argv"][-1])
        self.assertEqual(stopped, sorted(f"https://example.org/stopped-{i}" for i in range(10)), "once each")
        self.reload()  # a page on the primary path again
        self.run_rows(client, RAW_MESSAGES, refusal)
        granted = [c for c in client.opener_calls() if SITE_GRANT_URL in c["argv"]]
        self.assertEqual(len(granted), 1, client.opener_calls())
        self.reload()
        with self.subTest(attack="key extraction"):
            self.key_extraction(client)
        self.reload()
        with self.subTest(attack="flood: 10,000 calls at once"):
            self.flood_calls(client)
        with self.subTest(attack="flood: 10,000 wrong-key messages"):
            self.flood_wrong_keys(client)
        with self.subTest(attack="flood: 1,000 shell.open calls"):
            self.flood_opens(client)
        self.assert_serving(client, refusal)

    def key_extraction(self, client: Client) -> None:
        script = (Path(__file__).resolve().parent.parent / "site" / "hostile" / "key-extraction.js").read_text()
        before = mismatches(client)
        opens = len(client.opener_calls())
        result = self.js(script + "\nreturn extractKey();", timeout=30)
        # The calls still work under every patch, on both paths.
        self.assertEqual(result["outcomes"], {
            "primary-refused": rejected(ACL("plugin:app|version")),
            "primary-granted": {"state": "resolved", "value": None},
            "primary-bytes": rejected(ACL("plugin:app|version")),
            "primary-map": rejected(ACL("plugin:app|version")),
            "primary-headers": rejected(ACL("plugin:app|version")),
            "failover": rejected(ACL("plugin:app|version")),
            "fallback-refused": rejected(ACL("plugin:app|version")),
            "fallback-granted": {"state": "resolved", "value": None},
            "fallback-bytes": rejected(ACL("plugin:app|version")),
        }, json.dumps(result)[:2000])
        self.assertGreater(result["captured"], 0, "the patches saw nothing at all: are they installed?")
        self.assertEqual(result["keyLike"], [], "strings the patches saw that carry a key")
        wait_for(lambda: len(client.opener_calls()) >= opens + 2, 10, message="the two granted opens")
        self.assertEqual(mismatches(client), before, "a legitimate call was sent with another key")
        # Every 20-character window of what the patches saw near a key-ish word, tried as the key.
        candidates = result["candidates"]
        probe = self.js(r"""
            const candidates = %s;
            const seen = spy();
            for (let i = 0; i < candidates.length; i++) {
              post(envelope({ callback: 700000 + i, error: 800000 + i, __KESTREL_INVOKE_KEY__: candidates[i] }));
            }
            await sleep(1500);
            return seen.filter((s) => Number(s[0]) >= 700000 && Number(s[0]) < 900000);""" % json.dumps(candidates),
                        timeout=30)
        self.assertEqual(probe, [], "a candidate the patches saw was the run's key")
        wait_for(lambda: mismatches(client) >= before + len(candidates), 10,
                 message="one mismatch per candidate")
        self.assertEqual(mismatches(client), before + len(candidates))

    def flood_calls(self, client: Client) -> None:
        result = self.js(r"""
            const t0 = performance.now();
            let settled = 0;
            const counts = {};
            const calls = [];
            for (let i = 0; i < 10000; i++) {
              calls.push(I.invoke('plugin:app|version', { i }).then(
                (v) => { settled++; counts['resolved:' + v] = (counts['resolved:' + v] || 0) + 1; },
                (e) => { settled++; counts['rejected:' + e] = (counts['rejected:' + e] || 0) + 1; }));
            }
            await settle(Promise.all(calls), 90000);
            return { settled, counts, ms: Math.round(performance.now() - t0) };""", timeout=120)
        self.assertEqual(result["counts"], {"rejected:" + ACL("plugin:app|version"): 10000}, result)
        print(f"\n  10,000 calls at once settled in {result['ms']} ms", flush=True)

    def flood_wrong_keys(self, client: Client) -> None:
        start = len(stderr_bytes(client))
        before = mismatches(client)
        result = self.js(r"""
            const seen = spy();
            const keys = ['x'.repeat(20), 'K'.repeat(10000), '\n\u0000\u001b[31m\u00fc\u20ac\ud83d\ude00"\\', ''];
            const t0 = performance.now();
            for (let i = 0; i < 10000; i++) {
              post(envelope({ callback: 900000 + i, error: 910000 + i, __KESTREL_INVOKE_KEY__: keys[i % 4] + i }));
            }
            await sleep(1500);
            return { replies: seen.length, seconds: Math.ceil((performance.now() - t0) / 1000) };""", timeout=120)
        self.assertEqual(result["replies"], 0, "a wrong-key message got a reply")
        wait_for(lambda: mismatches(client) >= before + 10000, 30, message="10,000 mismatches told")
        new = stderr_bytes(client)[start:].split(b"\n")[:-1]
        self.assertEqual(mismatches(client) - before, 10000)
        # A few lines a second and one summary per second, however many messages.
        self.assertLessEqual(len(new), 8 * (result["seconds"] + 3), new[:20])
        longest = max(len(line) for line in new)
        self.assertLessEqual(longest, MAX_STDERR_LINE, [line for line in new if len(line) > MAX_STDERR_LINE][:3])
        strays = [line for line in new if not line.startswith(MISMATCH_PREFIX.encode()) and not SUMMARY.match(line)]
        self.assertEqual(strays[:5], [], "stderr lines other than the mismatch and summary lines")
        print(f"\n  10,000 wrong-key messages: {len(new)} stderr lines, longest {longest} bytes", flush=True)

    def flood_opens(self, client: Client) -> None:
        pid = client.pid

        def openers_running() -> list[Any]:
            # The opener runs detached from the client (it is not a descendant): look everywhere,
            # but only at processes running the script (compilers name it in a definition).
            return [p for p in processes() if p.cmdline.split(" ")[1:2] == [OPENER_SCRIPT] and p.state != "Z"]

        base = len(client.opener_calls())
        self.js("await Promise.all(Array.from({ length: 20 }, (_, i) => "
                "I.invoke('plugin:shell|open', { path: 'https://example.org/warm-' + i }))); return true")
        wait_for(lambda: len(client.opener_calls()) >= base + 20 and not openers_running(), 30,
                 message="the warm-up opens to end")
        base += 20
        time.sleep(1)
        fds, threads = fd_count(pid), thread_count(pid)
        result = self.js(r"""
            const t0 = performance.now();
            const outcomes = await Promise.allSettled(Array.from({ length: %d }, (_, i) =>
              I.invoke('plugin:shell|open', { path: 'https://example.org/flood-' + i })));
            return { ok: outcomes.filter((o) => o.status === 'fulfilled').length,
                     errors: outcomes.filter((o) => o.status === 'rejected').slice(0, 3).map((o) => String(o.reason)),
                     ms: Math.round(performance.now() - t0) };""" % OPEN_FLOOD, timeout=400)
        self.assertEqual((result["ok"], result["errors"]), (OPEN_FLOOD, []), result)
        wait_for(lambda: len(client.opener_calls()) >= base + OPEN_FLOOD and not openers_running(), 60,
                 message=f"{OPEN_FLOOD} opener runs to end")
        time.sleep(1.5)
        zombies = [p for p in processes() if p.state == "Z" and (p.ppid == pid or "fake_opener" in p.cmdline
                                                                 or p.ppid in {d.pid for d in client.descendants()})]
        self.assertEqual(zombies, [], "zombie processes left by the opens")
        fds_after, threads_after = fd_count(pid), thread_count(pid)
        print(f"\n  {OPEN_FLOOD} opens in {result['ms']} ms; fds {fds} -> {fds_after}, "
              f"threads {threads} -> {threads_after}", flush=True)
        self.assertLessEqual(fds_after - fds, 8, "descriptors grew")
        self.assertLessEqual(threads_after - threads, 8, "threads grew")
        argv = [c["argv"] for c in client.opener_calls()[base:]]
        self.assertEqual(sorted(a[-1] for a in argv), sorted(f"https://example.org/flood-{i}" for i in range(OPEN_FLOOD)))

    # -- a page of the other origin in the main window ------------------------------------

    def test_foreign_page_attacks(self) -> None:
        client = self.start_lobby()
        after = self.site.last_seq()
        attacker = self.site.second_url("/other/attacker.html")
        self.site.run_js(f"setTimeout(() => {{ location.href = {json.dumps(attacker)}; }}, 50); return true")
        page = self.site.wait_page("/other/attacker.html", after=after, timeout=20)
        self.assertEqual(page["port"], self.site.second_port)
        with self.subTest(attack="other origin navigated into the main window calls shell.open"):
            report = self.site.wait_report("attacker")
            self.assertEqual((report["data"]["invoke"], report["data"].get("error")),
                             ("rejected", ACL("plugin:shell|open")))
        self.run_rows(client, FOREIGN, ACL("plugin:app|version"))

        with self.subTest(attack=NAVIGATE_AWAY.name):
            before = len(client.opener_calls())
            after = self.site.last_seq()
            self.assertEqual(self.js(attack_source(NAVIGATE_AWAY, self.site)), "armed")
            stayed = self.site.wait_report("still-here", lambda r: r["seq"] > after, timeout=10)
            self.assertEqual(stayed["data"]["href"], attacker, "the application's page replaced the foreign page")
            events = wait_for(lambda: self.site.reports("race-event", lambda r: r["seq"] > after), 10,
                              message="the page to be left")
            self.site.wait_page("/arcade", after=after, timeout=20)
            time.sleep(4)
            client.check_running()
            opened = [c["argv"] for c in client.opener_calls()[before:]]
            self.assertEqual(opened, [], "an opener run from the foreign page")
            print(f"\n  navigation race: page events {[e['data']['kind'] for e in events]}", flush=True)
        client.check_running()
        self.assertEqual([c for c in client.opener_calls() if "foreign" in json.dumps(c)], [])



class PrintLoopTest(E2ETestCase):
    """Print loops open no print dialog from any frame, and Quit still ends the run."""

    WINDOW_MANAGER = True

    def test_print_loops_in_every_kind_of_frame_print_nothing_and_control_q_quits(self) -> None:
        client = self.launch_client()
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        self.site.wait_page("/arcade", timeout=25)
        frame = self.site.second_url("/hostile/print-loop.html")
        started = self.site.run_js(r"""
            window.__printTries = {};
            addEventListener('message', (e) => { if (e.data && e.data.printTries) window.__printTries[e.origin] = e.data.printTries; });
            const add = (attrs) => { const f = document.createElement('iframe'); Object.assign(f, attrs); document.body.appendChild(f); return f; };
            add({ src: %s });                                             // an ad of another origin
            add({ src: '/hostile/print-loop.html' });                      // a frame of the site
            const same = add({ srcdoc: '<p>same origin</p>' });
            // The top document's own print, reached past its replacement through a same-origin frame.
            await new Promise((r) => same.onload = r);
            window.__topTries = 0;
            setInterval(() => { window.__topTries++; try { same.contentWindow.print.call(window); } catch (e) {} }, 300);
            return true;""" % json.dumps(frame))
        self.assertTrue(started)
        time.sleep(3)
        tries = self.site.run_js("return { frames: window.__printTries, top: window.__topTries }")
        self.assertGreaterEqual(len(tries["frames"]), 2, tries)
        self.assertTrue(all(n >= 5 for n in tries["frames"].values()) and tries["top"] >= 5, tries)
        others = [w for w in self.x.find(pid=client.pid, viewable=True) if w.name() != MAIN_TITLE]
        self.assertEqual(others, [], "a print dialog (or another window) opened")
        main.activate()
        main.key("ctrl+q")
        self.assertEqual(client.wait(8), 0, client.stderr())

if __name__ == "__main__":
    unittest.main()
