"""End-to-end test harness for the Playnook desktop client on X11.

Pieces, each usable on its own:
  Xvfb            a private X server on a free display number (optionally with openbox)
  X / Window      find windows by exact name, read their state, close them as a user
                  would (WM_DELETE_WINDOW), type keys, click, take screenshots
  Image           a screenshot as RGB bytes, with colour counts and a PNG writer
  Site            the stand-in site (tests/site/server.py) on two loopback ports,
                  its journal (/log), knobs (/control) and scripts run in its pages
  Home, Client    the client binary ($PLAYNOOK_CLIENT) with a fresh HOME and XDG dirs
  processes()...  the process table, for zombie and left-over process checks
  E2ETestCase     unittest base class wiring all of the above with clean-up

Environment:
  PLAYNOOK_CLIENT        path of playnook-desktop (tests that launch it skip without it)
  PLAYNOOK_SITE_PORT     the site port compiled into the client; else taken from
  PLAYNOOK_SITE_URL      (http://127.0.0.1:PORT/arcade); else any free port
  PLAYNOOK_E2E_ARTIFACTS where logs and screenshots go (default: $TMPDIR/playnook-e2e)
  PLAYNOOK_E2E_TIMEOUT_SCALE   multiplies every wait (slow builds, sanitizers)
"""

from __future__ import annotations

import collections
import contextlib
import ctypes
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
import zlib
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable, Iterable, TypeVar

try:
    import Xlib
except ImportError:  # python3-xlib is pure Python: reachable from another 3.x interpreter too
    sys.path.append("/usr/lib/python3/dist-packages")
    import Xlib
import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.X

T = TypeVar("T")

HERE = Path(__file__).resolve().parent
SITE_SERVER = HERE.parent / "site" / "server.py"
SPLASH_TITLE = "Playnook"
MAIN_TITLE = "Playnook Arcade"
BACKGROUND = (0x0D, 0x00, 0x15)  # #0d0015, the windows' background colour


def timeout_scale() -> float:
    try:
        return max(float(os.environ.get("PLAYNOOK_E2E_TIMEOUT_SCALE", "1")), 0.1)
    except ValueError:
        return 1.0


def wait_for(predicate: Callable[[], T], timeout: float = 10.0, interval: float = 0.05,
             message: str | Callable[[], str] = "condition") -> T:
    """Polls until `predicate()` returns something truthy and returns it; raises
    AssertionError naming `message` on time-out. Exceptions from the predicate
    propagate, so a broken predicate is not mistaken for a slow one."""
    deadline = time.monotonic() + timeout * timeout_scale()
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = message() if callable(message) else message
            raise AssertionError(f"timed out after {timeout * timeout_scale():.1f}s waiting for {text}")
        time.sleep(interval)


def artifacts_root() -> Path:
    root = Path(os.environ.get("PLAYNOOK_E2E_ARTIFACTS")
                or Path(tempfile.gettempdir()) / "playnook-e2e")
    root.mkdir(parents=True, exist_ok=True)
    return root


def _read_line(stream: Any, timeout: float, what: str) -> str:
    """One line from a pipe, or AssertionError after `timeout` seconds."""
    fd = stream if isinstance(stream, int) else stream.fileno()
    deadline = time.monotonic() + timeout * timeout_scale()
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"{what}: no answer within {timeout * timeout_scale():.0f}s")
        chunk = os.read(fd, 1)
        if not chunk:
            raise AssertionError(f"{what}: ended before answering (got {data!r})")
        data += chunk
    return data.decode("utf-8", "replace").strip()


def _stop_process(proc: subprocess.Popen[Any], grace: float = 3.0, group: bool = False) -> int | None:
    """SIGTERM, then SIGKILL after `grace` seconds; `group` signals the process group it leads."""
    if proc.poll() is None:
        _signal(proc.pid, signal.SIGTERM, group)
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            _signal(proc.pid, signal.SIGKILL, group)
            proc.wait(5)
    if group:  # children that outlived their parent keep the group id
        _signal(proc.pid, signal.SIGKILL, True)
    return proc.returncode


def _signal(pid: int, sig: int, group: bool) -> None:
    with contextlib.suppress(ProcessLookupError, PermissionError):
        if group:
            os.killpg(pid, sig)
        else:
            os.kill(pid, sig)


# ---------------------------------------------------------------------------------------
# X server and window manager


class Xvfb:
    """A private Xvfb. `Xvfb(...).start()`; `.name` is ":N"; `.stop()` at the end."""

    def __init__(self, width: int = 1920, height: int = 1080, depth: int = 24) -> None:
        self.size = (width, height)
        self.depth = depth
        self.name = ""
        self.proc: subprocess.Popen[bytes] | None = None
        self.wm: subprocess.Popen[bytes] | None = None
        self._wm_home: tempfile.TemporaryDirectory[str] | None = None

    def start(self) -> "Xvfb":
        read_fd, write_fd = os.pipe()
        try:
            # -displayfd: the server picks a free display and writes its number once it accepts clients.
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                 f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(write_fd)
            write_fd = -1
            number = _read_line(read_fd, 15, "Xvfb")
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)
        if not number.isdigit():
            self.stop()
            raise AssertionError(f"Xvfb answered {number!r} instead of a display number")
        self.name = f":{number}"
        return self

    def env(self) -> dict[str, str]:
        return {"DISPLAY": self.name}

    def start_window_manager(self) -> None:
        """openbox, for tests that need one (activation, stacking, decorations)."""
        self._wm_home = tempfile.TemporaryDirectory(prefix="playnook-wm-")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self._wm_home.name,
               "DISPLAY": self.name, "NO_AT_BRIDGE": "1"}
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        x = X(self.name)
        try:
            wait_for(lambda: x.window_manager_running() or self.wm.poll() is not None, 15,
                     message="openbox to manage the screen")
            if self.wm.poll() is not None:
                raise AssertionError(f"openbox exited with status {self.wm.returncode}")
        finally:
            x.close()

    def stop_window_manager(self) -> None:
        if self.wm:
            _stop_process(self.wm)
            self.wm = None
        if self._wm_home:
            self._wm_home.cleanup()
            self._wm_home = None

    def stop(self) -> None:
        self.stop_window_manager()
        if self.proc:
            _stop_process(self.proc)
            self.proc = None


# ---------------------------------------------------------------------------------------
# Windows


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def center(self) -> tuple[int, int]:
        return (self.x + self.width // 2, self.y + self.height // 2)


class X:
    """A connection to the test display for looking at windows from the outside."""

    def __init__(self, display_name: str) -> None:
        self.display_name = display_name
        self.display = Xlib.display.Display(display_name)
        self.display.set_error_handler(lambda *_: None)  # windows may vanish under us
        self.screen = self.display.screen()
        self.root = self.display.screen().root

    def close(self) -> None:
        self.display.close()

    def atom(self, name: str) -> int:
        return self.display.intern_atom(name)

    def atom_name(self, atom: int) -> str:
        return self.display.get_atom_name(atom)

    @property
    def screen_size(self) -> tuple[int, int]:
        return (self.screen.width_in_pixels, self.screen.height_in_pixels)

    def window_manager_running(self) -> bool:
        prop = self.root.get_full_property(self.atom("_NET_SUPPORTING_WM_CHECK"), Xlib.X.AnyPropertyType)
        return bool(prop and prop.value)

    def window(self, wid: int) -> "Window":
        return Window(self, self.display.create_resource_object("window", wid))

    def all_windows(self) -> list["Window"]:
        found: list[Window] = []
        stack = [self.root]
        while stack:
            node = stack.pop()
            try:
                children = node.query_tree().children
            except Xlib.error.XError:
                continue
            for child in children:
                found.append(Window(self, child))
                stack.append(child)
        return found

    def find(self, name: str | None = None, pid: int | None = None,
             viewable: bool | None = None) -> list["Window"]:
        """Windows whose name is exactly `name` (and whose _NET_WM_PID is `pid`, and that are
        viewable or not, when given). GDK's client leader is left out: a hidden 10x10 window
        that only groups a program's windows, and that carries the application's name."""
        result = []
        for win in self.all_windows():
            try:
                if name is not None and win.name() != name:
                    continue
                if win.is_client_leader():
                    continue
                if pid is not None and win.pid() != pid:
                    continue
                if viewable is not None and win.viewable() != viewable:
                    continue
            except Xlib.error.XError:
                continue
            result.append(win)
        return result

    def wait_window(self, name: str, timeout: float = 10.0, pid: int | None = None,
                    viewable: bool | None = None, client: "Client | None" = None) -> "Window":
        """The single window named `name`; fails if none appears or several match, or at once
        when `client` has ended."""
        def one() -> Window | None:
            if client is not None:
                client.check_running()
            wins = self.find(name, pid, viewable)
            if len(wins) > 1:
                raise AssertionError(f"{len(wins)} windows named {name!r}: {wins}")
            return wins[0] if wins else None
        state = {None: "", True: " (viewable)", False: " (not viewable)"}[viewable]
        return wait_for(one, timeout, message=f"a window named {name!r}{state}")

    def wait_no_window(self, name: str, timeout: float = 10.0, viewable_only: bool = False) -> None:
        wait_for(lambda: not self.find(name, viewable=True if viewable_only else None), timeout,
                 message=f"no {'viewable ' if viewable_only else ''}window named {name!r}")

    def active_window(self) -> "Window | None":
        prop = self.root.get_full_property(self.atom("_NET_ACTIVE_WINDOW"), Xlib.X.AnyPropertyType)
        if prop and len(prop.value) and prop.value[0]:
            return self.window(int(prop.value[0]))
        return None

    def focus_window(self) -> "Window | None":
        focus = self.display.get_input_focus().focus
        return Window(self, focus) if hasattr(focus, "id") else None

    def screenshot(self, rect: Rect | None = None) -> "Image":
        """What the screen shows in `rect` (default: the whole screen)."""
        sw, sh = self.screen_size
        r = rect or Rect(0, 0, sw, sh)
        x0, y0 = max(r.x, 0), max(r.y, 0)
        x1, y1 = min(r.x + r.width, sw), min(r.y + r.height, sh)
        if x1 <= x0 or y1 <= y0:
            raise AssertionError(f"{r} is off screen")
        reply = self.root.get_image(x0, y0, x1 - x0, y1 - y0, Xlib.X.ZPixmap, 0xFFFFFFFF)
        return Image.from_zpixmap(x1 - x0, y1 - y0, reply.data, self.display, self.screen)

    def xdotool(self, *args: str) -> str:
        done = subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display_name},
                              capture_output=True, text=True, timeout=20 * timeout_scale())
        if done.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def click(self, x: int, y: int, button: int = 1) -> None:
        """A real (XTEST) click at screen position x, y."""
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", str(button))

    def key(self, *keys: str) -> None:
        """Real key presses to whatever has the focus, e.g. key("ctrl+a", "BackSpace")."""
        self.xdotool("key", "--delay", "40", *keys)

    def type_text(self, text: str) -> None:
        self.xdotool("type", "--delay", "40", text)


class Window:
    """One X window. Methods raise Xlib.error.XError if the window is gone."""

    def __init__(self, x: X, win: Any) -> None:
        self.x = x
        self.win = win
        self.id: int = win.id

    def __repr__(self) -> str:
        try:
            return f"<Window 0x{self.id:x} {self.name()!r}>"
        except Xlib.error.XError:
            return f"<Window 0x{self.id:x} (gone)>"

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self) -> int:
        return self.id

    # -- properties --------------------------------------------------------------------

    def prop(self, name: str) -> Any:
        """The property's value (bytes for 8-bit, a sequence of ints otherwise) or None."""
        prop = self.win.get_full_property(self.x.atom(name), Xlib.X.AnyPropertyType)
        return None if prop is None else prop.value

    def name(self) -> str | None:
        """_NET_WM_NAME (UTF-8), else WM_NAME."""
        for prop, encoding in (("_NET_WM_NAME", "utf-8"), ("WM_NAME", "latin-1")):
            value = self.prop(prop)
            if value is not None:
                return value.decode(encoding, "replace") if isinstance(value, bytes) else str(value)
        return None

    def is_client_leader(self) -> bool:
        """The window its own WM_CLIENT_LEADER names: the toolkit's group leader, never shown."""
        value = self.prop("WM_CLIENT_LEADER")
        return value is not None and len(value) == 1 and int(value[0]) == self.id

    def pid(self) -> int | None:
        value = self.prop("_NET_WM_PID")
        return int(value[0]) if value is not None and len(value) else None

    def exists(self) -> bool:
        try:
            self.win.get_attributes()
            return True
        except Xlib.error.XError:
            return False

    def map_state(self) -> str:
        state = self.win.get_attributes().map_state
        return {Xlib.X.IsUnmapped: "IsUnmapped", Xlib.X.IsUnviewable: "IsUnviewable",
                Xlib.X.IsViewable: "IsViewable"}[state]

    def viewable(self) -> bool:
        try:
            return self.map_state() == "IsViewable"
        except Xlib.error.XError:
            return False

    def geometry(self) -> Rect:
        """Inner (client area) size and its position on the screen."""
        geo = self.win.get_geometry()
        pos = self.x.root.translate_coords(self.win, 0, 0)
        return Rect(pos.x, pos.y, geo.width, geo.height)

    def frame(self) -> "Window":
        """The ancestor that is a child of the root: the WM frame, or the window itself."""
        node = self.win
        while True:
            parent = node.query_tree().parent
            if not hasattr(parent, "id") or parent.id == self.x.root.id:
                return Window(self.x, node)
            node = parent

    def normal_hints(self) -> dict[str, Any]:
        """WM_NORMAL_HINTS: {'min': (w, h) or None, 'max': ..., 'position': 'user'|'program'|None,
        'gravity': int or None}."""
        hints = self.win.get_wm_normal_hints()
        if hints is None:
            return {"min": None, "max": None, "position": None, "gravity": None}
        flags = hints.flags
        return {
            "min": (hints.min_width, hints.min_height) if flags & 16 else None,   # PMinSize
            "max": (hints.max_width, hints.max_height) if flags & 32 else None,   # PMaxSize
            "position": "user" if flags & 1 else "program" if flags & 4 else None,
            "gravity": hints.win_gravity if flags & 512 else None,                # PWinGravity
        }

    def motif_hints(self) -> dict[str, int] | None:
        value = self.prop("_MOTIF_WM_HINTS")
        if value is None or len(value) < 3:
            return None
        return {"flags": int(value[0]), "functions": int(value[1]), "decorations": int(value[2])}

    def decorated(self) -> bool:
        """False when the window asks for no decorations through _MOTIF_WM_HINTS."""
        hints = self.motif_hints()
        return not (hints and hints["flags"] & 2 and hints["decorations"] == 0)

    def net_wm_state(self) -> set[str]:
        value = self.prop("_NET_WM_STATE")
        return {self.x.atom_name(int(a)) for a in value} if value is not None else set()

    def window_type(self) -> list[str]:
        value = self.prop("_NET_WM_WINDOW_TYPE")
        return [self.x.atom_name(int(a)) for a in value] if value is not None else []

    def protocols(self) -> list[str]:
        return [self.x.atom_name(int(a)) for a in (self.prop("WM_PROTOCOLS") or [])]

    # -- acting on it ------------------------------------------------------------------

    def close(self) -> None:
        """Asks the window to close, as a window manager's close button does."""
        if "WM_DELETE_WINDOW" not in self.protocols():
            raise AssertionError(f"{self!r} does not take WM_DELETE_WINDOW")
        event = Xlib.protocol.event.ClientMessage(
            window=self.win, client_type=self.x.atom("WM_PROTOCOLS"),
            data=(32, [self.x.atom("WM_DELETE_WINDOW"), Xlib.X.CurrentTime, 0, 0, 0]))
        self.win.send_event(event, event_mask=Xlib.X.NoEventMask)
        self.x.display.sync()

    def activate(self) -> None:
        """Gives it the keyboard focus: through the window manager when there is one."""
        if self.x.window_manager_running():
            self.x.xdotool("windowactivate", "--sync", str(self.id))
        else:
            self.win.set_input_focus(Xlib.X.RevertToParent, Xlib.X.CurrentTime)
            self.x.display.sync()

    def key(self, *keys: str) -> None:
        """Focuses the window, then real key presses."""
        self.activate()
        self.x.key(*keys)

    def click(self, x: int, y: int, button: int = 1) -> None:
        """A click at x, y inside the client area (window pixels)."""
        geo = self.geometry()
        self.x.click(geo.x + x, geo.y + y, button)

    def click_element(self, rect: dict[str, int], dpr: float = 1.0, button: int = 1, top: int = 0) -> None:
        """A click at the centre of a page element, from a layout rect that site.js reported;
        `top`: where the web view starts in the window (below a menu bar)."""
        self.click(int((rect["x"] + rect["w"] / 2) * dpr),
                   top + int((rect["y"] + rect["h"] / 2) * dpr), button)

    def screenshot(self) -> "Image":
        """What the screen shows over this window's client area."""
        return self.x.screenshot(self.geometry())

    def wait_image(self, predicate: Callable[["Image"], Any], timeout: float = 5.0,
                   message: str = "the window to look as expected") -> "Image":
        """The first screenshot for which `predicate` holds (a mapped window paints a moment later)."""
        def shot() -> Image | None:
            image = self.screenshot()
            return image if predicate(image) else None
        return wait_for(shot, timeout, interval=0.1, message=message)


# ---------------------------------------------------------------------------------------
# Screenshots


class Image:
    """RGB pixels, row by row, 3 bytes each."""

    def __init__(self, width: int, height: int, rgb: bytes) -> None:
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    @classmethod
    def from_zpixmap(cls, width: int, height: int, data: bytes, display: Any, screen: Any) -> "Image":
        depth = screen.root_depth
        bpp = next(f.bits_per_pixel for f in display.display.info.pixmap_formats if f.depth == depth)
        visual = next(v for d in screen.allowed_depths for v in d.visuals if v.visual_id == screen.root_visual)
        if bpp != 32 or (visual.red_mask, visual.green_mask, visual.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            raise AssertionError(f"unsupported screen format: {bpp} bpp, masks "
                                 f"{visual.red_mask:x}/{visual.green_mask:x}/{visual.blue_mask:x}")
        data = bytes(data)
        if display.display.info.image_byte_order != Xlib.X.LSBFirst:
            data = b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))
        # Each pixel is B, G, R, X in memory.
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        return cls(width, height, rgb)

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        i = (y * self.width + x) * 3
        return (self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])

    def pixels(self) -> Iterable[tuple[int, int, int]]:
        return zip(self.rgb[0::3], self.rgb[1::3], self.rgb[2::3])

    def histogram(self) -> collections.Counter[tuple[int, int, int]]:
        return collections.Counter(self.pixels())

    def count(self, where: Callable[[int, int, int], bool]) -> int:
        return sum(1 for r, g, b in self.pixels() if where(r, g, b))

    def count_near(self, colour: tuple[int, int, int], tolerance: int = 0) -> int:
        cr, cg, cb = colour
        return self.count(lambda r, g, b: abs(r - cr) <= tolerance and abs(g - cg) <= tolerance
                          and abs(b - cb) <= tolerance)

    def fraction_near(self, colour: tuple[int, int, int], tolerance: int = 0) -> float:
        return self.count_near(colour, tolerance) / max(self.width * self.height, 1)

    def white_pixels(self, threshold: int = 240) -> int:
        return self.count(lambda r, g, b: r >= threshold and g >= threshold and b >= threshold)

    def dominant(self) -> tuple[int, int, int]:
        return self.histogram().most_common(1)[0][0]

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Image(width, height, b"".join(rows))

    def save_png(self, path: str | os.PathLike[str]) -> Path:
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(tag: bytes, body: bytes) -> bytes:
            return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
        Path(path).write_bytes(png)
        return Path(path)


def import_screenshot(display_name: str, path: str | os.PathLike[str], window: str = "root") -> Path:
    """ImageMagick's `import` of the root or of a window id, for a second opinion."""
    subprocess.run(["import", "-window", window, str(path)], check=True, timeout=30,
                   env={**os.environ, "DISPLAY": display_name}, capture_output=True)
    return Path(path)


# ---------------------------------------------------------------------------------------
# The stand-in site


class JsError(AssertionError):
    """A script run in a page threw."""


def site_port_from_env() -> int:
    """The site port the client was built for, or 0 (any free port)."""
    if os.environ.get("PLAYNOOK_SITE_PORT"):
        return int(os.environ["PLAYNOOK_SITE_PORT"])
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/arcade", os.environ.get("PLAYNOOK_SITE_URL", ""))
    return int(match.group(1)) if match else 0


class Site:
    """tests/site/server.py in a child process, and a client for its bookkeeping endpoints.

    Journal entries come back as dicts. Requests: {"type": "request", "method", "path",
    "cookie", "origin", "referer", "port", "role", "seq", "t"}. Reports are flattened to
    what the page posted plus "seq", "port" and "origin_header": site.js reports look
    like {"kind", "page", "href", "top", "t", "data"}.
    """

    def __init__(self, port: int | None = None, second_port: int = 0, log_path: Path | None = None) -> None:
        self.requested = (site_port_from_env() if port is None else port, second_port)
        self.port = 0
        self.second_port = 0
        self.log_path = log_path
        self.proc: subprocess.Popen[bytes] | None = None
        self._entries: list[dict[str, Any]] = []
        self._opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # never a proxy

    def start(self) -> "Site":
        cmd = [sys.executable, str(SITE_SERVER), "--port", str(self.requested[0]),
               "--second-port", str(self.requested[1])]
        if self.log_path:
            cmd += ["--log", str(self.log_path)]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     start_new_session=True)
        assert self.proc.stdout is not None
        try:
            line = _read_line(self.proc.stdout, 15, "stand-in site")
        except AssertionError:
            self.stop()
            raise
        words = line.split()
        if len(words) != 3 or words[0] != "READY":
            self.stop()
            raise AssertionError(f"stand-in site said {line!r}")
        self.port, self.second_port = int(words[1]), int(words[2])
        return self

    def stop(self) -> int | None:
        if not self.proc:
            return None
        status = _stop_process(self.proc, grace=5)
        if self.proc.stdout:
            self.proc.stdout.close()
        self.proc = None
        return status

    @property
    def origin(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    @property
    def second_origin(self) -> str:
        return f"http://127.0.0.1:{self.second_port}"

    def url(self, path: str = "/arcade") -> str:
        return self.origin + path

    def second_url(self, path: str = "/") -> str:
        return self.second_origin + path

    def _call(self, path: str, body: Any = None) -> bytes:
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url(path), data=data,
                                         headers={"Content-Type": "application/json"})
        try:
            with self._opener.open(request, timeout=10) as response:
                return response.read()
        except urllib.error.HTTPError as error:
            raise AssertionError(f"site {path}: {error.code} {error.read().decode(errors='replace')}") from None

    def control(self, **knobs: Any) -> dict[str, Any]:
        """Sets knobs of the site (see DEFAULT_KNOBS in server.py); returns all of them."""
        return json.loads(self._call("/control", knobs))

    def reset(self) -> None:
        """Default knobs, empty journal, no pending page scripts."""
        self._call("/control", {"reset": True})
        self._entries = []

    def log(self) -> list[dict[str, Any]]:
        """The whole journal since the last reset."""
        since = self._entries[-1]["seq"] if self._entries else 0
        for line in self._call(f"/log?since={since}").decode().splitlines():
            entry = json.loads(line)
            if entry["type"] == "reset":
                self._entries = []
            elif entry["type"] == "report":
                data = entry["data"] if isinstance(entry["data"], dict) else {"raw": entry["data"]}
                self._entries.append({**data, "type": "report", "seq": entry["seq"],
                                      "port": entry["port"], "origin_header": entry["origin"]})
            else:
                self._entries.append(entry)
        return list(self._entries)

    def requests(self, path: str | None = None, prefix: str | None = None) -> list[dict[str, Any]]:
        """Requests the site saw; `path` matches the path without its query, `prefix` the start."""
        out = []
        for e in self.log():
            if e["type"] != "request":
                continue
            bare = urllib.parse.urlsplit(e["path"]).path
            if path is not None and bare != path:
                continue
            if prefix is not None and not e["path"].startswith(prefix):
                continue
            out.append(e)
        return out

    def reports(self, kind: str | None = None,
                where: Callable[[dict[str, Any]], Any] | None = None) -> list[dict[str, Any]]:
        return [e for e in self.log() if e["type"] == "report"
                and (kind is None or e.get("kind") == kind) and (where is None or where(e))]

    def wait_report(self, kind: str | None = None, where: Callable[[dict[str, Any]], Any] | None = None,
                    timeout: float = 10.0) -> dict[str, Any]:
        """The first report of `kind` for which `where(report)` holds."""
        found = wait_for(lambda: self.reports(kind, where), timeout, interval=0.1,
                         message=lambda: f"a {kind or 'any'} report; got kinds "
                                         f"{[e.get('kind') for e in self.reports()]}")
        return found[0]

    def wait_request(self, path: str, timeout: float = 10.0) -> dict[str, Any]:
        return wait_for(lambda: self.requests(path), timeout, interval=0.1,
                        message=f"a request for {path}")[0]

    def wait_page(self, path: str | None = None, timeout: float = 15.0, event: str = "page-load",
                  after: int = 0) -> dict[str, Any]:
        """The latest top-level page (of `path`) that reported `event`, after journal seq `after`."""
        def pages() -> list[dict[str, Any]]:
            return [e for e in self.reports(event) if e.get("top") and e["seq"] > after
                    and (path is None or urllib.parse.urlsplit(e["href"]).path == path)]
        return wait_for(pages, timeout, interval=0.1,
                        message=f"a top-level {event} report{' of ' + path if path else ''}")[-1]

    def last_seq(self) -> int:
        entries = self.log()
        return entries[-1]["seq"] if entries else 0

    def layout(self, page: str | dict[str, Any] | None = None) -> dict[str, dict[str, int]]:
        """Current viewport rectangles of the page's elements with an id. (The layout in a
        page-load report is from load time, when the main window may still be hidden.)"""
        return self.run_js("return playnook.layout()", page)

    def snapshot(self, page: str | dict[str, Any] | None = None) -> dict[str, Any]:
        """playnook.snapshot() of the page now: bridge marks, overlay, hand-off flag, fields..."""
        return self.run_js("return playnook.snapshot()", page)

    def run_js(self, code: str, page: str | dict[str, Any] | None = None, timeout: float = 10.0) -> Any:
        """Runs `code` as the body of an async function in a loaded top-level page and returns
        what it returns (JSON). `page`: a page id or report; default the latest loaded page."""
        if page is None:
            page = self.wait_page(timeout=timeout)
        page_id = page["page"] if isinstance(page, dict) else page
        command = json.loads(self._call("/command", {"code": code, "page": page_id}))["id"]
        try:
            result = self.wait_report("eval-result", lambda e: e["data"]["id"] == command, timeout)["data"]
        except AssertionError:
            raise AssertionError(f"page {page_id} did not run the script within {timeout}s (did it "
                                 f"navigate away, or never finish loading?)\n--- script ---\n{code}") from None
        if not result["ok"]:
            raise JsError(f"page script failed: {result['error']}\n--- script ---\n{code}")
        return result["value"]


# ---------------------------------------------------------------------------------------
# The client


class Home:
    """A fresh HOME with its XDG folders; reuse one for two runs to test what persists."""

    def __init__(self, root: Path | None = None) -> None:
        self._temp = None if root else tempfile.TemporaryDirectory(prefix="playnook-home-")
        self.path = Path(root) if root else Path(self._temp.name)  # type: ignore[union-attr]
        self.runtime = self.path / "runtime"
        for sub in (".config", ".local/share", ".local/state", ".cache"):
            (self.path / sub).mkdir(parents=True, exist_ok=True)
        self.runtime.mkdir(mode=0o700, exist_ok=True)

    def env(self) -> dict[str, str]:
        return {
            "HOME": str(self.path),
            "XDG_CONFIG_HOME": str(self.path / ".config"),
            "XDG_DATA_HOME": str(self.path / ".local/share"),
            "XDG_STATE_HOME": str(self.path / ".local/state"),
            "XDG_CACHE_HOME": str(self.path / ".cache"),
            "XDG_RUNTIME_DIR": str(self.runtime),
        }

    def cleanup(self) -> None:
        if self._temp:
            self._temp.cleanup()


# Passed through from the test's environment; everything else is left out (no proxies,
# no session bus, no desktop settings of the machine running the tests).
PASS_ENV = ("PATH", "LANG", "LC_ALL", "TZ", "TMPDIR")
PASS_ENV_PREFIXES = ("ASAN_", "UBSAN_", "LSAN_", "TSAN_")


def client_binary() -> Path:
    """$PLAYNOOK_CLIENT; skips the test when unset, fails when it is not an executable."""
    value = os.environ.get("PLAYNOOK_CLIENT")
    if not value:
        raise unittest.SkipTest("PLAYNOOK_CLIENT is not set")
    path = Path(value)
    if not (path.is_file() and os.access(path, os.X_OK)):
        raise AssertionError(f"PLAYNOOK_CLIENT={value} is not an executable file")
    if not site_port_from_env():
        raise AssertionError("the client loads the site address compiled into it: set PLAYNOOK_SITE_URL "
                             "(http://127.0.0.1:PORT/arcade) or PLAYNOOK_SITE_PORT to match it")
    return path


class Client:
    """One run of the client, in its own session (so its helpers can be cleaned up).

    close_std: which of 0, 1, 2 the client starts with closed (default: stdin is
    /dev/null, stdout and stderr go to files in `artifacts`).
    args: extra command-line arguments after the program name.
    stderr: "file" (default, `stderr()` reads it) or "pipe" (the test holds the read end:
    `read_stderr_line()`; after `close_stderr_reader()` the client's writes get EPIPE).
    """

    def __init__(self, display: str, artifacts: Path, home: Home | None = None,
                 binary: Path | None = None, env: dict[str, str | None] | None = None,
                 close_std: Iterable[int] = (), args: Iterable[str] = (),
                 stderr: str = "file") -> None:
        if stderr not in ("file", "pipe"):
            raise ValueError(f"stderr={stderr!r}")
        self.binary = binary or client_binary()
        self.args = [str(a) for a in args]
        self.stderr_mode = stderr
        self.stderr_reader: int | None = None
        self.display = display
        self.artifacts = artifacts
        self.own_home = home is None
        self.home = home or Home()
        self.extra_env: dict[str, str | None] = env or {}
        self.close_std = tuple(sorted(set(close_std)))
        self.proc: subprocess.Popen[bytes] | None = None
        self.stdout_path = artifacts / "client.stdout"
        self.stderr_path = artifacts / "client.stderr"
        self.opener_log = artifacts / "opener.jsonl"

    def environment(self) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items()
               if k in PASS_ENV or k.startswith(PASS_ENV_PREFIXES)}
        env.setdefault("PATH", "/usr/local/bin:/usr/bin:/bin")
        env.update(self.home.env())
        env.update({"DISPLAY": self.display, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                    "PLAYNOOK_OPENER_LOG": str(self.opener_log)})
        env.update(self.extra_env)
        # A value of None in `env` removes the variable (a session without an X server).
        return {key: value for key, value in env.items() if value is not None}

    def start(self) -> "Client":
        self.artifacts.mkdir(parents=True, exist_ok=True)
        to_close = self.close_std

        def close_in_child() -> None:
            for fd in to_close:
                os.close(fd)

        with contextlib.ExitStack() as stack:
            out = stack.enter_context(open(self.stdout_path, "wb"))
            if self.stderr_mode != "file":
                self.stderr_reader, writer = os.pipe()
                stack.callback(os.close, writer)  # the client keeps its own copy
                err: Any = writer
            else:
                err = stack.enter_context(open(self.stderr_path, "wb"))
            self.proc = subprocess.Popen(
                [str(self.binary), *self.args], env=self.environment(), cwd=str(self.home.path),
                stdin=subprocess.DEVNULL, stdout=out, stderr=err, start_new_session=True,
                preexec_fn=close_in_child if to_close else None)
        self.started = time.monotonic()
        return self

    def read_stderr_line(self, timeout: float = 10.0) -> str:
        """The next line the client writes to its stderr pipe (stderr="pipe")."""
        assert self.stderr_reader is not None, "stderr is not a pipe"
        return _read_line(self.stderr_reader, timeout, "client stderr")

    def close_stderr_reader(self) -> None:
        """Closes the test's read end: from now on the client writes into a pipe without reader."""
        if self.stderr_reader is not None:
            os.close(self.stderr_reader)
            self.stderr_reader = None

    @property
    def pid(self) -> int:
        assert self.proc is not None, "client not started"
        return self.proc.pid

    def check_running(self) -> None:
        """AssertionError with the exit status and the end of stderr if the client has ended."""
        if self.proc is not None and self.proc.poll() is not None:
            tail = "\n".join(self.stderr().splitlines()[-20:])
            raise AssertionError(f"the client ended with status {self.proc.returncode}; stderr:\n{tail}")

    def running(self) -> bool:
        return self.proc is not None and self.proc.poll() is None

    def wait(self, timeout: float = 10.0) -> int | None:
        """Exit status (negative: killed by that signal), or None if still running."""
        assert self.proc is not None, "client not started"
        try:
            return self.proc.wait(timeout * timeout_scale())
        except subprocess.TimeoutExpired:
            return None

    def terminate(self) -> None:
        _signal(self.pid, signal.SIGTERM, False)

    def kill(self) -> None:
        _signal(self.pid, signal.SIGKILL, False)

    def stdout(self) -> str:
        return self.stdout_path.read_text(errors="replace") if self.stdout_path.exists() else ""

    def stderr(self) -> str:
        return self.stderr_path.read_text(errors="replace") if self.stderr_path.exists() else ""

    def opener_calls(self) -> list[dict[str, Any]]:
        """Calls recorded by tests/e2e/fake_opener.py, when the client was built to use it."""
        if not self.opener_log.exists():
            return []
        # An opener may be writing its line right now: only whole lines are records.
        text = self.opener_log.read_text()
        whole = text[:text.rfind("\n") + 1]
        return [json.loads(line) for line in whole.splitlines() if line.strip()]

    def descendants(self) -> list["Proc"]:
        return descendants_of(self.pid)

    def session_processes(self) -> list["Proc"]:
        """Everything still in the client's session, the client included, even re-parented."""
        return [p for p in processes() if p.sid == self.pid]

    def stop(self) -> None:
        """Ends the client and everything left in its session; removes a HOME it made."""
        if self.proc:
            _stop_process(self.proc, grace=3, group=True)
            for proc in self.session_processes():
                _signal(proc.pid, signal.SIGKILL, False)
        self.close_stderr_reader()
        if self.own_home:
            self.home.cleanup()


# ---------------------------------------------------------------------------------------
# Processes


@dataclass(frozen=True)
class Proc:
    pid: int
    ppid: int
    pgid: int
    sid: int
    state: str   # R, S, D, Z, ...
    name: str    # the kernel's short name (comm)
    cmdline: str


def processes() -> list[Proc]:
    out = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
            cmdline = Path(f"/proc/{entry}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        out.append(Proc(int(entry), int(fields[1]), int(fields[2]), int(fields[3]), fields[0], name,
                        cmdline.strip()))
    return out


def children_of(pid: int) -> list[Proc]:
    return [p for p in processes() if p.ppid == pid]


def descendants_of(pid: int) -> list[Proc]:
    table = processes()
    found: list[Proc] = []
    frontier = {pid}
    while frontier:
        level = [p for p in table if p.ppid in frontier]
        found += level
        frontier = {p.pid for p in level}
    return found


def zombies_of(pid: int) -> list[Proc]:
    """Children of `pid` that ended and were never waited for."""
    return [p for p in children_of(pid) if p.state == "Z"]


def become_subreaper() -> None:
    """Orphans of processes started from here are re-parented to this process instead of
    init, so a test can see (and must reap, see reap_orphans) what the client left behind."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(36, 1, 0, 0, 0) != 0:  # PR_SET_CHILD_SUBREAPER
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap_orphans(keep: Iterable[int] = ()) -> list[int]:
    """Waits for ended children of this process other than `keep` (the Popen-managed ones)."""
    reaped = []
    kept = set(keep)
    for proc in zombies_of(os.getpid()):
        if proc.pid in kept:
            continue
        with contextlib.suppress(ChildProcessError):
            os.waitpid(proc.pid, os.WNOHANG)
            reaped.append(proc.pid)
    return reaped


# ---------------------------------------------------------------------------------------
# unittest glue


class E2ETestCase(unittest.TestCase):
    """One Xvfb (and stand-in site) per test class; per test: a reset site, an artifacts
    folder, and clients that are stopped at the end.

    Class attributes: WINDOW_MANAGER (start openbox), SITE (start the stand-in site),
    SCREEN (width, height).
    """

    WINDOW_MANAGER = False
    SITE = True
    SCREEN = (1920, 1080)

    xvfb: Xvfb
    x: X
    site: Site

    @classmethod
    def setUpClass(cls) -> None:
        cls.xvfb = Xvfb(*cls.SCREEN).start()
        cls.addClassCleanup(cls.xvfb.stop)
        if cls.WINDOW_MANAGER:
            cls.xvfb.start_window_manager()
        cls.x = X(cls.xvfb.name)
        cls.addClassCleanup(cls.x.close)
        if cls.SITE:
            folder = artifacts_root() / cls.__name__
            folder.mkdir(parents=True, exist_ok=True)
            (folder / "site.jsonl").unlink(missing_ok=True)
            cls.site = Site(log_path=folder / "site.jsonl").start()
            cls.addClassCleanup(cls.site.stop)

    def setUp(self) -> None:
        self.artifacts = artifacts_root() / self.id().replace("/", "_")
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        if self.SITE:
            self.site.reset()

    def launch_client(self, home: Home | None = None, env: dict[str, str | None] | None = None,
                      close_std: Iterable[int] = (), name: str = "client",
                      args: Iterable[str] = (), stderr: str = "file") -> Client:
        """Starts the client; it is stopped (with its helpers) when the test ends."""
        client = Client(self.xvfb.name, self.artifacts / name, home=home, env=env,
                        close_std=close_std, args=args, stderr=stderr).start()
        self.addCleanup(client.stop)
        return client

    def click_element(self, window: Window, element_id: str, page: str | dict[str, Any] | None = None,
                      button: int = 1) -> None:
        """A real click on the centre of a page element, located in the page as it is now."""
        rects = self.site.layout(page)
        if element_id not in rects:
            raise AssertionError(f"no element #{element_id} in the page; ids: {sorted(rects)}")
        viewport = self.site.snapshot(page)["viewport"]
        dpr = float(viewport["dpr"])
        # The web view fills the window below its menu bar, if it has one.
        top = max(window.geometry().height - round(viewport["h"] * dpr), 0)
        window.click_element(rects[element_id], dpr, button, top)

    def new_home(self) -> Home:
        home = Home()
        self.addCleanup(home.cleanup)
        return home

    def snap(self, label: str, window: Window | None = None) -> Path:
        """Saves a screenshot (of `window`, else of the screen) into the test's artifacts."""
        image = window.screenshot() if window else self.x.screenshot()
        return image.save_png(self.artifacts / f"{label}.png")

    def wait_for(self, predicate: Callable[[], T], timeout: float = 10.0,
                 message: str | Callable[[], str] = "condition") -> T:
        return wait_for(predicate, timeout, message=message)
