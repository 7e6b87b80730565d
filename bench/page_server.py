#!/usr/bin/env python3
"""Bench page server: a stand-in arcade page of about 300 KB, and the pages that time the
page-to-host transports. Pages report to it with POST /report; the bench driver reads the
reports straight from the server object (it runs in the driver's process), so report arrival
times share the driver's monotonic clock.

What /arcade answers is switched by the driver (`PageServer.mode`), because the client only
ever loads /arcade:
  "load"              the arcade page; reports {"event": "load", ...} on its `load` event
  "heavy"             a lobby of 100 thumbnails (5.2 MB of images), reporting its `load` too
  "transport"         the host-call timing page, through the client's own `invoke`
  "transport-blocked" the same page sent with `Content-Security-Policy: connect-src 'self'`:
                      the fetch on the ipc scheme is refused, so the client's transport fails
                      over once and sends every later call by script message
Other addresses:
  /transport?path=fetch|message   the same timing page over the raw channels of the bare
                                  program (bench/bare_window.cpp --transports)
  /static/...                     the arcade page's style sheet, script and images

Run alone (python3 bench/page_server.py --port 18795) to look at the pages in a browser.
Standard library only.
"""

from __future__ import annotations

import argparse
import json
import random
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Any

TITLE = "Playnook Arcade"

# Reports the page's `load` event: the page's own clock (epoch ms, sub-ms precision) and,
# through the server's arrival time, the driver's.
LOAD_REPORTER = """<script>
addEventListener("load", function () {
  var t = performance.timeOrigin + performance.now();
  fetch("/report", {method: "POST", keepalive: true, headers: {"Content-Type": "application/json"},
    body: JSON.stringify({event: "load", epoch_ms: t, href: location.href,
                          in_client: !!window.__KESTREL_INTERNALS__,
                          page_bridge: !!window.__playnookBridgeLoaded})});
});
</script>"""


def _words(rng: random.Random, count: int) -> str:
    vocabulary = ("arcade pixel quest rocket neon dungeon puzzle racer blaster galaxy retro combo "
                  "level boss score power jump dash shield orbit laser turbo castle dragon maze "
                  "coin hero ninja robot space star chase drift").split()
    return " ".join(rng.choice(vocabulary) for _ in range(count))


def _svg(index: int) -> bytes:
    """A card illustration of about 7 KB: layered shapes, as a designer's export would be."""
    rng = random.Random(1000 + index)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 320 180" width="320" height="180">',
             f'<rect width="320" height="180" fill="hsl({index * 57 % 360},60%,22%)"/>']
    for _ in range(70):
        x, y, r = rng.randint(0, 320), rng.randint(0, 180), rng.randint(3, 30)
        hue = rng.randint(0, 359)
        parts.append(f'<circle cx="{x}" cy="{y}" r="{r}" fill="hsl({hue},80%,60%)" fill-opacity="0.{rng.randint(2, 8)}"/>')
    parts.append("</svg>")
    return "\n".join(parts).encode()


def _css() -> bytes:
    rng = random.Random(7)
    rules = ["""
:root { color-scheme: dark; }
html, body { margin: 0; background: #0d0015; color: #f3e8ff; font-family: sans-serif; }
header { height: 64px; display: flex; align-items: center; gap: 16px; padding: 0 24px;
         background: linear-gradient(90deg, #1a0030, #3b0764); border-bottom: 2px solid #e879f9; }
header .brand { font-size: 24px; font-weight: 800; }
.hero { margin: 24px; padding: 32px; border-radius: 18px; background: #2e1065; }
.hero h1 { margin: 0 0 8px; font-size: 40px; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(220px, 1fr)); gap: 18px; margin: 24px; }
.card { border-radius: 14px; overflow: hidden; background: #1a0030; border: 1px solid #581c87;
        transition: transform .15s ease, box-shadow .15s ease; }
.card:hover { transform: translateY(-3px); box-shadow: 0 12px 32px rgba(217,70,239,.3); }
.card img { display: block; width: 100%; height: auto; }
.card h3 { margin: 10px 12px 4px; font-size: 16px; }
.card p { margin: 0 12px 12px; font-size: 12px; color: #c4b5fd; }
.featured { margin: 24px; display: flex; gap: 12px; flex-wrap: wrap; }
.featured span { padding: 6px 12px; border-radius: 999px; background: #4c1d95; }
"""]
    for i in range(420):
        hue = rng.randint(0, 359)
        rules.append(f".card.tone-{i} {{ border-color: hsl({hue},70%,40%); }}\n"
                     f".card.tone-{i} h3 {{ color: hsl({hue},90%,80%); }}\n"
                     f".tag-{i}::before {{ content: \"#{i}\"; color: hsl({(hue + 90) % 360},80%,70%); }}\n")
    return "".join(rules).encode()


def _js() -> bytes:
    """About 150 KB: a game catalogue and the code that filters it and fills the page."""
    rng = random.Random(11)
    games = [{"id": i, "title": _words(rng, 2).title(), "genre": rng.choice(["action", "puzzle", "racing", "rpg"]),
              "rating": round(rng.uniform(2.5, 5.0), 2), "plays": rng.randint(100, 900000),
              "blurb": _words(rng, 14), "tags": [rng.randint(0, 419) for _ in range(4)]}
             for i in range(520)]
    code = ["(function () {\n\"use strict\";\nconst CATALOGUE = ", json.dumps(games), ";\n"]
    # Many small functions, as a bundler's output has: parsed at load, a few of them run.
    for i in range(300):
        code.append(f"function rank{i}(list) {{ return list.filter(g => g.tags.indexOf({i % 420}) >= 0)"
                    f".sort((a, b) => b.rating * {1 + i % 7} - a.rating * {1 + (i + 3) % 7}).slice(0, 3); }}\n")
    code.append("""
function fill() {
  const featured = document.querySelector(".featured");
  const best = CATALOGUE.slice().sort((a, b) => b.plays - a.plays).slice(0, 24);
  for (const game of best) {
    const chip = document.createElement("span");
    chip.textContent = game.title + " \\u2605 " + game.rating;
    featured.appendChild(chip);
  }
  let picked = 0;
  for (let i = 0; i < 40; i++) picked += rankers[i](CATALOGUE).length;
  document.body.dataset.picked = String(picked);
}
const rankers = [""" + ",".join(f"rank{i}" for i in range(300)) + """];
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", fill); else fill();
})();
""")
    return "".join(code).encode()


def _arcade_html() -> bytes:
    rng = random.Random(3)
    cards = []
    for i in range(180):
        cards.append(f'<article class="card tone-{rng.randint(0, 419)}"><img src="/static/img/{i % 6}.svg" '
                     f'alt="" width="320" height="180" loading="eager"><h3>{_words(rng, 2).title()}</h3>'
                     f'<p class="tag-{rng.randint(0, 419)}">{_words(rng, 30)}</p></article>')
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>{TITLE}</title>
<meta name="viewport" content="width=device-width, initial-scale=1">
{LOAD_REPORTER}
<link rel="stylesheet" href="/static/arcade.css">
<script src="/static/arcade.js" defer></script>
</head><body>
<header><span class="brand">Playnook.</span><nav>Games &middot; Leaderboards &middot; Friends</nav></header>
<section class="hero"><h1>Play something new tonight</h1><p>{_words(rng, 40)}</p></section>
<div class="featured"></div>
<main class="grid">
{chr(10).join(cards)}
</main>
</body></html>
""".encode()


HEAVY_IMAGES = 100
HEAVY_SIDE = (136, 128)  # 24-bit pixels: about 52 KB a thumbnail, 5.2 MB in all


def _bmp(index: int) -> bytes:
    """A game thumbnail of about 52 KB that neither compresses nor repeats: noise over a tone."""
    width, height = HEAVY_SIDE
    row = (3 * width + 3) & ~3
    pixels = bytearray(random.Random(5000 + index).randbytes(row * height))
    header = (b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
              + (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
              + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4)
              + len(pixels).to_bytes(4, "little") + bytes(16))
    return header + bytes(pixels)


def _heavy_html() -> bytes:
    """A lobby of a hundred game thumbnails: a page of a few MB of images."""
    thumbnails = "\n".join(f'<img src="/static/heavy/{i}.bmp" alt="" width="{HEAVY_SIDE[0]}" '
                           f'height="{HEAVY_SIDE[1]}">' for i in range(HEAVY_IMAGES))
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>{TITLE}</title>
{LOAD_REPORTER}
<style>html, body {{ margin: 0; background: #0d0015; }} img {{ margin: 4px; }}</style>
</head><body>
{thumbnails}
</body></html>
""".encode()


# The timing page. `path` is "invoke" (the client's own invoke), "fetch" or "message" (the bare
# program's raw channels). Every call is a full round trip whose answer is a refusal: the page
# is remote, so the host's access check refuses the command, and a refusal is a reply.
TRANSPORT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>""" + TITLE + """</title>
<script>
(function () {
  "use strict";
  const PARAMS = %(params)s;
  const CMD = "plugin:app|version";
  let call;
  if (PARAMS.path === "invoke") {
    call = function () {
      const api = window.__KESTREL__ ? window.__KESTREL__.core : window.__KESTREL_INTERNALS__;
      return api.invoke(CMD).then(() => true, () => true);
    };
  } else if (PARAMS.path === "fetch") {
    let next = 1;
    call = function () {
      const id = next; next += 2;
      return fetch("ipc://localhost/" + encodeURIComponent(CMD), {method: "POST", body: "{}",
        headers: {"Content-Type": "application/json", "Kestrel-Callback": String(id),
                  "Kestrel-Error": String(id + 1), "Kestrel-Invoke-Key": "bench"}})
        .then((r) => { r.headers.get("Kestrel-Response"); return r.text(); }).then(() => true);
    };
  } else {
    const pending = new Map();
    let next = 1;
    window.__benchReply = function (id, data) {
      const done = pending.get(id);
      if (done) { pending.delete(id); done(data); }
    };
    const post = window.webkit.messageHandlers.ipc.postMessage.bind(window.webkit.messageHandlers.ipc);
    call = function () {
      const id = next++;
      return new Promise((resolve) => {
        pending.set(id, resolve);
        post(id + "|{\\"cmd\\":\\"" + CMD + "\\",\\"callback\\":" + id + ",\\"error\\":" + (id + 1) +
             ",\\"payload\\":{},\\"options\\":null}");
      });
    };
  }

  function report(body) {
    return fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                             body: JSON.stringify(body)});
  }

  function percentile(sorted, q) {
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  }

  async function run() {
    const started = performance.now();
    for (let i = 0; i < PARAMS.warmup; i++) await call();
    const samples = new Float64Array(PARAMS.sequential);
    for (let i = 0; i < PARAMS.sequential; i++) {
      const t0 = performance.now();
      await call();
      samples[i] = performance.now() - t0;
    }
    const sorted = Array.from(samples).sort((a, b) => a - b);
    // The mean of the middle half: performance.now() moves in 20 us steps, so a median is
    // always a multiple of 20 us, while the calls' own spread dithers this mean below the step.
    let middle = 0;
    const low = Math.floor(sorted.length / 4), high = Math.max(low + 1, Math.floor(3 * sorted.length / 4));
    for (let i = low; i < high; i++) middle += sorted[i];
    middle /= high - low;
    // Throughput: keep `inFlight` calls outstanding until `total` have been answered.
    let sent = 0, answered = 0;
    const t1 = performance.now();
    await new Promise((resolve) => {
      function one() {
        sent++;
        call().then(() => {
          answered++;
          if (answered === PARAMS.total) resolve();
          else if (sent < PARAMS.total) one();
        });
      }
      for (let i = 0; i < PARAMS.inFlight && sent < PARAMS.total; i++) one();
    });
    const seconds = (performance.now() - t1) / 1000;
    await report({event: "transport", path: PARAMS.path, label: PARAMS.label,
                  sequential: PARAMS.sequential, median_us: 1000 * percentile(sorted, 0.5),
                  mid_mean_us: 1000 * middle,
                  p99_us: 1000 * percentile(sorted, 0.99), min_us: 1000 * sorted[0],
                  max_us: 1000 * sorted[sorted.length - 1], in_flight: PARAMS.inFlight,
                  total: PARAMS.total, calls_per_s: PARAMS.total / seconds,
                  timer_resolution_us: 1000 * %(resolution_probe)s, isolated: !!window.crossOriginIsolated,
                  elapsed_s: (performance.now() - started) / 1000});
  }
  // A path that never answers is reported, not waited for.
  let progress = 0, seen = -1;
  const wrapped = call;
  call = function () { return wrapped().then((v) => { progress++; return v; }); };
  const watchdog = setInterval(() => {
    if (progress === seen) {
      clearInterval(watchdog);
      report({event: "transport-error", label: PARAMS.label,
              error: "no reply for 10 s after " + progress + " answered calls"});
    }
    seen = progress;
  }, 10000);
  addEventListener("load", () => {
    run().then(() => clearInterval(watchdog),
               (e) => report({event: "transport-error", label: PARAMS.label, error: String(e)}));
  });
})();
</script></head><body><p>timing host calls</p></body></html>
"""

# The smallest step performance.now() takes here (browsers coarsen it).
RESOLUTION_PROBE = ("(function(){let a=performance.now(),b=a;while(b===a)b=performance.now();"
                    "let m=b-a;for(let i=0;i<20;i++){a=performance.now();b=a;while(b===a)b=performance.now();"
                    "m=Math.min(m,b-a);}return m;})()")


# Cross-origin isolation: the engine then gives performance.now() a fine resolution instead of
# whole milliseconds, so single round trips can be timed in the page.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


class PageServer:
    """The server and the reports it has received, in order, with arrival times."""

    def __init__(self, port: int, host: str = "127.0.0.1") -> None:
        self.mode = "load"
        self.transport_params: dict[str, Any] = {"warmup": 200, "sequential": 10000, "inFlight": 64, "total": 10000}
        self._static = {"/static/arcade.css": (_css(), "text/css; charset=utf-8"),
                        "/static/arcade.js": (_js(), "text/javascript; charset=utf-8")}
        for i in range(6):
            self._static[f"/static/img/{i}.svg"] = (_svg(i), "image/svg+xml")
        self._arcade = _arcade_html()
        self._heavy = _heavy_html()
        self._heavy_images = {f"/static/heavy/{i}.bmp": _bmp(i) for i in range(HEAVY_IMAGES)}
        self._cond = threading.Condition()
        self._reports: list[dict[str, Any]] = []
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args: Any) -> None:  # quiet
                pass

            def _send(self, status: int, body: bytes, ctype: str, extra: dict[str, str] | None = None) -> None:
                self.send_response(status)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in (extra or {}).items():
                    self.send_header(name, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            def do_GET(self) -> None:
                path, _, query = self.path.partition("?")
                if path == "/arcade":
                    mode = server.mode
                    if mode == "load":
                        self._send(200, server._arcade, "text/html; charset=utf-8")
                    elif mode == "heavy":
                        self._send(200, server._heavy, "text/html; charset=utf-8")
                    else:
                        extra = dict(ISOLATED)
                        if mode == "transport-blocked":
                            extra["Content-Security-Policy"] = "connect-src 'self'"
                        self._send(200, server.transport_page("invoke", mode), "text/html; charset=utf-8", extra)
                elif path == "/transport":
                    raw = "message" if "path=message" in query else "fetch"
                    self._send(200, server.transport_page(raw, "bare-" + raw), "text/html; charset=utf-8",
                               ISOLATED)
                elif path in server._heavy_images:
                    self._send(200, server._heavy_images[path], "image/bmp")
                elif path in server._static:
                    body, ctype = server._static[path]
                    self._send(200, body, ctype)
                elif path == "/favicon.ico":
                    self._send(204, b"", "image/x-icon")
                else:
                    self._send(404, b"not found", "text/plain")

            do_HEAD = do_GET

            def do_POST(self) -> None:
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                if self.path == "/report":
                    arrived = time.monotonic()
                    try:
                        report = json.loads(body)
                    except ValueError:
                        report = {"event": "unreadable"}
                    report["arrived"] = arrived
                    with server._cond:
                        server._reports.append(report)
                        server._cond.notify_all()
                    self._send(204, b"", "text/plain")
                else:
                    self._send(404, b"not found", "text/plain")

        self.httpd = ThreadingHTTPServer((host, port), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def page_bytes(self) -> int:
        """What one load of the arcade page transfers (document, style, script, images)."""
        return len(self._arcade) + sum(len(body) for body, _ in self._static.values())

    def heavy_page_bytes(self) -> int:
        return len(self._heavy) + sum(len(body) for body in self._heavy_images.values())

    def transport_page(self, path: str, label: str) -> bytes:
        params = dict(self.transport_params, path=path, label=label)
        return (TRANSPORT_PAGE % {"params": json.dumps(params), "resolution_probe": RESOLUTION_PROBE}).encode()

    def start(self) -> "PageServer":
        self._thread.start()
        return self

    def stop(self) -> None:
        self.httpd.shutdown()
        self.httpd.server_close()

    def mark(self) -> int:
        with self._cond:
            return len(self._reports)

    def reports_since(self, mark: int) -> list[dict[str, Any]]:
        with self._cond:
            return list(self._reports[mark:])

    def wait_report(self, mark: int, event: str, timeout: float) -> dict[str, Any] | None:
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for report in self._reports[mark:]:
                    if report.get("event") == event:
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=18795)
    parser.add_argument("--mode", default="load", choices=["load", "heavy", "transport", "transport-blocked"])
    args = parser.parse_args()
    server = PageServer(args.port)
    server.mode = args.mode
    print(f"READY {server.port} ({server.page_bytes()} bytes per arcade load)", flush=True)
    server.start()
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        server.stop()


if __name__ == "__main__":
    main()
