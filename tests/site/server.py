#!/usr/bin/env python3
"""Stand-in for the Playnook site, for the end-to-end tests of the desktop client.

Two loopback origins are served by one process:
  * the site (--port P): the arcade lobby under /arcade, the sign-in addresses under
    /api/auth/..., cookie pages, probe pages, and the bookkeeping endpoints below;
  * a second origin (--second-port Q): the fake OAuth provider under /oauth2/... and
    pages of "another site" from tests/site/other/.

Bookkeeping endpoints (on both origins, sharing one journal):
  POST /report   a page (or a test) posts a JSON observation; it is journalled.
  GET  /log      the journal as JSON lines (?since=SEQ, ?type=request|report).
  GET|POST /control   set knobs (query or JSON object); {"reset": true} clears the
                 journal, the knobs and pending commands. Answers with the knobs.
  POST /command  {"code": "...", "page": ID or null}: queue a script body for a page
                 to run; the page answers with a report of kind "eval-result".
  GET  /poll     long poll used by site.js in top-level pages to fetch commands.

Every other request is journalled as {"type": "request", method, path, cookie,
origin, referer, ...}. Prints "READY P" (or "READY P Q") once listening; ends
cleanly on SIGTERM or SIGINT. Python standard library only.
"""

from __future__ import annotations

import argparse
import base64
import hashlib
import html
import json
import re
import secrets
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse
import urllib.request
from http import cookies
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from typing import Any

HERE = Path(__file__).resolve().parent
PAGES = HERE / "pages"
PROBES = HERE / "probes"
OTHER = HERE / "other"
HOSTILE = HERE / "hostile"  # attack pages of the hostile-page suite, on both origins
MEDIA = HERE / "media"  # sound clips for the pages that play sound

SESSION_COOKIE = "playnook_session"
SAFE_NAME = re.compile(r"^[A-Za-z0-9_.-]{1,64}$")
CALLBACK_PATHS = ("/api/auth/callback/inline", "/api/auth/callback",
                  "/.netlify/functions/auth-callback")
# Paths that belong to the test machinery and would only clutter the request journal.
QUIET_PATHS = ("/log", "/poll", "/control", "/command", "/report")

DEFAULT_KNOBS: dict[str, Any] = {
    "arcade_delay_ms": 0,       # wait before answering /arcade at all
    "arcade_stall_ms": 0,       # send the top of /arcade, wait, then the rest
    "arcade_slow_image_ms": 0,  # /arcade holds an image that arrives this late (load not finished)
    "arcade_status": 200,       # HTTP status of /arcade (the page is the same)
    "arcade_empty_body": False,  # /arcade answers with its status and no body at all
    "arcade_tarpit": False,     # /arcade requests are taken and never answered (held, then dropped)
    "arcade_reset": False,      # /arcade sends its head and half the page, then resets the connection
    "arcade_refuse": False,     # /arcade requests are reset at once, before any answer (as a site that is down)
    "arcade_redirect": "",      # answer /arcade (exact path) with a 302 to this site path
    "arcade_redirect_once": "",  # answer the next /arcade (exact path) with a 302 to this address, then clear it
    "arcade_probe": "",         # probe script tests/site/probes/NAME.js that /arcade pages run
    "inline_delay_ms": 0,       # wait before /api/auth/discord/inline redirects to the provider
    "provider_auto_authorize_ms": -1,  # provider page presses "Authorize" itself after this delay
    "callback_redirect_ms": 800,       # callback page waits this long before going to /arcade
    "callback_delay_ms": 0,     # wait before answering the callback address at all
    # A real OpenID Connect provider (tests/site/oidc/provider.js) in place of the fake one: the
    # sign-in address redirects to its authorization endpoint (code flow with PKCE) and the
    # callback exchanges the code at its token endpoint with this client secret.
    "oidc_issuer": "",
    "oidc_secret": "",
}
OIDC_CLIENT = "playnook-arcade"

CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8", ".json": "application/json",
    ".png": "image/png", ".svg": "image/svg+xml", ".txt": "text/plain; charset=utf-8",
    ".m4a": "audio/mp4",
}

TARPIT_HOLD_S = 300.0

# A 1x1 transparent GIF, the body of /slow-resource.
PIXEL_GIF = bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c"
                          "00000000010001000002024401003b")


class Journal:
    """Everything the site saw, in order; optionally mirrored to a file as JSON lines."""

    def __init__(self, path: str | None) -> None:
        self._cond = threading.Condition()
        self._entries: list[dict[str, Any]] = []
        self._seq = 0
        self._file = open(path, "a", encoding="utf-8") if path else None

    def add(self, entry: dict[str, Any]) -> dict[str, Any]:
        with self._cond:
            self._seq += 1
            full = {"seq": self._seq, "t": round(time.time(), 3), **entry}
            self._entries.append(full)
            if self._file:
                self._file.write(json.dumps(full) + "\n")
                self._file.flush()
            self._cond.notify_all()
            return full

    def since(self, seq: int, kind: str | None) -> list[dict[str, Any]]:
        with self._cond:
            return [e for e in self._entries
                    if e["seq"] > seq and (kind is None or e["type"] == kind)]

    def clear(self) -> None:
        with self._cond:
            self._entries.clear()
        self.add({"type": "reset"})

    def close(self) -> None:
        if self._file:
            self._file.close()
            self._file = None


class CommandQueue:
    """Script bodies waiting for a page to fetch them through /poll."""

    def __init__(self) -> None:
        self._cond = threading.Condition()
        self._pending: list[dict[str, Any]] = []
        self._next_id = 0

    def put(self, code: str, page: str | None) -> int:
        with self._cond:
            self._next_id += 1
            self._pending.append({"id": self._next_id, "code": code, "page": page})
            self._cond.notify_all()
            return self._next_id

    def take(self, page: str, timeout: float) -> dict[str, Any] | None:
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i, cmd in enumerate(self._pending):
                    if cmd["page"] in (None, page):
                        return self._pending.pop(i)
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._cond.wait(left)

    def clear(self) -> None:
        with self._cond:
            self._pending.clear()
            self._cond.notify_all()


class Site:
    """State shared by both listening sockets."""

    def __init__(self, journal: Journal) -> None:
        self.journal = journal
        self.commands = CommandQueue()
        self.knobs_lock = threading.Lock()
        self.knobs = dict(DEFAULT_KNOBS)
        self.pkce: dict[str, str] = {}  # state -> code verifier of each sign-in the site began
        self.port = 0
        self.second_port = 0
        self.stopping = threading.Event()  # held (tarpit) requests let go

    def knob(self, name: str) -> Any:
        with self.knobs_lock:
            return self.knobs[name]

    def take_knob(self, name: str) -> Any:
        """The knob's value, set back to its default."""
        with self.knobs_lock:
            value = self.knobs[name]
            self.knobs[name] = DEFAULT_KNOBS[name]
            return value

    def set_knobs(self, changes: dict[str, Any]) -> dict[str, Any]:
        """Validates every change first, so a bad request changes nothing."""
        checked: dict[str, Any] = {}
        for key, value in changes.items():
            if key not in DEFAULT_KNOBS:
                raise ValueError(f"unknown knob {key!r}")
            want = type(DEFAULT_KNOBS[key])
            if want is int and isinstance(value, str):
                value = int(value)
            if not isinstance(value, want) or (isinstance(value, bool) and want is not bool):
                raise ValueError(f"knob {key!r} wants {want.__name__}")
            checked[key] = value
        probe = checked.get("arcade_probe")
        if probe and not SAFE_NAME.match(probe):
            raise ValueError("arcade_probe must be a plain script name")
        redirect = checked.get("arcade_redirect")
        if redirect and not redirect.startswith("/"):
            raise ValueError("arcade_redirect must be a site path")
        with self.knobs_lock:
            self.knobs.update(checked)
            return dict(self.knobs)

    def reset(self) -> dict[str, Any]:
        with self.knobs_lock:
            self.knobs = dict(DEFAULT_KNOBS)
        self.commands.clear()
        self.journal.clear()
        return dict(DEFAULT_KNOBS)

    def origin(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def second_origin(self) -> str:
        return f"http://127.0.0.1:{self.second_port}"


def script_json(value: Any) -> str:
    """JSON that is safe to place inside a <script> element."""
    return json.dumps(value).replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def render(name: str, text: dict[str, Any] | None = None, raw: dict[str, str] | None = None) -> str:
    """Fills {{key}} in pages/NAME: `text` values are HTML-escaped, `raw` ones are not."""
    page = (PAGES / name).read_text(encoding="utf-8")
    for key, value in (text or {}).items():
        page = page.replace("{{" + key + "}}", html.escape(str(value)))
    for key, value in (raw or {}).items():
        page = page.replace("{{" + key + "}}", value)
    return page


def make_handler(site: Site, role: str) -> type[BaseHTTPRequestHandler]:
    class Handler(BaseHTTPRequestHandler):
        server_version = "PlaynookStandIn/1"

        def log_message(self, format: str, *args: Any) -> None:  # noqa: A002 - base signature
            pass  # the journal is the log

        # ---- plumbing -------------------------------------------------------------

        @property
        def url(self) -> urllib.parse.SplitResult:
            return urllib.parse.urlsplit(self.path)

        @property
        def query(self) -> dict[str, str]:
            return {k: v[-1] for k, v in urllib.parse.parse_qs(self.url.query).items()}

        def read_body(self) -> bytes:
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(min(length, 1 << 20)) if length > 0 else b""

        def journal_request(self) -> None:
            if self.url.path in QUIET_PATHS:
                return
            site.journal.add({
                "type": "request", "role": role, "port": self.server.server_address[1],
                "method": self.command, "path": self.path,
                "cookie": self.headers.get("Cookie"), "origin": self.headers.get("Origin"),
                "referer": self.headers.get("Referer"), "user_agent": self.headers.get("User-Agent"),
            })

        def send(self, status: int, body: bytes | str, ctype: str = "text/html; charset=utf-8",
                 headers: dict[str, str] | None = None, cors: bool = False) -> None:
            data = body.encode("utf-8") if isinstance(body, str) else body
            try:
                self.send_response(status)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                if cors:
                    self.send_header("Access-Control-Allow-Origin", "*")
                for key, value in (headers or {}).items():
                    self.send_header(key, value)
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the page went away; nothing to tell it

        def redirect(self, location: str, headers: dict[str, str] | None = None) -> None:
            self.send(302, f'<a href="{html.escape(location)}">moved</a>',
                      headers={"Location": location, **(headers or {})})

        def not_found(self) -> None:
            self.send(404, render("notfound.html", {"path": self.path}))

        def static(self, folder: Path, name: str) -> None:
            stem = name.rsplit(".", 1)[0]
            suffix = "." + name.rsplit(".", 1)[1] if "." in name else ""
            if not SAFE_NAME.match(stem) or suffix not in CONTENT_TYPES or not (folder / name).is_file():
                self.not_found()
                return
            self.send(200, (folder / name).read_bytes(), CONTENT_TYPES[suffix])

        # ---- verbs ----------------------------------------------------------------

        def do_GET(self) -> None:
            self.journal_request()
            self.route()

        do_HEAD = do_GET

        def do_POST(self) -> None:
            self.journal_request()
            self.route()

        def do_OPTIONS(self) -> None:
            # Preflight for cross-origin JSON reports.
            self.send(204, b"", headers={
                "Access-Control-Allow-Origin": "*",
                "Access-Control-Allow-Methods": "POST, GET",
                "Access-Control-Allow-Headers": "Content-Type",
            })

        def route(self) -> None:
            path = self.url.path
            shared = {
                "/report": self.report, "/log": self.log, "/control": self.control,
                "/command": self.command_post, "/poll": self.poll,
                "/probe.html": self.probe_page, "/frame.html": self.frame_page,
                "/favicon.ico": lambda: self.send(404, b"", "text/plain"),
            }
            if path in shared:
                shared[path]()
            elif path == "/site.js":
                self.static(HERE, "site.js")
            elif path.startswith("/probes/"):
                self.static(PROBES, path[len("/probes/"):])
            elif path.startswith("/hostile/"):
                self.static(HOSTILE, path[len("/hostile/"):])
            elif role == "site":
                self.route_site(path)
            else:
                self.route_other(path)

        def route_site(self, path: str) -> None:
            if path == "/":
                self.redirect("/arcade")
            elif path == "/arcade" or path.startswith("/arcade/"):
                self.arcade(path)
            elif path == "/plain":
                self.send(200, render("plain.html"))
            elif path == "/game":
                self.send(200, render("game.html"))
            elif path == "/sound":
                self.send(200, render("sound.html"))
            elif path.startswith("/media/"):
                self.static(MEDIA, path[len("/media/"):])
            elif path == "/sandboxed":
                # A document the site isolates (a user upload, a third-party build): its origin is
                # opaque, so it must get none of the site's rights.
                self.send(200, render("sandboxed.html"),
                          headers={"Content-Security-Policy": "sandbox allow-scripts"})
            elif path == "/slow-arcade":
                time.sleep(min(float(self.query.get("s", "5")), 60.0))
                self.send(200, self.arcade_page(path, ""))
            elif path == "/download":
                # A file the browser would save: the engine turns the navigation into a download.
                self.send(200, b"saved bytes\n", "application/octet-stream",
                          headers={"Content-Disposition": 'attachment; filename="saved.bin"'})
            elif path == "/moved":
                # A 302 to any address (?to=...), e.g. a scheme nothing handles.
                self.redirect(self.query.get("to", "/arcade"))
            elif path == "/slow-resource":
                time.sleep(min(int(self.query.get("ms", "5000")), 60000) / 1000)
                self.send(200, PIXEL_GIF, "image/gif")
            elif path == "/api/auth/discord":
                # The raw sign-in link: the desktop client is never meant to load it.
                self.send(200, render("raw-signin.html"))
            elif path == "/api/auth/discord/inline":
                self.sign_in_inline()
            elif path in CALLBACK_PATHS:
                self.callback()
            elif path == "/set-cookie":
                self.set_cookie()
            elif path == "/echo-cookie":
                self.send(200, render("echo-cookie.html", {"cookie": self.headers.get("Cookie") or ""}))
            else:
                self.not_found()

        def route_other(self, path: str) -> None:
            if path == "/":
                self.static(OTHER, "index.html")
            elif path == "/plain":
                self.send(200, render("plain.html"))
            elif path == "/oauth2/authorize":
                self.provider_authorize()
            elif path == "/oauth2/approve" and self.command == "POST":
                self.provider_approve()
            elif path.startswith("/other/"):
                self.static(OTHER, path[len("/other/"):])
            else:
                self.not_found()

        # ---- bookkeeping ----------------------------------------------------------

        def report(self) -> None:
            if self.command != "POST":
                self.send(405, "POST only", "text/plain", cors=True)
                return
            text = self.read_body().decode("utf-8", "replace")
            try:
                data = json.loads(text)
            except ValueError:
                data = {"raw": text}
            entry = {"type": "report", "role": role, "port": self.server.server_address[1],
                     "origin": self.headers.get("Origin"), "referer": self.headers.get("Referer"),
                     "data": data}
            if isinstance(data, dict) and isinstance(data.get("kind"), str):
                entry["kind"] = data["kind"]
            site.journal.add(entry)
            self.send(204, b"", "text/plain", cors=True)

        def log(self) -> None:
            try:
                since = int(self.query.get("since", "0"))
            except ValueError:
                since = 0
            lines = "".join(json.dumps(e) + "\n" for e in site.journal.since(since, self.query.get("type")))
            self.send(200, lines, "application/x-ndjson")

        def control(self) -> None:
            changes: dict[str, Any] = dict(self.query)
            if self.command == "POST":
                try:
                    body = json.loads(self.read_body() or b"{}")
                    if not isinstance(body, dict):
                        raise ValueError("a JSON object is expected")
                except ValueError as error:
                    self.send(400, str(error), "text/plain")
                    return
                changes.update(body)
            try:
                if changes.pop("reset", False) in (True, 1, "1", "true"):
                    site.reset()
                knobs = site.set_knobs(changes)
            except ValueError as error:
                self.send(400, str(error), "text/plain")
                return
            self.send(200, json.dumps(knobs), "application/json")

        def command_post(self) -> None:
            try:
                body = json.loads(self.read_body() or b"{}")
                code, page = body["code"], body.get("page")
                if not isinstance(code, str) or not (page is None or isinstance(page, str)):
                    raise ValueError("code must be text and page text or null")
            except (ValueError, KeyError, TypeError) as error:
                self.send(400, f"bad command: {error}", "text/plain")
                return
            self.send(200, json.dumps({"id": site.commands.put(code, page)}), "application/json")

        def poll(self) -> None:
            cmd = site.commands.take(self.query.get("page", ""), timeout=10.0)
            if cmd is None:
                self.send(204, b"", "text/plain")
                return
            self.send(200, json.dumps({"id": cmd["id"], "code": cmd["code"]}), "application/json")

        # ---- pages ----------------------------------------------------------------

        def arcade_page(self, path: str, probe: str) -> str:
            user = session_user(self.headers.get("Cookie"))
            image_ms = site.knob("arcade_slow_image_ms")
            return render("arcade.html", {
                "signed_in": f"Signed in as {user}" if user else "Not signed in",
                "path": path,
            }, {
                "probe": f'<script src="/probes/{probe}.js"></script>' if probe else "",
                "slow_image": (f'<img id="slow-image" alt="" src="/slow-resource?ms={image_ms}">'
                               if image_ms > 0 else ""),
            })

        def arcade(self, path: str) -> None:
            once = site.take_knob("arcade_redirect_once") if path == "/arcade" else ""
            if once:
                self.redirect(once)
                return
            if site.knob("arcade_refuse"):
                self.reset_at_once()
                return
            redirect = site.knob("arcade_redirect")
            if redirect and path == "/arcade":
                self.redirect(redirect)
                return
            if site.knob("arcade_tarpit"):
                self.tarpit()
                return
            time.sleep(site.knob("arcade_delay_ms") / 1000)
            if site.knob("arcade_empty_body"):
                self.send(site.knob("arcade_status"), b"")
                return
            page = self.arcade_page(path, site.knob("arcade_probe"))
            if site.knob("arcade_reset"):
                self.reset_mid_body(page.encode("utf-8"))
                return
            stall = site.knob("arcade_stall_ms")
            if stall <= 0:
                self.send(site.knob("arcade_status"), page)
                return
            # Half a document now, the rest later: committed, shown, but not finished.
            head, _, tail = page.partition("<!-- stall -->")
            try:
                self.send_response(site.knob("arcade_status"))
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(head.encode("utf-8") + b" " * 2048)  # past the engine's sniff buffer
                self.wfile.flush()
                time.sleep(stall / 1000)
                self.wfile.write(tail.encode("utf-8"))
            except (BrokenPipeError, ConnectionResetError):
                pass

        def tarpit(self) -> None:
            """Holds the connection without a byte of answer (for longer than any test waits),
            then drops it; a later request is answered as the knobs say by then."""
            self.close_connection = True
            end = time.monotonic() + TARPIT_HOLD_S
            while time.monotonic() < end and not site.stopping.is_set():
                time.sleep(0.2)

        def reset_at_once(self) -> None:
            """A reset (RST) before a byte of answer."""
            self.close_connection = True
            try:
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
            except OSError:
                pass

        def reset_mid_body(self, page: bytes) -> None:
            """The head and half of the document, then a reset (RST) instead of the rest."""
            self.close_connection = True
            try:
                self.send_response(site.knob("arcade_status"))
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(page[: len(page) // 2])
                self.wfile.flush()
                time.sleep(0.3)
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.connection.close()
            except OSError:
                pass

        def probe_page(self) -> None:
            name = self.query.get("script", "")
            if not SAFE_NAME.match(name) or not (PROBES / f"{name}.js").is_file():
                self.send(404, render("notfound.html", {"path": f"probe {name}"}))
                return
            self.send(200, render("probe.html", {"script": name}))

        def frame_page(self) -> None:
            self.send(200, render("frame.html"))

        def sign_in_oidc(self, issuer: str) -> None:
            verifier = secrets.token_urlsafe(48)
            challenge = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
            state = secrets.token_hex(8)
            with site.knobs_lock:
                site.pkce[state] = verifier
            query = urllib.parse.urlencode({
                "client_id": OIDC_CLIENT, "response_type": "code", "scope": "openid", "state": state,
                "redirect_uri": site.origin() + "/api/auth/callback/inline",
                "code_challenge": challenge, "code_challenge_method": "S256",
            })
            self.redirect(f"{issuer}/auth?{query}")

        def exchange_code(self, issuer: str, code: str, state: str) -> str:
            """The player's id when the provider takes the code, else empty."""
            with site.knobs_lock:
                verifier = site.pkce.get(state, "")
            body = urllib.parse.urlencode({
                "grant_type": "authorization_code", "code": code, "code_verifier": verifier,
                "redirect_uri": site.origin() + "/api/auth/callback/inline",
                "client_id": OIDC_CLIENT, "client_secret": site.knob("oidc_secret"),
            }).encode()
            request = urllib.request.Request(f"{issuer}/token", data=body, method="POST",
                                             headers={"Content-Type": "application/x-www-form-urlencoded"})
            try:
                with urllib.request.urlopen(request, timeout=10) as answer:
                    tokens = json.loads(answer.read())
            except (OSError, ValueError):
                return ""
            return "player-" + hashlib.sha256(tokens.get("id_token", "").encode()).hexdigest()[:8] \
                if tokens.get("access_token") else ""

        def sign_in_inline(self) -> None:
            if site.knob("oidc_issuer"):
                time.sleep(site.knob("inline_delay_ms") / 1000)
                self.sign_in_oidc(site.knob("oidc_issuer"))
                return
            if not site.second_port:
                self.send(503, render("notfound.html", {"path": "sign-in provider (no second port)"}))
                return
            time.sleep(site.knob("inline_delay_ms") / 1000)
            query = urllib.parse.urlencode({
                "client_id": "playnook-stand-in", "response_type": "code", "scope": "identify",
                "state": secrets.token_hex(8),
                "redirect_uri": site.origin() + "/api/auth/callback/inline",
            })
            self.redirect(f"{site.second_origin()}/oauth2/authorize?{query}")

        def callback(self) -> None:
            time.sleep(site.knob("callback_delay_ms") / 1000)
            code = self.query.get("code", "")
            headers = {}
            user = ""
            issuer = site.knob("oidc_issuer")
            if issuer and code:
                user = self.exchange_code(issuer, code, self.query.get("state", ""))
                if user:
                    headers["Set-Cookie"] = f"{SESSION_COOKIE}={user}; Path=/; Max-Age=86400; SameSite=Lax"
            elif re.fullmatch(r"[A-Za-z0-9]{1,64}", code):
                user = f"player-{code[:8]}"
                headers["Set-Cookie"] = f"{SESSION_COOKIE}={user}; Path=/; Max-Age=86400; SameSite=Lax"
            # As the real site: a provider's error (Cancel on its consent page) is answered with the
            # site's own error page on the callback address, which stays until the player moves on.
            cancelled = "error" in self.query
            self.send(200, render("callback.html",
                                  {"outcome": "Sign-in was cancelled" if cancelled
                                   else "Signed in" if user else "Sign-in was not completed"},
                                  {"redirect_ms": "-1" if cancelled else str(site.knob("callback_redirect_ms"))}),
                      headers=headers)

        def set_cookie(self) -> None:
            name = self.query.get("name", "playnook_persist")
            value = self.query.get("value", "1")
            max_age = self.query.get("max_age", "86400")
            if not (SAFE_NAME.match(name) and SAFE_NAME.match(value) and max_age.isdigit()):
                self.send(400, "name, value and max_age must be plain", "text/plain")
                return
            self.send(200, render("set-cookie.html", {"name": name, "value": value},
                                  {"name_json": script_json(name), "value_json": script_json(value)}),
                      headers={"Set-Cookie": f"{name}={value}; Path=/; Max-Age={max_age}; SameSite=Lax"})

        # ---- the fake provider (second origin) ------------------------------------

        def provider_authorize(self) -> None:
            redirect_uri = self.query.get("redirect_uri", "")
            if not redirect_uri.startswith(site.origin() + "/"):
                self.send(400, render("notfound.html", {"path": "redirect_uri outside the site"}))
                return
            self.send(200, render("provider.html", {
                "redirect_uri": redirect_uri, "state": self.query.get("state", ""),
            }, {"auto_ms": str(site.knob("provider_auto_authorize_ms"))}))

        def provider_approve(self) -> None:
            form = {k: v[-1] for k, v in urllib.parse.parse_qs(
                self.read_body().decode("utf-8", "replace")).items()}
            redirect_uri = form.get("redirect_uri", "")
            if not redirect_uri.startswith(site.origin() + "/"):
                self.send(400, render("notfound.html", {"path": "redirect_uri outside the site"}))
                return
            result = ({"code": secrets.token_hex(8)} if form.get("decision") == "allow"
                      else {"error": "access_denied"})
            result["state"] = form.get("state", "")
            self.redirect(redirect_uri + "?" + urllib.parse.urlencode(result))

    return Handler


def session_user(cookie_header: str | None) -> str:
    if not cookie_header:
        return ""
    jar = cookies.SimpleCookie()
    try:
        jar.load(cookie_header)
    except cookies.CookieError:
        return ""
    morsel = jar.get(SESSION_COOKIE)
    return morsel.value if morsel else ""


def serve(site: Site, port: int, role: str) -> ThreadingHTTPServer:
    server = ThreadingHTTPServer(("127.0.0.1", port), make_handler(site, role))
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                     name=f"serve-{role}", daemon=True).start()
    return server


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, required=True, help="site port (0: any free port)")
    parser.add_argument("--second-port", type=int, help="second origin's port (0: any free port)")
    parser.add_argument("--log", help="also append the journal to this file as JSON lines")
    args = parser.parse_args(argv)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    journal = Journal(args.log)
    site = Site(journal)
    servers = [serve(site, args.port, "site")]
    site.port = servers[0].server_address[1]
    if args.second_port is not None:
        servers.append(serve(site, args.second_port, "other"))
        site.second_port = servers[1].server_address[1]

    ports = " ".join(str(s.server_address[1]) for s in servers)
    print(f"READY {ports}", flush=True)
    while not stop.wait(0.1):
        pass
    site.stopping.set()
    for server in servers:
        server.shutdown()
        server.server_close()
    site.commands.clear()
    journal.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
