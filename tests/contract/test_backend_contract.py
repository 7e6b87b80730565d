#!/usr/bin/env python3
"""The backend contract: one table of stories, each driving a backend through the runtime against
the stand-in site (tests/contract/contract_host.cpp prints what the window's page-load tracker
tells the runtime). For each story the verdicts must come in the order given, and the window must
show what the story says: the page, or the notice. A new backend runs the same table.

Run from tests/e2e (the harness lives there); PLAYNOOK_CLIENT names the contract host."""

import json
import os
import signal
import socket
import sys
import time
import unittest
from pathlib import Path
from typing import Any, Callable

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))

from harness import Client, E2ETestCase, Window  # noqa: E402
from test_site_trouble import notice_drawn  # noqa: E402

TITLE = "Backend contract"
TRY_AGAIN = "kestrel://localhost/notice-action/try-again"
MAILTO = "mailto:player@example.com"
PAGE_PROCESS = "WebKitWebProces"  # the kernel's 15-character name of WebKitWebProcess


def dead_url(path: str = "/arcade") -> str:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}{path}"


class BackendContractTest(E2ETestCase):
    WINDOW_MANAGER = True  # full screen is the window manager's to give

    def lines(self, client: Client) -> list[dict[str, Any]]:
        out = []
        for line in client.stdout().splitlines():
            try:
                out.append(json.loads(line))
            except ValueError:
                pass  # a line still being written
        return out

    def verdicts(self, client: Client) -> list[str]:
        """Each line in a short form: "start ADDRESS", "failed KIND ADDRESS", "document STATUS",
        "quiet", "notice-request ADDRESS", "shows ADDRESS", "done ADDRESS", "ended"."""
        site = self.site.origin
        out = []
        for line in self.lines(client):
            short = {k: (v.replace(site, "") if isinstance(v, str) else v) for k, v in line.items()}
            if "load" in short:
                out.append(f"{short['load']} {short['address']}")
            elif "run" in short:
                out.append("ended")
            elif short["verdict"] == "failed":
                out.append(f"failed {short['failure']} {short['address']}")
            elif short["verdict"] == "document":
                out.append(f"document {short['requested']} {short['status']}")
            elif short["verdict"] in ("start", "notice-request"):
                out.append(f"{short['verdict']} {short['address']}")
            else:
                out.append(short["verdict"])
        return out

    def wait_verdicts(self, client: Client, expected: list[str], after: int = 0, timeout: float = 20) -> list[str]:
        """Waits until the verdicts after the first `after` begin with `expected`."""
        def seen() -> list[str] | None:
            got = self.verdicts(client)[after:]
            return got if got[: len(expected)] == expected else None
        return self.wait_for(seen, timeout, message=lambda: f"verdicts {expected}; got {self.verdicts(client)[after:]}")

    # --- actions, each given the client, its window and the latest page ---------------------------
    def click_mailto(self, client: Client, window: Window) -> None:
        self.site.run_js(f"const a = document.createElement('a'); a.href = '{MAILTO}';"
                         "document.body.appendChild(a); a.click(); return true")
        time.sleep(3)  # long enough for the engine to end the load

    def press_the_notice_button(self, client: Client, window: Window) -> None:
        window.wait_image(notice_drawn, timeout=15, message="the notice")
        window.activate()
        window.key("Return")  # the notice's one button has the keyboard

    def ipc_round_trip(self, client: Client, window: Window) -> None:
        settled = self.site.run_js(
            "return await new Promise(done => window.__KESTREL_INTERNALS__.invoke('plugin:contract|ping')"
            ".then(v => done({state: 'resolved'}), e => done({state: 'rejected', value: String(e)})))")
        self.assertEqual(settled["state"], "rejected", settled)
        self.assertIn("contract", settled["value"], "the host answered the call it was sent")

    def kill_the_page_process(self, client: Client, window: Window) -> None:
        victims = [p.pid for p in client.descendants() if p.name == PAGE_PROCESS]
        self.assertTrue(victims, "a page process to kill")
        for pid in victims:
            os.kill(pid, signal.SIGKILL)

    def kill_the_page_process_in_full_screen(self, client: Client, window: Window) -> None:
        """The page takes element full screen on a press (it needs a gesture) and locks the
        pointer on the next, then its process dies."""
        self.normal_size = (window.geometry().width, window.geometry().height)
        self.site.run_js("addEventListener('mousedown', () => document.fullscreenElement"
                         " ? document.documentElement.requestPointerLock() : document.documentElement.requestFullscreen());"
                         "return true")
        window.activate()

        def pressed_until(check: str) -> bool:
            """Presses the page's middle (again, if the press was lost) until `check` holds."""
            for _ in range(3):
                self.x.click(*window.geometry().center)
                for _ in range(10):
                    if self.site.run_js(check):
                        return True
                    time.sleep(0.2)
            return False

        self.assertTrue(pressed_until("return document.fullscreenElement !== null"), "the page in full screen")
        self.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in window.net_wm_state(), 5, message="the window full screen")
        self.assertTrue(pressed_until("return document.pointerLockElement !== null"), "the pointer lock")
        self.kill_the_page_process(client, window)

    def out_of_full_screen(self, client: Client, window: Window) -> None:
        """Back at its size before, and the page neither in full screen nor holding the pointer."""
        self.wait_for(lambda: (window.geometry().width, window.geometry().height) == self.normal_size, 10,
                      message=lambda: f"the window back at {self.normal_size} (is {window.geometry()})")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", window.net_wm_state())
        state = self.site.run_js("return [document.fullscreenElement === null, document.pointerLockElement === null,"
                                 " innerWidth, innerHeight]")
        self.assertEqual(state[:2], [True, True], state)
        self.assertLess((state[2], state[3]), self.x.screen_size, "the page at the window's size")

    def close_while_loading(self, client: Client, window: Window) -> None:
        self.site.control(arcade_tarpit=True)
        self.site.run_js("setTimeout(() => { location.href = '/arcade/room'; }, 50); return true")
        time.sleep(1)
        window.close()
        self.assertEqual(client.wait(15), 0, client.stderr())

    def test_stories(self) -> None:
        home = self.site.url("/arcade")
        dead = dead_url()
        H = "/arcade"
        loaded = ["start /arcade", "shows /arcade", "document /arcade 200", "done /arcade"]
        # name, site knobs, address loaded, action, verdicts after the action, what is shown at the end
        stories: list[tuple[str, dict[str, Any], str, Callable[..., None] | None, list[str], str]] = [
            ("load success", {}, home, None, loaded, "page"),
            ("refused connection", {}, dead, None, [f"start {dead}", f"failed not-answering {dead}"], "notice"),
            ("reset after commit", {"arcade_reset": True}, home, None,
             [f"start {H}", f"shows {H}", f"failed not-answering {H}"], "notice"),
            ("404 on the start page", {"arcade_status": 404}, home, None,
             [f"start {H}", f"shows {H}", f"document {H} 404"], "notice"),
            ("a cancelled navigation (mailto:) leaves the page", {}, home, self.click_mailto,
             loaded + [f"start {MAILTO}", "quiet"], "page"),
            # The site redirects only the first request: the retry asks for the start page again.
            ("a redirect to a refused host is the start page's failure", {"arcade_redirect_once": dead}, home, None,
             [f"start {H}", f"failed not-answering {H}", f"start {H}", f"shows {H}", f"document {H} 200"], "page"),
            ("the notice's own navigation is stopped and handed over", {"arcade_status": 503}, home,
             self.press_the_notice_button, [f"start {H}", f"shows {H}", f"document {H} 503"], "notice"),
            ("an ipc round trip", {}, home, self.ipc_round_trip, loaded, "page"),
            # The engine tells of it by web-process-terminated alone; the recovery reloads.
            ("the page process dies: the page comes back", {}, home, self.kill_the_page_process,
             loaded + ["process-ended"] + loaded, "page"),
            # The window's full screen and the pointer lock end with the page that had them.
            ("the page process dies in full screen: the window comes back", {}, home,
             self.kill_the_page_process_in_full_screen, loaded + ["process-ended"] + loaded, "page out of full screen"),
            ("close while a load hangs: nothing reported, the run ends", {}, home, self.close_while_loading,
             loaded + ["start /arcade/room", "ended"], "gone"),
        ]
        for name, knobs, address, action, expected, shown in stories:
            with self.subTest(name):
                self.site.reset()
                if knobs:
                    self.site.control(**knobs)
                client = self.launch_client(name=name.split(" (")[0].replace(" ", "-"), args=[address, home])
                try:
                    self.run_story(client, address, home, action, expected, shown)
                finally:
                    client.stop()

    def run_story(self, client: Client, address: str, home: str, action: Callable[..., None] | None,
                  expected: list[str], shown: str) -> None:
        loaded = ["start /arcade", "shows /arcade", "document /arcade 200", "done /arcade"]
        window = self.x.wait_window(TITLE, viewable=True, timeout=20, client=client)
        if action is None:
            self.wait_verdicts(client, expected)
        else:
            if address == home and shown.startswith("page") or action == self.close_while_loading:
                self.wait_verdicts(client, loaded)
                self.site.wait_page("/arcade")
            action(client, window)
            self.wait_verdicts(client, expected)
        if action == self.press_the_notice_button:
            self.wait_for(lambda: f"notice-request {TRY_AGAIN}" in self.verdicts(client), 10,
                          message="the button's address handed to the runtime")
        if shown.startswith("page"):
            window.wait_image(lambda image: not notice_drawn(image), timeout=10, message="the page")
            self.site.wait_page("/arcade")
        if shown == "page out of full screen":
            self.out_of_full_screen(client, window)
        elif shown == "notice":
            window.wait_image(notice_drawn, timeout=15, message="the notice")
        if shown != "gone":
            client.check_running()


if __name__ == "__main__":
    unittest.main()
