#!/usr/bin/python3
"""Bench driver: measures the desktop client against a bare web view window and Chromium's
app mode on the same local page, alternating the three pair by pair. Started by bench/run.sh,
which builds the programs first; see bench/README.md for what each figure means and how it is
taken.

Needs: Xvfb, python3-xlib (with the DAMAGE extension), the client built for the bench page
server's address, bench/bare_window.cpp and bench/asset_bench.cpp built, and optionally
`chromium`. Runs everything on a private Xvfb display.
"""

from __future__ import annotations

import argparse
import collections
import ctypes
import json
import os
import resource
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import uuid
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Callable

sys.path.insert(0, str(Path(__file__).resolve().parent))
import page_server  # noqa: E402

try:
    import Xlib
except ImportError:  # python3-xlib is pure Python: reachable from another 3.x interpreter too
    sys.path.append("/usr/lib/python3/dist-packages")
    import Xlib
import Xlib.display  # noqa: E402
import Xlib.error  # noqa: E402
import Xlib.X  # noqa: E402
from Xlib.ext import damage  # noqa: E402

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
MARKER = "PLAYNOOK_BENCH_RUN"
SPLASH_TITLE = "Playnook"
MAIN_TITLE = "Playnook Arcade"
SETTLE_S = 3.0  # the samples are taken this long after the reveal (or `load`, without a reveal)
MAP_ONLY_SETTLE_S = 0.5  # a window that loads nothing is watched this long for its paint


def log(text: str) -> None:
    print(text, file=sys.stderr, flush=True)


# ---- process tree ------------------------------------------------------------------------


def _stat(pid: int) -> list[str] | None:
    try:
        raw = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # Fields after the command name, which may itself hold spaces and parentheses.
    return [raw[raw.index("(") + 1:raw.rindex(")")]] + raw[raw.rindex(")") + 2:].split()


def _has_marker(pid: int, marker: bytes) -> bool:
    try:
        return marker in Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return False


def run_processes(sid: int, marker: bytes) -> list[int]:
    """Every live process of one run: those in the session it was started in, and those that
    left it (daemons, re-parented helpers) but carry the run's environment marker."""
    found = []
    me = os.getpid()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == me:
            continue
        pid = int(name)
        stat = _stat(pid)
        if stat is None or stat[1] == "Z":
            continue
        if int(stat[4]) == sid or _has_marker(pid, marker):
            found.append(pid)
    return found


@dataclass
class ProcessSample:
    pid: int
    name: str
    pss_kib: int
    cpu_s: float  # own utime+stime, plus that of the children it has reaped
    reaped_cpu_s: float  # the part of cpu_s that its reaped children used


def sample_process(pid: int) -> ProcessSample | None:
    stat = _stat(pid)
    if stat is None:
        return None
    own = int(stat[12]) + int(stat[13])  # utime stime
    reaped = int(stat[14]) + int(stat[15])  # cutime cstime
    pss = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
                break
    except OSError:
        return None
    return ProcessSample(pid, stat[0], pss, (own + reaped) / CLOCK_TICK, reaped / CLOCK_TICK)


DRIVER_NICENESS = -10


def raise_own_priority() -> None:
    """The watcher must see windows and pixels when they happen even on a busy machine; the
    programs measured run at the ordinary priority (restore_niceness)."""
    global DRIVER_NICENESS
    try:
        os.nice(DRIVER_NICENESS)
    except OSError:
        DRIVER_NICENESS = 0


def restore_niceness() -> None:
    if DRIVER_NICENESS:
        os.nice(-DRIVER_NICENESS)


def become_subreaper() -> None:
    """Orphans of a run (helpers whose parent exited) re-parent to us, so their CPU time is
    counted when we reap them instead of vanishing into init's."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER


def reap_orphans() -> None:
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def children_cpu_s() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


# ---- X display ---------------------------------------------------------------------------


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Pixels:
    """Window contents read back through libX11 (python-xlib takes about a second to read a
    4 MB image on a busy machine; libX11 a few milliseconds)."""

    def __init__(self, display_name: str) -> None:
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A failed read (the window went away) must not end the process.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
        self.x11.XSetErrorHandler(ctypes.cast(self._ignore, ctypes.c_void_p))
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")

    def read(self, window: int, width: int, height: int, rows: int = 24) -> bytes | None:
        """`rows` rows spread evenly over the window, as 32-bit BGRX pixels; nothing if the window
        cannot be read. A whole window takes a busy Xvfb hundreds of milliseconds to send; a few
        rows, a few."""
        out = []
        for i in range(rows):
            y = min(height - 1, int((i + 0.5) * height / rows))
            image = self.x11.XGetImage(self.display, window, 0, y, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
            if not image:
                return None
            try:
                if image.contents.bits_per_pixel != 32:
                    return None
                out.append(ctypes.string_at(image.contents.data, 4 * width))
            finally:
                self.x11.XDestroyImage(image)
        return b"".join(out)


class Xvfb:
    def __init__(self, width: int = 1920, height: int = 1080) -> None:
        self.size = (width, height)
        self.proc: subprocess.Popen[bytes] | None = None
        self.name = ""

    def start(self) -> "Xvfb":
        # -displayfd: the server takes a free display itself and writes its number once it accepts
        # clients, so runs side by side (each suite in a network of its own) never share one.
        read_fd, write_fd = os.pipe()
        try:
            self.proc = subprocess.Popen(
                # -br: a flat black root, so a window mapped before it draws reads back as flat.
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-br"], pass_fds=(write_fd,),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_fd)
            write_fd = -1
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                if not select.select([read_fd], [], [], max(deadline - time.monotonic(), 0))[0]:
                    break
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)
        if not number.strip().isdigit():
            self.stop()
            raise RuntimeError(f"could not start Xvfb (it answered {number!r})")
        self.name = f":{number.decode().strip()}"
        return self

    def stop(self) -> None:
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


@dataclass
class Tracked:
    window: Any
    title: str
    mapped: float  # seconds after exec
    width: int
    height: int
    t0: float = 0.0  # the run's exec time (monotonic)
    damage_id: int | None = None
    painted: float | None = None
    last_check: float = 0.0
    backgrounds: set[int] = field(default_factory=lambda: set(Screen.BACKGROUNDS))


class Screen:
    """Watches top-level windows appear (MapNotify on the root window) and finds each one's
    first paint: on every DAMAGE report for it (and every 100 ms as a safety net) 24 rows spread
    over it are read back, and the first frame in which at least 0.1% of those pixels are of
    no background colour counts as painted (time stamped when the pixels were asked for)."""

    def __init__(self, display_name: str) -> None:
        self.d = Xlib.display.Display(display_name)
        # Errors of requests without a reply (a damage object whose window is gone) are expected.
        self.d.set_error_handler(lambda *_: None)
        if not self.d.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=Xlib.X.SubstructureNotifyMask)
        self.a_pid = self.d.intern_atom("_NET_WM_PID")
        self.a_name = self.d.intern_atom("_NET_WM_NAME")
        self.a_utf8 = self.d.intern_atom("UTF8_STRING")
        self.d.sync()
        self.damage_event = self.d.extension_event.DamageNotify if hasattr(self.d, "extension_event") else None
        self.windows: list[Tracked] = []
        self.pixels = Pixels(display_name)

    def reset(self) -> None:
        for tracked in self.windows:
            self._drop_damage(tracked)
        self.windows = []
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()

    def _title(self, window: Any) -> str:
        try:
            prop = window.get_full_property(self.a_name, self.a_utf8)
            if prop and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
            name = window.get_wm_name()
            return name.decode("latin-1") if isinstance(name, bytes) else (name or "")
        except Xlib.error.XError:
            return ""

    def _pid(self, window: Any) -> int | None:
        try:
            prop = window.get_full_property(self.a_pid, Xlib.X.AnyPropertyType)
        except Xlib.error.XError:
            return None
        return int(prop.value[0]) if prop and len(prop.value) else None

    def _drop_damage(self, tracked: Tracked) -> None:
        if tracked.damage_id is not None:
            try:
                self.d.damage_destroy(tracked.damage_id)
            except Xlib.error.XError:
                pass
            tracked.damage_id = None

    # Colours (0xRRGGBB) of a window that has not drawn its content yet: the black root showing
    # through (Xvfb -br), white, GTK's Adwaita background and the client's own window colour.
    # Each window also learns the colour of every flat frame it shows.
    BACKGROUNDS = (0x000000, 0xFFFFFF, 0xF6F5F4, 0x0D0015)

    def _check(self, tracked: Tracked) -> None:
        at = time.monotonic() - tracked.t0
        tracked.last_check = at
        data = self.pixels.read(tracked.window.id, tracked.width, tracked.height)
        if data is None:
            return
        colours = collections.Counter(memoryview(data).cast("I"))
        sampled = sum(colours.values())
        enough = max(20, sampled // 1000)
        dominant, count = colours.most_common(1)[0]
        if sampled - count < enough:
            tracked.backgrounds.add(dominant & 0xFFFFFF)  # a flat frame: its colour is a background
            return
        content = sum(n for colour, n in colours.items() if colour & 0xFFFFFF not in tracked.backgrounds)
        if content >= enough:
            tracked.painted = at
            self._drop_damage(tracked)

    def pump(self, timeout: float, t0: float, belongs: Callable[[int | None, str], bool]) -> None:
        """Handles X events for up to `timeout` seconds; times are seconds after `t0`."""
        readable, _, _ = select.select([self.d.fileno()], [], [], timeout)
        now = time.monotonic() - t0
        while self.d.pending_events():
            event = self.d.next_event()
            if event.type == Xlib.X.MapNotify and not event.override:
                window = event.window
                pid = self._pid(window)
                title = self._title(window)
                if not belongs(pid, title) or any(t.window.id == window.id for t in self.windows):
                    continue
                try:
                    geometry = window.get_geometry()
                except Xlib.error.XError:
                    continue
                tracked = Tracked(window, title, now, geometry.width, geometry.height, t0)
                tracked.damage_id = window.damage_create(damage.DamageReportNonEmpty)
                self.windows.append(tracked)
                self._check(tracked)
            elif event.type == Xlib.X.UnmapNotify:
                continue
            elif event.__class__.__name__ == "DamageNotify":
                for tracked in self.windows:
                    if tracked.damage_id == event.damage and tracked.painted is None:
                        self.d.damage_subtract(event.damage)
                        self._check(tracked)
        for tracked in self.windows:
            if tracked.painted is None and time.monotonic() - t0 - tracked.last_check > 0.1:
                self._check(tracked)
        self.d.flush()

    def find(self, title: str | None = None) -> Tracked | None:
        for tracked in self.windows:
            if title is None or tracked.title == title:
                return tracked
        return None


# ---- one run -----------------------------------------------------------------------------


@dataclass
class Kind:
    name: str
    argv: Callable[[Path], list[str]]  # given a fresh profile folder
    env: dict[str, str] = field(default_factory=dict)
    splash_title: str | None = None  # the window whose first paint is timed (None: the first)
    reveal_title: str | None = None  # the window whose mapping is the reveal (None: the first)
    page: str = "load"  # what the page server answers for /arcade during its runs
    map_only: bool = False  # loads no page: only its first window's mapping (and paint) is timed


class Runner:
    def __init__(self, screen: Screen, xvfb: Xvfb, server: page_server.PageServer, scratch: Path) -> None:
        self.screen = screen
        self.xvfb = xvfb
        self.server = server
        self.scratch = scratch

    def _env(self, home: Path, marker: str, extra: dict[str, str]) -> dict[str, str]:
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND"))}
        runtime = home / "run"
        for sub in ("config", "data", "cache", "run"):
            (home / sub).mkdir(parents=True, exist_ok=True)
        runtime.chmod(0o700)
        env.update({"HOME": str(home), "DISPLAY": self.xvfb.name, "XDG_CONFIG_HOME": str(home / "config"),
                    "XDG_DATA_HOME": str(home / "data"), "XDG_CACHE_HOME": str(home / "cache"),
                    "XDG_RUNTIME_DIR": str(runtime), "GDK_BACKEND": "x11", MARKER: marker})
        env.update(extra)
        return env

    def run(self, kind: Kind, want: str, timeout: float = 60.0) -> dict[str, Any]:
        """`want` is "load" (start-up, memory and CPU figures) or "transport" (wait for the
        timing page's report)."""
        home = Path(tempfile.mkdtemp(prefix=f"{kind.name}-", dir=self.scratch))
        marker = uuid.uuid4().hex
        marker_entry = f"{MARKER}={marker}".encode()
        env = self._env(home, marker, kind.env)
        self.screen.reset()
        reap_orphans()
        mark = self.server.mark()
        reaped_before = children_cpu_s()
        log_file = open(home / "output.log", "wb")
        t0_wall = time.time()
        t0 = time.monotonic()
        proc = subprocess.Popen(kind.argv(home), env=env, stdin=subprocess.DEVNULL, stdout=log_file,
                                stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=restore_niceness)
        sid = proc.pid
        known: set[int] = {proc.pid}

        def belongs(pid: int | None, _title: str) -> bool:
            if pid is None:
                return False
            if pid in known:
                return True
            stat = _stat(pid)
            if stat is not None and (int(stat[4]) == sid or _has_marker(pid, marker_entry)):
                known.add(pid)
                return True
            return False

        result: dict[str, Any] = {"kind": kind.name}
        deadline = t0 + timeout
        sample_at: float | None = None
        load_report: dict[str, Any] | None = None
        try:
            while time.monotonic() < deadline:
                self.screen.pump(0.01, t0, belongs)
                if want == "load" and load_report is None:
                    load_report = next((r for r in self.server.reports_since(mark) if r.get("event") == "load"), None)
                if want == "transport":
                    done = next((r for r in self.server.reports_since(mark)
                                 if r.get("event") in ("transport", "transport-error")), None)
                    if done:
                        result.update(done)
                        if done["event"] == "transport-error":
                            result["error"] = done.get("error", "the timing page failed")
                        break
                    if proc.poll() is not None:
                        result["error"] = f"exited with status {proc.returncode}"
                        break
                    continue
                reveal = self.screen.find(kind.reveal_title)
                if kind.map_only and reveal is not None:
                    if sample_at is None:
                        sample_at = t0 + reveal.mapped + MAP_ONLY_SETTLE_S
                    if time.monotonic() >= sample_at:
                        result.update({"first_map_ms": 1000 * reveal.mapped, "processes": [],
                                       "first_paint_ms": 1000 * reveal.painted if reveal.painted is not None else None})
                        break
                    continue
                if load_report is not None and reveal is not None and sample_at is None:
                    load_s = self._load_time(load_report, t0, t0_wall)
                    sample_at = t0 + max(load_s, reveal.mapped) + SETTLE_S
                if sample_at is not None and time.monotonic() >= sample_at:
                    reap_orphans()
                    reaped = children_cpu_s() - reaped_before
                    pids = run_processes(sid, marker_entry)
                    samples = [s for s in (sample_process(p) for p in pids) if s is not None]
                    first = self.screen.find(kind.splash_title)
                    result.update({
                        # None: the window closed (the splash) or the sample came before it drew content.
                        "first_paint_ms": 1000 * first.painted if first and first.painted is not None else None,
                        "first_map_ms": 1000 * first.mapped if first else None,
                        "load_ms": 1000 * self._load_time(load_report, t0, t0_wall),
                        "reveal_ms": 1000 * reveal.mapped,
                        "pss_mib": sum(s.pss_kib for s in samples) / 1024,
                        "cpu_ms": 1000 * (sum(s.cpu_s for s in samples) + reaped),
                        "processes": [{"pid": s.pid, "name": s.name, "pss_kib": s.pss_kib,
                                       "cpu_ms": round(1000 * s.cpu_s),
                                       "reaped_children_cpu_ms": round(1000 * s.reaped_cpu_s)} for s in samples],
                        "reaped_cpu_ms": round(1000 * reaped),
                        "load_in_client": bool(load_report.get("in_client")),
                    })
                    break
                if proc.poll() is not None and sample_at is None:
                    result["error"] = f"exited with status {proc.returncode} before the sample"
                    break
            else:
                result["error"] = f"timed out (load report: {load_report is not None}, windows: " \
                                  f"{[(t.title, t.mapped) for t in self.screen.windows]})"
        finally:
            self._stop(sid, marker_entry, proc)
            log_file.close()
        if "error" in result:
            result["log_tail"] = (home / "output.log").read_bytes()[-2000:].decode("utf-8", "replace")
        else:
            shutil.rmtree(home, ignore_errors=True)
        return result

    @staticmethod
    def _load_time(report: dict[str, Any], t0: float, t0_wall: float) -> float:
        """The page's own time of its `load` event, unless that clock disagrees with the
        report's arrival; then the arrival."""
        arrived = report["arrived"] - t0
        page = report.get("epoch_ms", 0) / 1000 - t0_wall
        return page if 0 < page <= arrived + 0.005 else arrived

    @staticmethod
    def _stop(sid: int, marker: bytes, proc: subprocess.Popen[bytes]) -> None:
        """Ends every process of the run, by id: SIGTERM, then SIGKILL after 3 s."""
        for sig, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 3.0)):
            pids = run_processes(sid, marker)
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline:
                proc.poll()
                reap_orphans()
                if not run_processes(sid, marker):
                    break
                time.sleep(0.05)
        try:
            proc.wait(1)
        except subprocess.TimeoutExpired:
            pass
        reap_orphans()


# ---- statistics and report ---------------------------------------------------------------


def spread(values: list[float]) -> dict[str, float] | None:
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "n": len(values)}


def ratio_spread(pairs: list[tuple[float | None, float | None]]) -> dict[str, float] | None:
    """Median, min and max of a/b over pairs measured side by side: each pair saw the same
    moment of the machine, so its ratio stays put while the absolute figures swing with the load."""
    return spread([a / b for a, b in pairs if a is not None and b])


def fmt(stats: dict[str, float] | None, unit: str = "", digits: int = 0) -> str:
    if not stats:
        return "-"
    f = f"{{:,.{digits}f}}"
    return f"{f.format(stats['median'])}{unit} [{f.format(stats['min'])}-{f.format(stats['max'])}]"


# The round trip is judged on the mean of the middle half of the calls: the page's timer moves
# in 20 us steps, so a median is a multiple of 20 us (about 8% of a round trip here), coarser
# than the limits it is held to; the median is reported beside it.
TRANSPORT_FIGURES = ("mid_mean_us", "median_us", "p99_us", "calls_per_s")
TRANSPORT_HEADINGS = ("round trip, middle-half mean", "median", "p99", "calls/s, 64 in flight")
TRANSPORT_WIDTHS = (32, 26, 28, 26)

LOAD_METRICS = [
    ("first_map_ms", "exec to first window shown (its background)", "ms", 0),
    ("first_paint_ms", "exec to first content paint (splash for client)", "ms", 0),
    ("load_ms", "exec to main page load", "ms", 0),
    ("reveal_ms", "exec to reveal (main window mapped)", "ms", 0),
    ("pss_mib", "PSS of the process tree, reveal+3 s", "MiB", 1),
    ("cpu_ms", "CPU of the tree, exec to reveal+3 s", "ms", 0),
]


# What each kind is compared with, pair by pair: (kind, partner, metrics). The client's splash is
# held to a GTK window of a program that links the engine (its floor); heavy pages to the bare
# window on the same page.
LOAD_KEYS = [m for m, *_ in LOAD_METRICS]
COMPARISONS = [
    ("client", "bare", LOAD_KEYS),
    ("client", "chromium", LOAD_KEYS),
    ("bare", "chromium", LOAD_KEYS),
    ("client", "splash-floor", ["first_map_ms"]),
    ("client-before", "splash-floor", ["first_map_ms"]),
    ("client", "client-before", LOAD_KEYS),
    # The bare window maps at once, so only the load and its costs compare on the heavy page.
    ("client-heavy", "bare-heavy", ["load_ms", "pss_mib", "cpu_ms"]),
    ("bare-engine-defaults", "bare", LOAD_KEYS),
    ("client-compositing", "bare", LOAD_KEYS),
    ("client-compositing", "bare-engine-defaults", LOAD_KEYS),
]
# Figures of one kind over another figure of its partner: the client's reveal, which is what the
# player waits for, over the bare engine's load (which maps its window at once).
CROSS = [("client", "bare", "reveal_ms", "load_ms", "reveal (client) over the bare engine's load")]


def summarise(runs: list[dict[str, Any]], kinds: list[str]) -> dict[str, Any]:
    out: dict[str, Any] = {"by_kind": {}, "ratios": {}, "cross": {}}
    ok_runs = [r for r in runs if "error" not in r]
    for kind in kinds:
        mine = [r for r in ok_runs if r["kind"] == kind]
        out["by_kind"][kind] = {m: spread([r.get(m) for r in mine]) for m, *_ in LOAD_METRICS}
        out["by_kind"][kind]["processes"] = spread([len(r["processes"]) for r in mine])
        out["by_kind"][kind]["content_unpainted_runs"] = sum(1 for r in mine if r.get("first_paint_ms") is None)
    pairs = sorted({r["pair"] for r in ok_runs})

    def paired(kind: str, base: str, metric: str, base_metric: str) -> list[tuple[float | None, float | None]]:
        got = []
        for pair in pairs:
            a = next((r for r in ok_runs if r["pair"] == pair and r["kind"] == kind), None)
            b = next((r for r in ok_runs if r["pair"] == pair and r["kind"] == base), None)
            if a and b:
                got.append((a.get(metric), b.get(base_metric)))
        return got

    medians = out["by_kind"]
    for kind, base, metrics in COMPARISONS:
        if kind not in kinds or base not in kinds:
            continue
        out["ratios"][f"{kind}/{base}"] = {
            m: {"per_pair": ratio_spread(paired(kind, base, m, m)),
                "of_medians": (medians[kind][m]["median"] / medians[base][m]["median"]
                               if medians[kind].get(m) and medians[base].get(m) and medians[base][m]["median"]
                               else None)}
            for m in metrics}
    for kind, base, metric, base_metric, label in CROSS:
        if kind in kinds and base in kinds:
            out["cross"][label] = ratio_spread(paired(kind, base, metric, base_metric))
    return out


def print_report(result: dict[str, Any]) -> None:
    summary = result["summary"]
    kinds = list(summary["by_kind"])
    print()
    print(f"Bench: {result['pairs']} pair(s), page {result['page_bytes'] // 1024} KiB, heavy page "
          f"{result['heavy_page_bytes'] / 1e6:.1f} MB, compositing {result['compositing']}, "
          f"CPUs available {len(os.sched_getaffinity(0))} of {os.cpu_count()}")
    print(f"Machine load (1, 5, 15 min): {result['loadavg_start']} at the start, {result['loadavg']} at the end")
    print("Figures: median [min-max] over the runs of each kind")
    width = 50
    print(f"{'':{width}}" + "".join(f"{k:>28}" for k in kinds))
    for metric, label, unit, digits in LOAD_METRICS:
        print(f"{label:{width}}" + "".join(f"{fmt(summary['by_kind'][k][metric], '', digits):>28}" for k in kinds)
              + f"  {unit}")
    print(f"{'processes in the tree':{width}}" + "".join(
        f"{fmt(summary['by_kind'][k]['processes']):>28}" for k in kinds))
    print(f"{'runs whose first window never drew content':{width}}" + "".join(
        f"{summary['by_kind'][k]['content_unpainted_runs']:>28}" for k in kinds))
    print()
    print("Paired ratios: each pair's ratio, median [min-max] over the pairs; (ratio of the medians, for reference)")
    print("  beside each ratio against Chromium, the bare engine's own ratio against it in the same pairs")
    labels = {m: label for m, label, _, _ in LOAD_METRICS}
    for name, ratios in summary["ratios"].items():
        if name == "bare/chromium":
            continue  # shown beside the client's
        print(f"  {name}")
        beside = summary["ratios"].get("bare/chromium") if name.endswith("/chromium") else None
        for metric, r in ratios.items():
            if not r["per_pair"]:
                continue
            line = f"    {labels[metric]:{width}} {fmt(r['per_pair'], 'x', 2):>24}"
            line += f"  ({r['of_medians']:.2f}x)" if r["of_medians"] else ""
            if beside and beside.get(metric, {}).get("per_pair"):
                line += f"   bare engine: {fmt(beside[metric]['per_pair'], 'x', 2)}"
            print(line)
    for label, r in summary.get("cross", {}).items():
        if r:
            print(f"  {label:{width + 4}} {fmt(r, 'x', 2):>24}")
    if result.get("transports"):
        print()
        print("Host-call round trip (timed in the page with performance.now(); every call answered)")
        print(f"  {'path':36}" + "".join(f"{h:>{w}}" for h, w in zip(TRANSPORT_HEADINGS, TRANSPORT_WIDTHS)))
        for label, t in result["transports"].items():
            print(f"  {label:36}" + "".join(
                f"{fmt(t[key], '' if key == 'calls_per_s' else ' us'):>{w}}"
                for key, w in zip(TRANSPORT_FIGURES, TRANSPORT_WIDTHS)))
        print("  (over the rounds: median [min-max] of each round's figure)")
        print()
        print("Host-call paired ratios, client/raw of each round's pair: median [min-max] over the rounds")
        print(f"  {'path':36}" + "".join(f"{h:>{w}}" for h, w in zip(TRANSPORT_HEADINGS, TRANSPORT_WIDTHS)))
        for what, ratios in result.get("transport_ratios", {}).items():
            n = next((r["n"] for r in ratios.values() if r), 0)
            print(f"  {what + f' ({n} pair' + ('' if n == 1 else 's') + ')':36}" + "".join(
                f"{fmt(ratios[key], 'x', 2):>{w}}" for key, w in zip(TRANSPORT_FIGURES, TRANSPORT_WIDTHS)))
    if result.get("assets"):
        a = result["assets"]
        print()
        print(f"Logo from the asset store ({a['logo_bytes']} bytes decoded each time, {a['iterations']} calls): "
              f"median {a['median_us']:.0f} us, p99 {a['p99_us']:.0f} us, first {a['first_us']:.0f} us")
    if result.get("binary"):
        print()
        for name, size in result["binary"].items():
            print(f"Stripped size, {name}: {size / 1048576:.2f} MiB ({size:,} bytes)")
    if result.get("targets"):
        print()
        print("Targets")
        for t in result["targets"]:
            verdict = "n/a" if t["met"] is None else ("met" if t["met"] else "MISSED")
            if t.get("near"):
                verdict += " (within 5% of the limit)"
            print(f"  {t['name']:62} {t['value']:>24}  limit {t['limit']:<10} {verdict}")
        print("  (ratios are the medians of the paired ratios; [min-max] over the pairs)")
    if result.get("failures"):
        print()
        print(f"{len(result['failures'])} run(s) failed:")
        for failure in result["failures"]:
            print(f"  {failure['kind']} pair {failure.get('pair')}: {failure['error']}")


def targets(result: dict[str, Any]) -> list[dict[str, Any]]:
    out = []
    ratios = result["summary"]["ratios"]

    def add(name: str, value: float | dict[str, float] | None, limit: float, unit: str,
            higher_is_better: bool = False) -> None:
        # A paired ratio comes with its spread over the pairs; a single figure without.
        stats = value if isinstance(value, dict) else None
        value = stats["median"] if stats else value
        met = None if value is None else (value >= limit if higher_is_better else value <= limit)
        if value is None:
            shown = "-"
        elif stats:
            shown = fmt(stats, unit, 2)
        else:
            shown = f"{value:.2f}{unit}" if unit == "x" else f"{value:,.1f}{unit}"
        out.append({"name": name, "value": shown, "raw": value, "spread": stats,
                    "limit": (">= " if higher_is_better else "<= ") + f"{limit:g}{unit}", "met": met,
                    "near": value is not None and abs(value - limit) <= 0.05 * limit})

    def of(key: str, metric: str) -> dict[str, float] | None:
        return ratios.get(key, {}).get(metric, {}).get("per_pair")

    add("start to main page load vs bare window", of("client/bare", "load_ms"), 1.05, "x")
    add("reveal vs the bare engine's load", result["summary"].get("cross", {}).get(CROSS[0][4]), 1.08, "x")
    add("splash mapped vs a GTK window linking the engine", of("client/splash-floor", "first_map_ms"), 1.15, "x")
    add("heavy page (5 MB of images) load vs bare window", of("client-heavy/bare-heavy", "load_ms"), 1.10, "x")
    add("CPU start to reveal+3 s vs bare window", of("client/bare", "cpu_ms"), 1.10, "x")
    add("PSS reveal+3 s vs bare window", of("client/bare", "pss_mib"), 1.05, "x")
    add("PSS reveal+3 s vs Chromium app mode", of("client/chromium", "pss_mib"), 0.55, "x")
    tr = result.get("transports", {})

    def med(label: str, key: str) -> float | None:
        return tr[label][key]["median"] if label in tr and tr[label].get(key) else None

    for what in ("primary path", "fallback path"):
        add(f"host-call round trip, {what}, vs raw transport",
            result.get("transport_ratios", {}).get(what, {}).get("mid_mean_us"), 1.25, "x")
    add("calls/s with 64 in flight, path remote pages use (primary)",
        med("client-primary (ipc scheme fetch)", "calls_per_s"), 12000, "", higher_is_better=True)
    assets = result.get("assets")
    add("logo answered from the asset store (median)", assets["median_us"] / 1000 if assets else None, 1.5, " ms")
    size = result.get("binary", {}).get("playnook-desktop")
    add("stripped binary", size / 1048576 if size else None, 2.0, " MiB")
    return out


# ---- main --------------------------------------------------------------------------------


def loadavg() -> str:
    return " ".join(Path("/proc/loadavg").read_text().split()[:3])


def stripped_size(path: str, scratch: Path) -> int:
    copy = scratch / (Path(path).name + ".stripped")
    shutil.copyfile(path, copy)
    subprocess.run(["strip", "--strip-all", str(copy)], check=True)
    size = copy.stat().st_size
    copy.unlink()
    return size


def main() -> int:
    parser = argparse.ArgumentParser(description="Playnook desktop client benchmark (see bench/README.md)")
    parser.add_argument("--client", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--force-compositing", help="LD_PRELOAD library that turns the client's compositing on")
    parser.add_argument("--site-url", required=True, help="the address compiled into the client")
    parser.add_argument("--chromium", default="", help="chromium binary ('' to skip)")
    parser.add_argument("--pairs", type=int, default=7)
    parser.add_argument("--transport-rounds", type=int, default=3)
    parser.add_argument("--sequential", type=int, default=10000)
    parser.add_argument("--total", type=int, default=10000)
    parser.add_argument("--compositing-variants", action="store_true",
                        help="also run the bare window with the engine's defaults and the client with compositing on")
    parser.add_argument("--client-before", help="an earlier build of the client (same site address), run beside it")
    parser.add_argument("--splash-floor", help="the splash's floor program (bench/splash_floor.cpp)")
    parser.add_argument("--only", help="comma-separated kinds of start-up run to keep (no host-call rounds then)")
    parser.add_argument("--json")
    parser.add_argument("--transport-only", action="store_true",
                        help="only the host-call rounds (no start-up pairs): for work on the transports")
    args = parser.parse_args()

    url = urllib.parse.urlsplit(args.site_url)
    if url.hostname != "127.0.0.1" or not url.port or url.path != "/arcade":
        parser.error("--site-url must be http://127.0.0.1:PORT/arcade")
    compositing = "always" if any(p.name.startswith("renderD") for p in Path("/dev/dri").glob("*")) else "never"

    become_subreaper()
    raise_own_priority()
    scratch = Path(tempfile.mkdtemp(prefix="playnook-bench-"))
    server = page_server.PageServer(url.port).start()
    server.transport_params.update({"sequential": args.sequential, "total": args.total,
                                    "warmup": min(200, args.sequential)})
    xvfb = Xvfb().start()
    screen = Screen(xvfb.name)
    runner = Runner(screen, xvfb, server, scratch)
    site = args.site_url

    kinds = [
        Kind("client", lambda home: [args.client], splash_title=SPLASH_TITLE, reveal_title=MAIN_TITLE),
        Kind("bare", lambda home: [args.bare, site, f"--compositing={compositing}"]),
    ]
    if args.chromium:
        chromium_flags = ["--window-size=1280,800", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                          "--disable-background-networking", "--disable-component-update", "--disable-sync",
                          "--disable-quic", "--password-store=basic"]
        if os.geteuid() == 0:
            chromium_flags.append("--no-sandbox")
        kinds.append(Kind("chromium", lambda home: [args.chromium, f"--app={site}", *chromium_flags,
                                                    f"--user-data-dir={home / 'profile'}"]))
    if args.compositing_variants:
        kinds.append(Kind("bare-engine-defaults", lambda home: [args.bare, site, "--compositing=default"]))
        if args.force_compositing:
            kinds.append(Kind("client-compositing", lambda home: [args.client], env={"LD_PRELOAD": args.force_compositing},
                              splash_title=SPLASH_TITLE, reveal_title=MAIN_TITLE))

    if args.client_before:
        kinds.append(Kind("client-before", lambda home: [args.client_before], splash_title=SPLASH_TITLE,
                          reveal_title=MAIN_TITLE))
    # The floor of the splash, and the heavy page in the client and the bare window.
    if args.splash_floor:
        kinds.append(Kind("splash-floor", lambda home: [args.splash_floor], map_only=True))
    kinds.append(Kind("client-heavy", lambda home: [args.client], splash_title=SPLASH_TITLE, reveal_title=MAIN_TITLE,
                      page="heavy"))
    kinds.append(Kind("bare-heavy", lambda home: [args.bare, site, f"--compositing={compositing}"], page="heavy"))
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {k.name for k in kinds}
        if unknown:
            parser.error(f"--only: no such kind {sorted(unknown)} (have {[k.name for k in kinds]})")
        kinds = [k for k in kinds if k.name in wanted]
        args.transport_rounds = 0

    result: dict[str, Any] = {"pairs": args.pairs, "page_bytes": server.page_bytes(), "compositing": compositing,
                              "heavy_page_bytes": server.heavy_page_bytes(),
                              "site_url": site, "runs": [], "failures": []}
    started = time.monotonic()
    result["loadavg_start"] = loadavg()
    try:
        # Start-up, memory and CPU: one run of each kind per pair, the order rotating.
        server.mode = "load"
        for pair in range(0 if args.transport_only else args.pairs):
            order = kinds[pair % len(kinds):] + kinds[:pair % len(kinds)]
            for kind in order:
                server.mode = kind.page
                run = runner.run(kind, "load")
                server.mode = "load"
                run["pair"] = pair
                run["loadavg"] = loadavg()
                (result["failures"] if "error" in run else result["runs"]).append(run)
                log(f"pair {pair + 1}/{args.pairs} {kind.name:22} load {run['loadavg'].split()[0]:>5}  " + (
                    f"FAILED: {run['error']}" if "error" in run else
                    f"shown {run['first_map_ms']:6.0f} ms  content {run['first_paint_ms'] or float('nan'):6.0f} ms"
                    if kind.map_only else
                    f"shown {run['first_map_ms']:6.0f} ms  content {run['first_paint_ms'] or float('nan'):6.0f} ms  "
                    f"load {run['load_ms']:6.0f} ms  "
                    f"reveal {run['reveal_ms']:6.0f} ms  PSS {run['pss_mib']:6.1f} MiB  CPU {run['cpu_ms']:6.0f} ms"))
                time.sleep(0.3)

        # Host-call transports: each of the client's two paths beside the same channel raw in the
        # bare program, the two runs of a path back to back (which goes first alternates), so
        # every round gives one paired ratio per path.
        transport_runs: list[dict[str, Any]] = []
        paths = [
            ("primary path",
             ("bare-fetch (raw ipc scheme fetch)", "load",
              Kind("bare-fetch", lambda home: [args.bare, f"http://127.0.0.1:{url.port}/transport?path=fetch",
                                               f"--compositing={compositing}", "--transports"])),
             ("client-primary (ipc scheme fetch)", "transport", kinds[0])),
            ("fallback path",
             ("bare-message (raw script message)", "load",
              Kind("bare-message", lambda home: [args.bare, f"http://127.0.0.1:{url.port}/transport?path=message",
                                                 f"--compositing={compositing}", "--transports"])),
             ("client-fallback (script message)", "transport-blocked", kinds[0])),
        ]
        paired: dict[str, dict[str, list[tuple[float | None, float | None]]]] = {
            what: {key: [] for key in TRANSPORT_FIGURES} for what, _, _ in paths}
        for round_ in range(args.transport_rounds):
            for index, (what, raw_plan, client_plan) in enumerate(paths):
                order = [raw_plan, client_plan] if (round_ + index) % 2 == 0 else [client_plan, raw_plan]
                got: dict[str, dict[str, Any]] = {}
                for label, mode, kind in order:
                    server.mode = mode
                    run = runner.run(kind, "transport", timeout=120)
                    server.mode = "load"
                    run["label"] = label
                    run["pair"] = round_
                    if "error" in run or run.get("event") != "transport":
                        run.setdefault("error", run.get("error") or "the timing page failed")
                        result["failures"].append(run)
                        log(f"transport {label}: FAILED {run['error']}")
                        continue
                    transport_runs.append(run)
                    got[label] = run
                    log(f"transport round {round_ + 1} {label:36} mid-mean {run['mid_mean_us']:5.0f} us  "
                        f"median {run['median_us']:5.0f} us  "
                        f"p99 {run['p99_us']:7.0f} us  {run['calls_per_s']:8.0f} calls/s")
                client_run, raw_run = got.get(client_plan[0]), got.get(raw_plan[0])
                if client_run and raw_run:
                    for key in TRANSPORT_FIGURES:
                        paired[what][key].append((client_run[key], raw_run[key]))
                    log(f"transport round {round_ + 1} {what}: client/raw "
                        f"{client_run['mid_mean_us'] / raw_run['mid_mean_us']:.2f}x (medians "
                        f"{client_run['median_us'] / raw_run['median_us']:.2f}x)")
        labels = [plan[0] for _, raw_plan, client_plan in paths for plan in (raw_plan, client_plan)]
        result["transports"] = {
            label: {key: spread([r[key] for r in transport_runs if r["label"] == label]) for key in TRANSPORT_FIGURES}
            for label in labels if any(r["label"] == label for r in transport_runs)}
        result["transport_ratios"] = {
            what: {key: ratio_spread(paired[what][key]) for key in TRANSPORT_FIGURES} for what, _, _ in paths}
        result["transport_runs"] = transport_runs

        if not args.only:
            out = subprocess.run([args.assets, "20000" if args.pairs > 1 else "2000"], check=True,
                                 capture_output=True, text=True)
            result["assets"] = json.loads(out.stdout)
        result["binary"] = {"playnook-desktop": stripped_size(args.client, scratch),
                            "playnook-bench-bare": stripped_size(args.bare, scratch)}
    finally:
        screen.d.close()
        xvfb.stop()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)

    names = [k.name for k in kinds]
    result["summary"] = summarise(result["runs"], names)
    result["targets"] = targets(result)
    result["loadavg"] = loadavg()
    result["elapsed_s"] = round(time.monotonic() - started, 1)
    print_report(result)
    if args.json:
        Path(args.json).write_text(json.dumps(result, indent=1))
        print(f"\nJSON written to {args.json}")
    # A run that failed is a broken suite, not a slow one.
    needed = set() if args.transport_only else {k.name for k in kinds}
    got = {r["kind"] for r in result["runs"]}
    transports_done = args.only or all(r and r.get("mid_mean_us") for r in result.get("transport_ratios", {}).values())
    if not needed <= got or not transports_done:
        log("the bench did not complete: see the failures above")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
