#!/usr/bin/env python3
"""Playing a game in the client as a player does (tests/site/pages/game.html, reached through the
site's /arcade): keys belong to the game, quitting loses nothing the page wrote, the page starts at
its real size, full screen is the whole screen, and the picture keeps moving when the game has
locked the pointer."""

import os
import signal
import time
import unittest

from harness import MAIN_TITLE, Client, E2ETestCase, Home, Rect, Window
from sound_server import SILENCE_DBFS, SoundServer

WEB_VIEW = (1280, 800)

# What a game saves when the player leaves, by moment: just before quitting (this script,
# without waiting for it), when the window hides (visibilitychange) and when the page goes
# (pagehide); each in localStorage and in IndexedDB (tests/site/pages/game.html).
MOMENTS = ("saved-before", "saved-when-hidden", "saved-at-exit")
STORES = ("localStorage", "IndexedDB")

SAVE_NOW = """
game.consumeKeys = false;
localStorage.setItem('token', TOKEN);
localStorage.setItem('saved-before', TOKEN);
const open = indexedDB.open('game', 1);
open.onupgradeneeded = () => open.result.createObjectStore('saves');
open.onsuccess = () => open.result.transaction('saves', 'readwrite').objectStore('saves').put(TOKEN, 'saved-before');
return true;
"""

LOAD = """
const db = await new Promise((ok, fail) => {
  const open = indexedDB.open('game', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('saves');
  open.onsuccess = () => ok(open.result);
  open.onerror = () => fail(open.error);
});
const found = {};
for (const slot of MOMENTS) {
  found[slot + ' localStorage'] = localStorage.getItem(slot);
  found[slot + ' IndexedDB'] = await new Promise((ok, fail) => {
    const get = db.transaction('saves').objectStore('saves').get(slot);
    get.onsuccess = () => ok(get.result === undefined ? null : get.result);
    get.onerror = () => fail(get.error);
  });
}
db.close();
return found;
""".replace("MOMENTS", repr(list(MOMENTS)))


class GameTestCase(E2ETestCase):
    WINDOW_MANAGER = True

    def start_game(self, home: Home | None = None) -> tuple[Client, Window, dict]:
        self.site.control(arcade_redirect="/game")
        after = self.site.last_seq()
        client = self.launch_client(home=home)
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        page = self.site.wait_page("/game", after=after)
        main.activate()
        self.wait_for(lambda: self.site.snapshot(page)["focused"], 5, message="the game to have the focus")
        return client, main, page

    def keys_heard(self, page: dict) -> list[dict]:
        """Keys the game heard, modifiers on their own left out."""
        return [r["data"] for r in self.site.reports("key") if r["page"] == page["page"]
                and r["data"]["key"] not in ("Control", "Shift", "Alt", "Meta")]

    def game_events(self, page: dict, type_: str) -> list[dict]:
        return [r["data"] for r in self.site.reports("game-event")
                if r["page"] == page["page"] and r["data"]["type"] == type_]

    def full_screen_changes(self, page: dict) -> list[bool]:
        return [e["element"] for e in self.game_events(page, "fullscreenchange")]


class KeysTest(GameTestCase):
    def test_a_game_keeps_the_keys_it_takes_and_leaves_the_others_to_the_menu(self) -> None:
        client, main, page = self.start_game()
        # Quit, close, minimise, full screen and the menu bar's key, then a letter: the menu
        # bar, had F10 opened it, would have taken the letter.
        pressed = ["ctrl+w", "ctrl+q", "ctrl+m", "F11", "F10", "a"]
        codes = ["KeyW", "KeyQ", "KeyM", "F11", "F10", "KeyA"]
        for key in pressed:
            main.key(key)
        self.wait_for(lambda: [k["code"] for k in self.keys_heard(page)] == codes, 5,
                      message=lambda: f"the game to hear {codes} (heard {self.keys_heard(page)})")
        self.assertTrue(all(k["prevented"] for k in self.keys_heard(page)))
        time.sleep(0.5)  # what the keys would have done has had its time to happen
        self.assertTrue(client.running(), "still running")
        self.assertTrue(main.viewable(), "not closed or minimised")
        self.assertFalse({"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN"} & main.net_wm_state())

        # A key the game leaves alone does what it always did.
        self.site.run_js("game.consumeKeys = false; return true", page)
        main.key("ctrl+q")
        self.assertEqual(client.wait(10), 0, client.stderr())
        self.assertEqual(self.keys_heard(page)[-1]["code"], "KeyQ", "the game saw Control+Q first")


class ModifierKeyUpTest(GameTestCase):
    def test_a_modifier_key_is_up_on_its_own_keyup_and_other_keys_keep_theirs(self) -> None:
        client, main, page = self.start_game()
        self.site.run_js("game.consumeKeys = false; return true", page)
        after = self.site.last_seq()
        # Each modifier alone, then a letter with Control held: its keyup still says Control is down.
        for key in ("ctrl", "shift", "alt", "super"):
            main.key(key)
        self.x.xdotool("keydown", "ctrl")
        self.x.xdotool("key", "b")
        self.x.xdotool("keyup", "ctrl")
        expected = {"Control": {"ctrl": False}, "Shift": {"shift": False}, "Alt": {"alt": False},
                    "Meta": {"meta": False}, "b": {"ctrl": True}}

        def ups() -> dict:
            return {r["data"]["key"]: r["data"] for r in self.site.reports("keyup")
                    if r["page"] == page["page"] and r["seq"] > after}
        self.wait_for(lambda: {"Control", "Shift", "Alt", "b"} <= set(ups()), 5,
                      message=lambda: f"the keyups (got {ups()})")
        for key, flags in expected.items():
            if key not in ups():
                continue  # no Meta keysym on this display's keymap
            for flag, value in flags.items():
                self.assertEqual(ups()[key][flag], value, f"{flag} on the keyup of {key}: {ups()[key]}")
        self.assertTrue(client.running())


class ExitTest(GameTestCase):
    # Every way out, as the player or the system takes it, with the exit status it ends with: a
    # signal still ends the run as that signal, after the pages have left.
    QUIT_PATHS = (
        ("menu Quit", 0),
        ("ctrl+q", 0),
        ("close button", 0),
        ("SIGTERM", -signal.SIGTERM),
        ("SIGINT", -signal.SIGINT),
        ("SIGHUP", -signal.SIGHUP),
    )

    def quit_by(self, how: str, client: Client, main: Window) -> None:
        if how == "menu Quit":
            main.key("F10")  # the menu bar's first menu, whose last item is Quit
            self.x.key("Up", "Return")
        elif how == "ctrl+q":
            main.key("ctrl+q")
        elif how == "close button":
            main.close()
        else:
            os.kill(client.pid, getattr(signal, how))

    def test_every_way_out_keeps_what_the_game_saved_when_it_left(self) -> None:
        # One run per way out: it reads what the run before it kept, saves, and leaves that way.
        home = self.new_home()
        kept: dict[tuple[str, str, str], bool] = {}
        before: tuple[str, str] | None = None
        pages: list[str] = []
        for how, status in (*self.QUIT_PATHS, (None, 0)):
            client, main, page = self.start_game(home)
            if before is not None:
                found = self.site.run_js(LOAD, page)
                for moment in MOMENTS:
                    for store in STORES:
                        kept[(before[0], moment, store)] = found[f"{moment} {store}"] == before[1]
            if how is None:
                self.site.run_js("game.consumeKeys = false; return true", page)
                main.key("ctrl+q")
                self.assertEqual(client.wait(10), 0, client.stderr())
                break
            token = f"token-{how.replace(' ', '-')}-{time.time()}"
            self.assertTrue(self.site.run_js(SAVE_NOW.replace("TOKEN", repr(token)), page))
            time.sleep(0.05)
            self.quit_by(how, client, main)
            self.assertEqual(client.wait(10), status, f"{how}: {client.stderr()}")
            for kind in ("exit-hidden", "exit-pagehide"):  # beacons: they may still be on their way
                heard = self.site.wait_report(kind, lambda r: r["page"] == page["page"], timeout=5)
                if kind == "exit-hidden":
                    self.assertEqual(heard["data"]["visibility"], "hidden")
                else:
                    self.assertFalse(heard["data"]["persisted"], "the page is gone, not kept for Back")
            before = (how, token)
            pages.append(page["page"])
        lost = sorted(cell for cell, there in kept.items() if not there)
        self.assertEqual(len(kept), len(self.QUIT_PATHS) * len(MOMENTS) * len(STORES))
        self.assertEqual(lost, [], "saves lost (way out, moment, store)")
        heard = [sum(r["page"] == left for r in self.site.reports("exit-pagehide")) for left in pages]
        self.assertEqual(heard, [1] * len(self.QUIT_PATHS), "each page heard pagehide once")

    def test_a_game_that_takes_long_to_leave_does_not_hold_the_run(self) -> None:
        client, main, page = self.start_game()
        # Five seconds of work in pagehide: the run ends well before, with status 0.
        self.site.run_js("game.consumeKeys = false; game.hangOnExit = true; return true", page)
        main.key("ctrl+q")
        self.assertEqual(client.wait(4), 0, client.stderr())


class DownloadNoteTest(GameTestCase):
    def note_pixels(self, main: Window) -> int:
        """The note's light text below the menu bar at the top middle of the window (the game
        paints its canvas in saturated colours, never near white)."""
        image = main.screenshot()
        return image.crop(image.width // 2 - 250, 30, 500, 70).count(lambda r, g, b: min(r, g, b) > 200)

    def test_a_download_says_it_is_not_saved_and_leaves_the_game_alone(self) -> None:
        client, main, page = self.start_game()
        self.site.run_js("game.consumeKeys = false; window.playing = 'level 3'; return true", page)
        self.assertEqual(self.note_pixels(main), 0, "no note before")
        save = ("const a = document.createElement('a'); a.download = 'save.json';"
                "a.href = URL.createObjectURL(new Blob(['{}'], {type: 'application/json'}));"
                "document.body.appendChild(a); a.click(); return true")
        self.site.run_js(save, page)
        self.wait_for(lambda: self.note_pixels(main) > 100, 5, message="the note that downloads are not saved")
        self.snap("download-note")
        frames = self.site.run_js("return game.frames", page)
        geometry = main.geometry()
        main.click(geometry.width // 2, 60)  # on the note: the game locks the pointer on a press
        self.wait_for(lambda: any(r["page"] == page["page"] for r in self.site.reports("pointer-lock")), 5,
                      message="the press to reach the game through the note")
        self.wait_for(lambda: self.note_pixels(main) == 0, 8, message="the note to fade")
        self.assertEqual(self.site.run_js("return window.playing", page), "level 3", "the game was left alone")
        self.assertGreater(self.site.run_js("return game.frames", page), frames, "the game kept running")
        self.assertEqual(list(client.home.path.rglob("save.json*")), [], "nothing saved")
        self.assertTrue(client.running())


class FirstLayoutTest(GameTestCase):
    def test_the_game_starts_at_the_size_it_is_shown_at_and_hears_the_reveal(self) -> None:
        client, main, page = self.start_game()
        start = self.site.wait_report("game-start", lambda r: r["page"] == page["page"])["data"]
        self.assertEqual((start["w"], start["h"]), WEB_VIEW, "the size at the game's first script")
        viewport = self.site.snapshot(page)["viewport"]
        self.assertEqual((viewport["w"], viewport["h"]), WEB_VIEW, "the size after the reveal")
        self.assertEqual(self.game_events(page, "resize"), [], "no resize at the reveal")
        if start["visibility"] == "hidden":
            self.wait_for(lambda: any(e["visibility"] == "visible" for e in self.game_events(page, "visibilitychange")),
                          5, message="a visibilitychange to visible at the reveal")
        if not start["focused"]:
            self.wait_for(lambda: self.game_events(page, "focus"), 5, message="a focus event at the reveal")
        self.assertTrue(client.running())


class SmallScreenFirstLayoutTest(GameTestCase):
    SCREEN = (1366, 768)  # a common laptop screen, shorter than 800 plus the title bar and menu bar

    def test_the_window_fits_the_screen_and_the_game_starts_at_that_size(self) -> None:
        client, main, page = self.start_game()
        start = self.site.wait_report("game-start", lambda r: r["page"] == page["page"])["data"]
        time.sleep(1)  # time for the window manager to have had its say
        viewport = self.site.snapshot(page)["viewport"]
        self.assertEqual((start["w"], start["h"]), (viewport["w"], viewport["h"]),
                         "the first script saw the final size")
        self.assertEqual(self.game_events(page, "resize"), [], "no resize after the first script")
        self.assertEqual(start["w"], WEB_VIEW[0], "the width fits as it is")
        self.assertLess(start["h"], WEB_VIEW[1])
        frame = main.frame().geometry()
        self.assertGreaterEqual(frame.y, 0)
        self.assertLessEqual(frame.y + frame.height, self.SCREEN[1], f"the whole window is on screen ({frame})")
        # The game's bottom edge is on screen.
        inner = main.geometry()
        self.assertLessEqual(inner.y + inner.height, self.SCREEN[1])
        self.assertTrue(client.running())


class PointerLockTest(GameTestCase):
    def assert_picture_moves(self, main: Window, when: str) -> None:
        """The middle of the game's canvas, which takes a new colour every frame, shows a new one."""
        centre_x, centre_y = main.geometry().center

        def colour() -> tuple[int, int, int]:
            return self.x.screenshot(Rect(centre_x - 2, centre_y - 2, 4, 4)).pixel(1, 1)
        first = colour()
        self.wait_for(lambda: colour() != first, 3, message=f"the picture to change {when} (stays {first})")

    def lock_reports(self, page: dict) -> list[bool]:
        return [r["data"]["locked"] for r in self.site.reports("pointer-lock") if r["page"] == page["page"]]

    def test_the_picture_keeps_changing_during_and_after_a_pointer_lock(self) -> None:
        client, main, page = self.start_game()
        self.assert_picture_moves(main, "before the lock")
        geometry = main.geometry()
        main.click(geometry.width // 2, geometry.height // 2)
        self.wait_for(lambda: self.lock_reports(page) == [True], 5, message="the game to lock the pointer")
        for _ in range(3):
            self.assert_picture_moves(main, "during the lock")
        main.key("Escape")
        self.wait_for(lambda: self.lock_reports(page) == [True, False], 5,
                      message=lambda: f"Escape to end the lock (reports {self.lock_reports(page)})")
        for _ in range(3):
            self.assert_picture_moves(main, "after the lock")
        self.assertTrue(client.running())


class FullScreenTest(GameTestCase):
    def wait_size(self, page: dict, size: tuple[int, int], what: str) -> None:
        def now() -> tuple[int, int]:
            viewport = self.site.snapshot(page)["viewport"]
            return viewport["w"], viewport["h"]
        self.wait_for(lambda: now() == size, 5, message=lambda: f"{what}: the page at {size} (is {now()})")

    def enter_window_full_screen(self, main: Window, page: dict) -> None:
        """F11 while the game leaves keys alone; it takes them all again afterwards."""
        self.site.run_js("game.consumeKeys = false; return true", page)
        main.key("F11")
        self.wait_size(page, self.x.screen_size, "window full screen")
        self.site.run_js("game.consumeKeys = true; return true", page)

    def hint_pixels(self) -> int:
        """Pixels of the full-screen note's dark panel at the top middle of the screen: dark, but
        not the black around the window (the game paints its canvas in bright colours)."""
        width, _ = self.x.screen_size
        image = self.x.screenshot(Rect(width // 2 - 150, 0, 300, 120))
        return image.count(lambda r, g, b: 0 < max(r, g, b) < 60)

    def test_window_and_element_full_screen_give_the_game_the_whole_screen(self) -> None:
        client, main, page = self.start_game()
        screen = self.x.screen_size
        self.site.run_js("game.consumeKeys = false; return true", page)
        main.key("F11")
        self.wait_size(page, screen, "window full screen")
        main.key("F11")
        self.wait_size(page, WEB_VIEW, "after window full screen")

        main.key("f")  # the game asks for full screen itself
        self.wait_for(lambda: any(e["element"] for e in self.game_events(page, "fullscreenchange")), 5,
                      message="element full screen")
        self.wait_size(page, screen, "element full screen")
        main.key("g")
        self.wait_size(page, WEB_VIEW, "after element full screen")
        self.assertTrue(client.running())

    def test_in_element_full_screen_f_belongs_to_the_game_and_escape_leaves(self) -> None:
        client, main, page = self.start_game()
        main.key("f")
        self.wait_for(lambda: self.full_screen_changes(page) == [True], 5, message="element full screen")
        self.wait_size(page, self.x.screen_size, "element full screen")
        for key in ("f", "shift+f", "ctrl+f"):
            main.key(key)
        time.sleep(1)
        in_full_screen = [k for k in self.keys_heard(page) if k["fullscreen"]]
        self.assertEqual([(k["key"], k["code"], k["keyCode"], k["which"]) for k in in_full_screen],
                         [("f", "KeyF", 70, 70), ("F", "KeyF", 70, 70), ("f", "KeyF", 70, 70)])
        self.assertEqual(self.full_screen_changes(page), [True], "full screen stays")
        main.key("Escape")
        self.wait_for(lambda: self.full_screen_changes(page) == [True, False], 5,
                      message=lambda: f"Escape to leave full screen ({self.full_screen_changes(page)})")
        self.wait_size(page, WEB_VIEW, "after Escape")
        self.assertTrue(client.running())

    def test_one_escape_ends_both_element_full_screen_and_the_pointer_lock(self) -> None:
        client, main, page = self.start_game()
        locks = lambda: [r["data"]["locked"] for r in self.site.reports("pointer-lock") if r["page"] == page["page"]]
        main.key("f")
        self.wait_for(lambda: self.full_screen_changes(page) == [True], 5, message="element full screen")
        self.wait_size(page, self.x.screen_size, "element full screen")
        width, height = self.x.screen_size
        self.x.click(width // 2, height // 2)  # the game locks the pointer on a press
        self.wait_for(lambda: locks() == [True], 5, message="the pointer lock")
        heard = len(self.keys_heard(page))
        main.key("Escape")
        self.wait_for(lambda: self.full_screen_changes(page) == [True, False], 5, message="Escape to leave full screen")
        self.wait_for(lambda: locks() == [True, False], 5,
                      message=lambda: f"the same Escape to end the lock (reports {locks()})")
        self.wait_size(page, WEB_VIEW, "after Escape")
        time.sleep(0.5)
        # The game may hear that Escape (once), as it heard the second Escape that ended the lock before.
        self.assertIn([k["key"] for k in self.keys_heard(page)[heard:]], ([], ["Escape"]))
        self.assertEqual(self.full_screen_changes(page), [True, False])
        self.assertTrue(client.running())

    def test_f11_leaves_window_full_screen_even_from_a_game_that_takes_every_key(self) -> None:
        client, main, page = self.start_game()
        self.enter_window_full_screen(main, page)
        heard = len(self.keys_heard(page))
        for key in ("Escape", "F10", "a"):
            main.key(key)
        self.wait_for(lambda: len(self.keys_heard(page)) == heard + 3, 5, message="the game to hear its keys")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", main.net_wm_state(), "the game's keys stay the game's")
        main.key("F11")
        self.wait_size(page, WEB_VIEW, "F11 out of window full screen")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", main.net_wm_state())
        time.sleep(0.5)
        self.assertEqual([k["key"] for k in self.keys_heard(page)[heard:]], ["Escape", "F10", "a"],
                         "F11 in full screen is not the game's")
        # Out of full screen the game has F11 again.
        main.key("F11")
        self.wait_for(lambda: self.keys_heard(page)[-1]["key"] == "F11", 5, message="the game to hear F11")
        time.sleep(0.5)
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", main.net_wm_state())
        self.assertTrue(client.running())

    def test_a_key_the_game_leaves_alone_reaches_it_once(self) -> None:
        client, main, page = self.start_game()
        self.site.run_js("game.consumeKeys = false; return true", page)
        screen = self.x.screen_size
        # The window keeps F11 (a key the game left alone) for itself each time, in and out of full screen.
        for size, where in ((screen, "in full screen"), (WEB_VIEW, "out of full screen")):
            with self.subTest(where=where):
                main.key("F11")
                self.wait_size(page, size, where)
                before = len(self.keys_heard(page))
                main.key("b")
                time.sleep(1.5)
                heard = [k["key"] for k in self.keys_heard(page)[before:]]
                self.assertEqual(heard, ["b"], f"{where}: one press of b")
        self.assertTrue(client.running())

    def test_entering_full_screen_shows_how_to_leave_and_the_note_fades_without_taking_clicks(self) -> None:
        client, main, page = self.start_game()
        main.key("f")
        self.wait_for(lambda: self.full_screen_changes(page) == [True], 5, message="element full screen")
        self.wait_for(lambda: self.hint_pixels() > 1000, 3, message="the note on element full screen")
        self.snap("element-full-screen-note")
        main.key("Escape")
        self.wait_size(page, WEB_VIEW, "after element full screen")
        self.assertEqual(self.hint_pixels(), 0, "the note goes with full screen")

        self.enter_window_full_screen(main, page)
        self.wait_for(lambda: self.hint_pixels() > 1000, 3, message="the note on window full screen")
        self.snap("window-full-screen-note")
        width, _ = self.x.screen_size
        self.x.click(width // 2, 60)  # on the note: the game locks the pointer when its canvas is pressed
        self.wait_for(lambda: any(r["page"] == page["page"] for r in self.site.reports("pointer-lock")), 5,
                      message="the press to reach the game")
        self.wait_for(lambda: self.hint_pixels() == 0, 8, message="the note to fade")
        main.key("F11")
        self.wait_size(page, WEB_VIEW, "after window full screen")
        self.assertTrue(client.running())

    def test_element_full_screen_over_window_full_screen_shows_escape_and_f11_leaves(self) -> None:
        client, main, page = self.start_game()
        self.enter_window_full_screen(main, page)
        self.wait_for(lambda: self.hint_pixels() == 0, 8, message="the window's note to fade")
        main.key("f")
        self.wait_for(lambda: self.full_screen_changes(page) == [True], 5, message="element full screen")
        self.wait_for(lambda: self.hint_pixels() > 1000, 3, message="the Esc note over window full screen")
        self.snap("element-over-window-full-screen-note")
        heard = len(self.keys_heard(page))
        main.key("F11")
        self.wait_size(page, WEB_VIEW, "F11 out of both")
        self.wait_for(lambda: self.full_screen_changes(page) == [True, False], 5, message="element full screen ends")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", main.net_wm_state())
        self.assertNotIn("F11", [k["key"] for k in self.keys_heard(page)[heard:]], "F11 was the window's")
        self.assertTrue(client.running())


HANG = "setTimeout(() => { for (;;) {} }, 100); return true"


class HungPageTest(GameTestCase):
    """A game whose script never returns (for(;;){}) answers no key: the keys the window needs
    still work, each after the short time the page has to answer, and Reload replaces the stuck
    page with a working one."""

    def full_screen(self, main: Window) -> bool:
        return "_NET_WM_STATE_FULLSCREEN" in main.net_wm_state()

    def hang_in_element_full_screen(self) -> tuple[Client, Window, dict]:
        client, main, page = self.start_game()
        main.key("f")
        self.wait_for(lambda: self.full_screen_changes(page) == [True], 5, message="element full screen")
        self.wait_for(lambda: self.full_screen(main), 5, message="the window full screen")
        self.site.run_js(HANG, page)
        time.sleep(0.5)
        return client, main, page

    def assert_reloaded_and_playing(self, main: Window, after: int) -> dict:
        page = self.site.wait_page("/game", after=after, timeout=15)
        main.key("a")
        self.wait_for(lambda: [k["key"] for k in self.keys_heard(page)] == ["a"], 5,
                      message="the reloaded game to hear a key")
        return page

    def test_escape_f11_and_reload_work_against_a_hung_page_in_element_full_screen(self) -> None:
        client, main, page = self.hang_in_element_full_screen()
        main.key("Escape")
        self.wait_for(lambda: not self.full_screen(main), 3, message="Escape to leave full screen")
        main.key("F11")
        self.wait_for(lambda: self.full_screen(main), 3, message="F11 into window full screen")
        main.key("F11")
        self.wait_for(lambda: not self.full_screen(main), 3, message="F11 out of window full screen")
        mark = self.site.last_seq()
        main.key("F5")
        self.assert_reloaded_and_playing(main, mark)
        client.check_running()

    def test_control_q_quits_a_hung_page_in_element_full_screen(self) -> None:
        client, main, _ = self.hang_in_element_full_screen()
        main.key("ctrl+q")
        self.assertEqual(client.wait(8), 0, client.stderr())

    def test_the_menu_reload_and_control_q_work_against_a_hung_page(self) -> None:
        client, main, page = self.start_game()
        self.site.run_js(HANG, page)
        time.sleep(0.5)
        mark = self.site.last_seq()
        # F10 opens the menu bar; the View menu is the fourth, Reload its first item.
        main.key("F10")
        time.sleep(0.8)
        self.x.key("Right", "Right", "Right")
        time.sleep(0.3)
        self.x.key("Down", "Return")
        page = self.assert_reloaded_and_playing(main, mark)
        self.site.run_js(HANG, page)
        time.sleep(0.5)
        main.key("ctrl+q")
        self.assertEqual(client.wait(8), 0, client.stderr())

class SoundTest(E2ETestCase):
    """A game's sound starts with the page, without a click, and the sound settings name the client."""

    def play(self, sound: SoundServer, what: str) -> dict:
        self.site.control(arcade_redirect=f"/sound?play={what}")
        after = self.site.last_seq()
        client = self.launch_client(env=sound.env())
        self.x.wait_window(MAIN_TITLE, viewable=True, timeout=20, client=client)
        return self.site.wait_report("sound", lambda r: r["seq"] > after, timeout=15)["data"]

    def test_sound_plays_at_load_without_a_gesture(self) -> None:
        # Judged twice: by what the engine tells the page, and by the level the sound server plays.
        for what in ("tone", "aac"):
            with self.subTest(what=what), SoundServer() as sound:
                result = self.play(sound, what)
                self.assertEqual(result["contextState"], "running", result)
                if what == "tone":
                    self.assertEqual(result["resume"], "resolved", result)
                else:
                    # AAC needs the codecs the package depends on.
                    self.assertEqual(result["canPlayAac"], "probably", result)
                    self.assertEqual(result["play"], "resolved", result)
                    self.assertEqual(result["decode"], "resolved", result)
                level = sound.peak_dbfs(1.5)
                self.assertGreater(level, -20.0, f"{what}: the sink played {level:.0f} dBFS "
                                                 f"({SILENCE_DBFS:.0f} is silence)")
                streams = sound.sink_inputs()
                self.assertTrue(streams, "a stream plays")
                for stream in streams:
                    self.assertEqual(stream.get("application.name"), "Playnook Arcade", stream)
                    self.assertEqual(stream.get("application.icon_name"), "com.playnook.desktop", stream)


if __name__ == "__main__":
    unittest.main()
