#!/usr/bin/python3
"""Profiles one start of a program on the bench page with `perf record` (the whole process
tree: perf follows every child), stopping 3 s after the page's `load` (and the reveal, for the
client), then prints where the CPU went: by process, by process and library, and the top
symbols of a chosen process.

    bench/profile.py PROGRAM [ARGS...] [--site-port 18795] [--mode load|transport|transport-blocked]
                     [--out perf.data] [--symbols COMM]

PROGRAM is the client built for http://127.0.0.1:PORT/arcade, or the bare window with the page
address as its argument. Symbols of the engine's libraries are their exported names only
unless debug symbols are installed.
"""

from __future__ import annotations

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench  # noqa: E402
import page_server  # noqa: E402


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    parser.add_argument("--site-port", type=int, default=18795)
    parser.add_argument("--mode", default="load", choices=["load", "transport", "transport-blocked"])
    parser.add_argument("--sequential", type=int, default=10000)
    parser.add_argument("--out", default="perf.data")
    parser.add_argument("--symbols", help="process name (comm) whose top symbols to list")
    parser.add_argument("--frequency", type=int, default=499)
    args = parser.parse_args()
    if not args.program:
        parser.error("name the program to profile")

    server = page_server.PageServer(args.site_port).start()
    server.mode = args.mode
    server.transport_params.update({"sequential": args.sequential, "total": args.sequential, "warmup": 200})
    xvfb = bench.Xvfb().start()
    home = Path(tempfile.mkdtemp(prefix="playnook-profile-"))
    (home / "run").mkdir(mode=0o700)
    env = dict(os.environ, DISPLAY=xvfb.name, HOME=str(home), XDG_RUNTIME_DIR=str(home / "run"), GDK_BACKEND="x11")
    mark = server.mark()
    started = time.monotonic()
    perf = subprocess.Popen(["perf", "record", "-q", "-g", "-F", str(args.frequency), "-o", args.out, "--",
                             *args.program], env=env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if args.mode == "load":
            report = server.wait_report(mark, "load", 120)
            if report:
                time.sleep(bench.SETTLE_S)
        else:
            report = server.wait_report(mark, "transport", 300)
        print(f"stopped {time.monotonic() - started:.1f} s after exec; report: "
              f"{ {k: v for k, v in (report or {}).items() if k not in ('href',)} }")
    finally:
        os.killpg(perf.pid, signal.SIGINT)  # perf writes its data and ends the program
        try:
            perf.wait(60)
        except subprocess.TimeoutExpired:
            os.killpg(perf.pid, signal.SIGKILL)
            perf.wait()
        xvfb.stop()
        server.stop()

    def perf_report(*extra: str) -> str:
        return subprocess.run(["perf", "report", "-i", args.out, "--stdio", "--no-children", "-g", "none",
                               "--percent-limit", "1", *extra], capture_output=True, text=True).stdout

    print("\n== by process ==")
    print(perf_report("--sort", "comm"))
    print("\n== by process and library ==")
    print(perf_report("--sort", "comm,dso"))
    if args.symbols:
        print(f"\n== top symbols of {args.symbols} ==")
        print(perf_report("--comms", args.symbols, "--sort", "dso,symbol"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
