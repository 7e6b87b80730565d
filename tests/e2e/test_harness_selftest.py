#!/usr/bin/env python3
"""Checks the e2e harness and the stand-in site on their own, without the client."""

import http.client
import os
import subprocess
import sys
import time
import unittest
import urllib.parse
from pathlib import Path

import harness
from harness import BACKGROUND, E2ETestCase, Site, wait_for

HERE = Path(__file__).resolve().parent


def fetch(site: Site, path: str, method: str = "GET", body: str | None = None,
          headers: dict[str, str] | None = None, origin: str | None = None) -> http.client.HTTPResponse:
    parts = urllib.parse.urlsplit(origin or site.origin)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
    conn.request(method, path, body=body, headers=headers or {})
    response = conn.getresponse()
    response.body = response.read()  # type: ignore[attr-defined]
    conn.close()
    return response


class StandInSiteTest(unittest.TestCase):
    def setUp(self) -> None:
        self.site = Site(port=0).start()
        self.addCleanup(self.site.stop)

    def test_lobby_shows_session_and_every_fixture(self) -> None:
        anonymous = fetch(self.site, "/arcade").body.decode()
        self.assertIn("Not signed in", anonymous)
        page = fetch(self.site, "/arcade/games", headers={"Cookie": "a=1; playnook_session=player-7"}).body.decode()
        self.assertIn("Signed in as player-7", page)
        for needle in ('<a id="signin" href="/api/auth/discord">Sign in with Discord</a>',
                       'id="signin-box"', 'href="/arcade/games"', 'href="https://example.org/page"',
                       'target="_blank"', 'href="https://discord.com/x"', 'href="mailto:a@b.c"',
                       'href="tel:123"', 'href="#top"', 'href="javascript:void(0)"', 'href=""',
                       'id="field-a"', 'id="field-b"', '<iframe id="frame" src="/frame.html"',
                       '<script src="/site.js"></script>'):
            self.assertIn(needle, page)
        seen = self.site.requests("/arcade/games")
        self.assertEqual(len(seen), 1)
        self.assertEqual(seen[0]["cookie"], "a=1; playnook_session=player-7")

    def test_sign_in_round_trip_sets_a_day_long_session_cookie(self) -> None:
        first = fetch(self.site, "/api/auth/discord/inline")
        self.assertEqual(first.status, 302)
        authorize = urllib.parse.urlsplit(first.getheader("Location"))
        self.assertEqual(f"{authorize.scheme}://{authorize.netloc}", self.site.second_origin)
        self.assertEqual(authorize.path, "/oauth2/authorize")
        query = urllib.parse.parse_qs(authorize.query)
        callback = query["redirect_uri"][0]
        self.assertEqual(callback, self.site.url("/api/auth/callback/inline"))

        provider_page = fetch(self.site, first.getheader("Location"), origin=self.site.second_origin)
        self.assertIn(b'id="authorize"', provider_page.body)
        form = urllib.parse.urlencode({"redirect_uri": callback, "state": query["state"][0],
                                       "decision": "allow"})
        approve = fetch(self.site, "/oauth2/approve", "POST", form,
                        {"Content-Type": "application/x-www-form-urlencoded"}, self.site.second_origin)
        self.assertEqual(approve.status, 302)
        back = urllib.parse.urlsplit(approve.getheader("Location"))
        self.assertEqual(back.path, "/api/auth/callback/inline")
        self.assertEqual(urllib.parse.parse_qs(back.query)["state"], query["state"])

        landing = fetch(self.site, f"{back.path}?{back.query}")
        cookie = landing.getheader("Set-Cookie")
        self.assertRegex(cookie, r"^playnook_session=player-\w+; Path=/; Max-Age=86400")
        self.assertIn(b"location.replace('/arcade')", landing.body)
        self.assertIn(b"}, 800);", landing.body)

        denied = fetch(self.site, "/oauth2/approve", "POST",
                       urllib.parse.urlencode({"redirect_uri": callback, "decision": "deny"}),
                       {"Content-Type": "application/x-www-form-urlencoded"}, self.site.second_origin)
        self.assertIn("error=access_denied", denied.getheader("Location"))
        outside = fetch(self.site, "/oauth2/approve", "POST",
                        urllib.parse.urlencode({"redirect_uri": "http://example.org/", "decision": "allow"}),
                        {"Content-Type": "application/x-www-form-urlencoded"}, self.site.second_origin)
        self.assertEqual(outside.status, 400)

    def test_reports_knobs_and_reset(self) -> None:
        fetch(self.site, "/report", "POST", '{"kind": "probe", "page": "p1", "data": {"n": 1}}',
              {"Content-Type": "application/json", "Origin": "http://elsewhere"},
              origin=self.site.second_origin)
        report = self.site.wait_report("probe", lambda r: r["data"]["n"] == 1)
        self.assertEqual((report["page"], report["port"], report["origin_header"]),
                         ("p1", self.site.second_port, "http://elsewhere"))
        self.assertEqual(self.site.requests("/report"), [], "bookkeeping is not journalled as requests")

        with self.assertRaisesRegex(AssertionError, "unknown knob"):
            self.site.control(arcade_status=500, no_such_knob=1)
        self.assertEqual(fetch(self.site, "/arcade").status, 200, "a rejected change changes nothing")
        self.site.control(arcade_status=503, arcade_probe="example")
        page = fetch(self.site, "/arcade")
        self.assertEqual(page.status, 503)
        self.assertIn(b'<script src="/probes/example.js"></script>', page.body)
        self.site.control(arcade_redirect="/set-cookie?value=v2")
        moved = fetch(self.site, "/arcade")
        self.assertEqual((moved.status, moved.getheader("Location")), (302, "/set-cookie?value=v2"))
        self.assertEqual(fetch(self.site, "/arcade/x").status, 503, "only the exact lobby path moves")
        cookie = fetch(self.site, "/set-cookie?value=v2").getheader("Set-Cookie")
        self.assertEqual(cookie, "playnook_persist=v2; Path=/; Max-Age=86400; SameSite=Lax")

        self.site.reset()
        self.assertEqual(self.site.log(), [])
        self.assertEqual(fetch(self.site, "/arcade").status, 200)

    def test_static_files_stay_inside_their_folders(self) -> None:
        for path in ("/probes/../server.py", "/probes/example.py", "/probe.html?script=../server",
                     "/probe.html?script=missing"):
            self.assertEqual(fetch(self.site, path).status, 404, path)
        self.assertEqual(fetch(self.site, "/other/%2e%2e/server.py", origin=self.site.second_origin).status, 404)
        self.assertEqual(fetch(self.site, "/probe.html?script=example").status, 200)
        self.assertEqual(fetch(self.site, "/other/attacker.html", origin=self.site.second_origin).status, 200)
        self.assertEqual(fetch(self.site, "/oauth2/authorize").status, 404, "the provider lives on the second origin")

    def test_stalled_lobby_arrives_in_two_parts(self) -> None:
        self.site.control(arcade_stall_ms=700)
        conn = http.client.HTTPConnection("127.0.0.1", self.site.port, timeout=10)
        start = time.monotonic()
        conn.request("GET", "/arcade")
        response = conn.getresponse()
        first = response.read1(65536)
        first_at = time.monotonic() - start
        rest = response.read()
        total = time.monotonic() - start
        conn.close()
        self.assertIn(b"Playnook Arcade", first)
        self.assertNotIn(b"field-a", first)
        self.assertIn(b"field-a", rest)
        self.assertLess(first_at, 0.5)
        self.assertGreaterEqual(total, 0.7)

    def test_ends_with_status_zero_on_sigterm(self) -> None:
        self.assertEqual(self.site.stop(), 0)


class DisplayTest(E2ETestCase):
    SITE = False

    def fixture_window(self, *args: str) -> subprocess.Popen:
        proc = subprocess.Popen([sys.executable, str(HERE / "fixture_window.py"), *args],
                                env={**os.environ, "DISPLAY": self.xvfb.name},
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(harness._stop_process, proc)
        self.assertTrue(proc.stdout.readline().startswith("MAPPED 0x"))
        return proc

    def test_inspects_clicks_types_and_closes_a_window(self) -> None:
        self.fixture_window("--name", "Playnook Arcade", "--size", "200x100", "--pos", "0,0",
                            "--colour", "ffffff")
        proc = self.fixture_window("--name", "Playnook", "--size", "420x420", "--pos", "750,330",
                                   "--min", "420x420", "--max", "420x420", "--undecorated", "--above")
        splash = self.x.wait_window(harness.SPLASH_TITLE, viewable=True)  # exact: not "Playnook Arcade"
        self.assertEqual(splash.pid(), None)
        self.assertEqual(splash.geometry(), harness.Rect(750, 330, 420, 420))
        self.assertEqual(splash.geometry().center, (960, 540))
        self.assertEqual(splash.normal_hints()["min"], (420, 420))
        self.assertEqual(splash.normal_hints()["max"], (420, 420))
        self.assertEqual(splash.normal_hints()["position"], "program")
        self.assertFalse(splash.decorated())
        self.assertIn("_NET_WM_STATE_ABOVE", splash.net_wm_state())
        self.assertIn("WM_DELETE_WINDOW", splash.protocols())
        self.assertEqual(splash.frame(), splash, "no window manager, no frame")

        shot = splash.screenshot()
        self.assertEqual((shot.width, shot.height), (420, 420))
        self.assertEqual(shot.white_pixels(), 0)
        self.assertEqual(shot.fraction_near(BACKGROUND), 1.0)
        self.assertEqual(self.x.screenshot().pixel(10, 10), (255, 255, 255))
        png = self.snap("splash", splash)
        self.assertEqual(png.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

        splash.click(20, 30)
        self.assertEqual(proc.stdout.readline().split(), ["CLICK", "20", "30", "1"])
        splash.key("a", "Return")
        self.assertEqual(proc.stdout.readline().strip(), "KEY a")
        self.assertEqual(proc.stdout.readline().strip(), "KEY Return")

        splash.close()
        self.assertEqual(proc.stdout.readline().strip(), "DELETE")
        self.assertEqual(proc.wait(10), 0)
        self.x.wait_no_window(harness.SPLASH_TITLE)
        self.assertEqual(len(self.x.find(harness.MAIN_TITLE)), 1)


class WindowManagerTest(E2ETestCase):
    SITE = False
    WINDOW_MANAGER = True

    def test_managed_window_is_framed_activated_and_closed(self) -> None:
        proc = subprocess.Popen([sys.executable, str(HERE / "fixture_window.py"), "--name", "Managed"],
                                env={**os.environ, "DISPLAY": self.xvfb.name},
                                stdout=subprocess.PIPE, text=True)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(harness._stop_process, proc)
        win = self.x.wait_window("Managed", viewable=True)
        wait_for(lambda: win.frame() != win, message="openbox to frame the window")
        win.activate()
        self.assertEqual(self.x.active_window(), win)
        win.close()
        self.assertEqual(proc.wait(10), 0)


class ClientLaunchTest(E2ETestCase):
    """Launches a shell script in place of the client to check what the client gets."""

    SITE = False

    def fake_client(self, body: str) -> Path:
        path = self.artifacts / "fake-client.sh"
        path.write_text("#!/bin/sh\n" + body)
        path.chmod(0o755)
        return path

    def test_environment_is_fresh_and_minimal(self) -> None:
        os.environ["http_proxy"] = "http://192.0.2.1:3128"  # must not reach the client
        self.addCleanup(os.environ.pop, "http_proxy")
        client = harness.Client(self.xvfb.name, self.artifacts / "c", binary=self.fake_client("env; pwd\n"))
        self.addCleanup(client.stop)
        client.start()
        self.assertEqual(client.wait(10), 0)
        env = dict(line.split("=", 1) for line in client.stdout().splitlines() if "=" in line)
        home = Path(env["HOME"])
        self.assertTrue(home.is_dir())
        self.assertEqual(client.stdout().splitlines()[-1], str(home))
        for key, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                         ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "runtime")):
            self.assertEqual(env[key], str(home / sub))
        self.assertEqual(home.joinpath("runtime").stat().st_mode & 0o777, 0o700)
        self.assertEqual((env["DISPLAY"], env["NO_AT_BRIDGE"]), (self.xvfb.name, "1"))
        self.assertNotIn("http_proxy", env)
        client.stop()
        self.assertFalse(home.exists(), "a HOME made for the run goes with it")

    def test_closed_standard_streams_and_kept_home(self) -> None:
        home = self.new_home()
        script = self.artifacts / "fake-client.py"
        script.write_text("#!/usr/bin/python3\nimport os, sys\n"
                          "open_fds = [fd for fd in (0, 1, 2) if os.path.lexists(f'/proc/self/fd/{fd}')]\n"
                          "open(os.environ['HOME'] + '/fds', 'w').write(' '.join(map(str, open_fds)))\n"
                          "sys.exit(3)\n")
        script.chmod(0o755)
        client = harness.Client(self.xvfb.name, self.artifacts / "c", home=home, binary=script,
                                close_std=(0, 1, 2))
        client.start()
        self.assertEqual(client.wait(10), 3)
        client.stop()
        self.assertTrue((home.path / "fds").exists(), "a given HOME outlives the run")
        fds = (home.path / "fds").read_text().split()
        self.assertFalse({"0", "1", "2"} & set(fds), fds)

    def test_process_helpers_see_zombies_and_session_leftovers(self) -> None:
        script = self.fake_client(
            # a child that ends unreaped (zombie), and one that outlives the parent
            "(sleep 0.1) & sleep 30 & exec /usr/bin/python3 -c 'import time; time.sleep(30)'\n")
        client = harness.Client(self.xvfb.name, self.artifacts / "c", binary=script)
        self.addCleanup(client.stop)
        client.start()
        wait_for(lambda: harness.zombies_of(client.pid), message="the unreaped child")
        self.assertTrue(any(p.name == "sleep" for p in client.descendants()))
        client.kill()
        self.assertEqual(client.wait(5), -9)
        leftovers = wait_for(lambda: [p for p in client.session_processes() if p.state != "Z"],
                             message="the sleeping child, re-parented")
        self.assertEqual([p.name for p in leftovers], ["sleep"])
        client.stop()
        wait_for(lambda: not [p for p in harness.processes() if p.sid == client.pid and p.state != "Z"],
                 message="stop() to end what the client left")


if __name__ == "__main__":
    unittest.main()
