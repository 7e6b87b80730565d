#!/usr/bin/env python3
"""One client per user session: a second launch, with a session bus, brings the running
client's window forward and exits at once without a window or a page process of its own;
without a session bus the client starts as it always did. The application id, the window class
and the desktop entry's name agree. The launch's startup id reaches the revealed window."""

import os
import time
import unittest
from pathlib import Path

from harness import MAIN_TITLE, SPLASH_TITLE, Client, E2ETestCase, Window, timeout_scale, wait_for
from session_bus import SessionBus
from startup_notification import StartupMessages, server_time

APPLICATION_ID = "com.playnook.desktop"
PAGE_PROCESS = "WebKitWebProces"  # the kernel's 15-character name of WebKitWebProcess
# GDK reads the startup id as its library loads, before the program runs, and says so itself.
GDK_LOAD_WARNING = "Gdk-WARNING **: "


def stderr_lines(client: Client) -> list[str]:
    """The client's stderr lines but GDK's own warning about a startup id that is not UTF-8."""
    return [line for line in client.stderr().splitlines()
            if line.strip() and not (GDK_LOAD_WARNING in line and "DESKTOP_STARTUP_ID" in line)]


def page_processes(client: Client) -> list[int]:
    return sorted(p.pid for p in client.descendants() if p.name == PAGE_PROCESS)


def active_window(test: E2ETestCase) -> int:
    value = test.x.root.get_full_property(test.x.atom("_NET_ACTIVE_WINDOW"), 0)
    return int(value.value[0]) if value is not None and len(value.value) else 0


def wm_class(window: Window) -> tuple[str, ...]:
    return tuple(part.decode() for part in window.prop("WM_CLASS").split(b"\0") if part)


class SingleInstanceTest(E2ETestCase):
    WINDOW_MANAGER = True  # activation goes through the window manager, as on a desktop

    def start_bus(self) -> SessionBus:
        bus = SessionBus().start()
        self.addCleanup(bus.stop)
        return bus

    def launch_second(self, bus: SessionBus, home, startup_id: str) -> tuple[Client, float]:
        """A second launch, as a desktop makes it; returns it ended, and how long it ran."""
        second = self.launch_client(home=home, env={**bus.env(), "DESKTOP_STARTUP_ID": startup_id},
                                    name="second")
        status = second.wait(20)
        ran = time.monotonic() - second.started
        self.assertEqual(status, 0, f"the second launch did not end with 0:\n{second.stderr()}")
        return second, ran

    def assert_left_nothing(self, first: Client, second: Client, pages: list[int]) -> None:
        self.assertEqual(second.session_processes(), [], "the second launch left processes behind")
        self.assertEqual(self.x.find(pid=second.pid), [], "the second launch made a window")
        self.assertEqual(page_processes(first), pages, "a page process came or went")
        self.assertEqual(stderr_lines(second), [])

    def test_second_launch_brings_the_revealed_window_forward_and_exits(self) -> None:
        bus = self.start_bus()
        home = self.new_home()
        first = self.launch_client(home=home, env=bus.env())
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=first)
        self.site.wait_page("/arcade", event="page-load", timeout=20)
        self.assertEqual(wait_for(lambda: bus.owner_pid(APPLICATION_ID), 10,
                                  message="the client to own its id on the bus"), first.pid)
        pages = wait_for(lambda: page_processes(first), 10, message="the page process")
        arcade_loads = len(self.site.requests("/arcade"))

        # The user has minimised the window and works elsewhere, then launches the client again.
        self.x.xdotool("windowminimize", "--sync", str(main.id))
        wait_for(lambda: not main.viewable(), 10, message="the main window to be minimised")
        messages = StartupMessages(self.xvfb.name)
        self.addCleanup(messages.close)
        startup_id = f"e2e-second-launch_TIME{server_time(self.xvfb.name)}"
        second, ran = self.launch_second(bus, home, startup_id)
        # "At once": the hand-over itself takes milliseconds; nearly all of the run is the
        # program's start (loading its libraries), 0.1-0.5 s here. A second's worth of tolerance
        # on top for a loaded machine; the scale allows for sanitizer builds.
        self.assertLess(ran, 2.0 * timeout_scale(), "the second launch took too long to hand over")

        wait_for(main.viewable, 10, message="the main window to come back")
        wait_for(lambda: active_window(self) == main.id, 10, message="the main window to have the focus")
        wait_for(lambda: startup_id in messages.removed_ids(), 10,
                 message="the second launch's feedback to end")
        self.assert_left_nothing(first, second, pages)
        self.assertEqual(len(self.x.find(MAIN_TITLE)), 1)
        self.assertEqual(len(self.site.requests("/arcade")), arcade_loads, "the site was loaded again")

        # The application id, the window class and the desktop entry's name are one name.
        self.assertEqual(wm_class(main), (APPLICATION_ID, APPLICATION_ID))
        packaging = os.environ.get("PLAYNOOK_PACKAGING_OUT")
        if packaging:
            entry = Path(packaging) / "linux" / f"{APPLICATION_ID}.desktop"
            self.assertTrue(entry.is_file(), entry)
            self.assertIn(f"StartupWMClass={APPLICATION_ID}\n", entry.read_text())

        main.close()
        self.assertEqual(first.wait(15), 0, first.stderr())

    def test_launch_during_the_splash_brings_the_splash_forward(self) -> None:
        self.site.control(arcade_delay_ms=6000)
        bus = self.start_bus()
        home = self.new_home()
        first = self.launch_client(home=home, env=bus.env())
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=20, client=first)
        wait_for(lambda: bus.owner_pid(APPLICATION_ID) == first.pid, 10, message="the id on the bus")
        second, _ = self.launch_second(bus, home, "e2e-during-splash")
        wait_for(lambda: active_window(self) == splash.id, 10, message="the splash to have the focus")
        self.assertEqual(self.x.find(MAIN_TITLE, viewable=True), [], "the main window was shown early")
        self.assert_left_nothing(first, second, page_processes(first))
        # The reveal goes on as before.
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=first)
        self.x.wait_no_window(SPLASH_TITLE, timeout=10)
        main.close()
        self.assertEqual(first.wait(15), 0, first.stderr())

    def test_a_later_launch_with_a_bad_id_still_brings_the_window_forward(self) -> None:
        bus = self.start_bus()
        home = self.new_home()
        first = self.launch_client(home=home, env=bus.env())
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=first)
        wait_for(lambda: bus.owner_pid(APPLICATION_ID) == first.pid, 10, message="the id on the bus")
        self.x.xdotool("windowminimize", "--sync", str(main.id))
        wait_for(lambda: not main.viewable(), 10, message="the main window to be minimised")
        # Not UTF-8: the session bus carries only UTF-8, and GLib refuses such a string loudly.
        second, _ = self.launch_second(bus, home, "e2e-bad-\udcff\udcfe_TIME1000")
        wait_for(main.viewable, 10, message="the main window to come back")
        self.assert_left_nothing(first, second, page_processes(first))
        self.assertEqual(main.prop("_NET_STARTUP_ID"), None)
        self.assertEqual(stderr_lines(first), [])
        main.close()
        self.assertEqual(first.wait(15), 0, first.stderr())

    def test_quit_action_on_the_bus_ends_the_run(self) -> None:
        bus = self.start_bus()
        client = self.launch_client(env=bus.env())
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=client)
        bus.activate_action(APPLICATION_ID, "quit")
        self.assertEqual(client.wait(15), 0, client.stderr())
        wait_for(lambda: bus.owner_pid(APPLICATION_ID) is None, 10, message="the id to be free again")


class NoSessionBusTest(E2ETestCase):
    def test_without_a_bus_each_launch_is_a_client_of_its_own(self) -> None:
        # One client finds no bus at all, the other a bus address that leads nowhere.
        home = self.new_home()
        clients = [self.launch_client(home=home, name="unset"),
                   self.launch_client(home=home, name="dead", env={
                       "DBUS_SESSION_BUS_ADDRESS": f"unix:path={home.path}/no-bus-here"})]
        wait_for(lambda: len(self.x.find(MAIN_TITLE, viewable=True)) == 2, 40,
                 message="both clients to reveal their main windows")
        for client in clients:
            client.check_running()
            main = self.x.wait_window(MAIN_TITLE, viewable=True, pid=client.pid, timeout=5)
            main.close()
            self.assertEqual(client.wait(15), 0, client.stderr())
            self.assertEqual(client.stderr(), "")


class StartupNotificationTest(E2ETestCase):
    WINDOW_MANAGER = True

    def test_the_launch_id_goes_to_the_revealed_window(self) -> None:
        self.site.control(arcade_delay_ms=3000)
        messages = StartupMessages(self.xvfb.name)
        self.addCleanup(messages.close)
        launched = server_time(self.xvfb.name)
        startup_id = f"e2e-launch-{os.getpid()}_TIME{launched}"
        client = self.launch_client(env={"DESKTOP_STARTUP_ID": startup_id})
        self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=20, client=client)
        time.sleep(1)
        self.assertNotIn(startup_id, messages.removed_ids(), "the feedback ended with the splash")

        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=client)
        wait_for(lambda: startup_id in messages.removed_ids(), 10, message="the launch feedback to end")
        self.assertEqual(main.prop("_NET_STARTUP_ID"), startup_id.encode())
        wait_for(lambda: active_window(self) == main.id, 10, message="the revealed window to have the focus")
        self.assertEqual(messages.removed_ids().count(startup_id), 1)
        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())

    def test_a_launch_id_that_is_not_short_clean_text_is_dropped(self) -> None:
        # The launch works as one without an id: no startup id on any window, nothing logged.
        launched = server_time(self.xvfb.name)
        bad_ids = {
            "invalid UTF-8": f"e2e-bad-\udcff\udcfe_TIME{launched}",
            "100 kB with control characters": "e2e-long-\x01\x1b[2J" + "x" * 100_000 + f"\n_TIME{launched}",
        }
        for what, startup_id in bad_ids.items():
            with self.subTest(startup_id=what):
                client = self.launch_client(env={"DESKTOP_STARTUP_ID": startup_id}, name=what.split()[0])
                main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=client)
                wait_for(lambda: active_window(self) == main.id, 10, message="the window to have the focus")
                for window in self.x.find(pid=client.pid):
                    self.assertEqual(window.prop("_NET_STARTUP_ID"), None, window.name())
                main.close()
                self.assertEqual(client.wait(15), 0, client.stderr())
                self.assertEqual(stderr_lines(client), [])


if __name__ == "__main__":
    unittest.main()
