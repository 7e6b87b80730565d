#!/usr/bin/env python3
"""Soak run of the desktop client: many host calls and navigations through one running client,
with its resident memory, descriptors and threads at the start (after a warm-up) and the end.

    PLAYNOOK_CLIENT=/path/to/playnook-desktop PLAYNOOK_SITE_URL=http://127.0.0.1:PORT/arcade \\
        /usr/bin/python3 tests/soak/soak.py [--calls 100000] [--navigations 200]

The client must be built for that site address with the recording fake opener
(-DPLAYNOOK_OPENER=<source>/tests/e2e/fake_opener.py), like the end-to-end tests. It runs
under a private Xvfb against the stand-in site. Every round navigates the main window (a
reload or another lobby address, alternately), then sends its share of the calls from the
new page: half on the ipc scheme, half through the message handler after the page's
transport failed over, each batch at once; one call per round is the granted shell.open,
the rest a refused command with payloads of several kinds. Every call must settle with the
expected outcome and none may produce an invoke-key mismatch line.

Figures: VmRSS of the UI process, PSS of the whole process tree (UI, web and network
processes), descriptor and thread counts of the UI process. Exit status 1 when a call went
wrong or a figure grew beyond the noise allowance (see --max-*), else 0. Takes minutes: not
part of the CTest suite."""

from __future__ import annotations

import argparse
import json
import shutil
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))

from harness import MAIN_TITLE, Client, Site, X, Xvfb, descendants_of, wait_for  # noqa: E402

REFUSAL = "Command plugin:app|version not allowed by ACL"

# One round's calls in the current page; returns counts of outcomes. %(n)d calls, half on
# each transport path; the first call of the round is the granted shell.open.
BATCH = r"""
const I = window.__KESTREL_INTERNALS__;
const n = %(n)d, round = %(round)d, failover = %(failover)s;
const counts = {};
const note = (k) => { counts[k] = (counts[k] || 0) + 1; };
const payloads = [{}, { i: 1, s: 'x'.repeat(200) }, new Uint8Array([1, 2, 3, 4]), [9, 8, 7],
                  { nested: { a: [1, 2, { b: null }] } }, { m: new Map([['k', 'v']]) }];
const one = (i) => {
  const call = i === 0
    ? I.invoke('plugin:shell|open', { path: 'https://example.org/soak-' + round })
    : I.invoke('plugin:app|version', payloads[i %% payloads.length]);
  return call.then((v) => note(i === 0 ? 'granted:' + v : 'resolved:' + v), (e) => note('rejected:' + e));
};
const half = failover ? Math.floor(n / 2) : n;
await Promise.all(Array.from({ length: half }, (_, i) => one(i)));
if (!failover) { note('failover:none'); return counts; }
// Fail over to the message handler for the rest of this page, then the second half.
await I.invoke('plugin:app|version', {}, { headers: { 'bad name': 'x' } }).then(() => note('failover:?'),
  (e) => note('failover:' + e));
await Promise.all(Array.from({ length: n - half }, (_, i) => one(half + i)));
return counts;
"""


def figures(pid: int) -> dict[str, int]:
    status = Path(f"/proc/{pid}/status").read_text()
    rss = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmRSS:"))
    pss = 0
    tree = [pid] + [p.pid for p in descendants_of(pid)]
    for member in tree:
        try:
            rollup = Path(f"/proc/{member}/smaps_rollup").read_text()
        except OSError:
            continue
        pss += next((int(line.split()[1]) for line in rollup.splitlines() if line.startswith("Pss:")), 0)
    return {
        "rss_kib": rss,
        "tree_pss_kib": pss,
        "processes": len(tree),
        "fds": len(list(Path(f"/proc/{pid}/fd").iterdir())),
        "threads": len(list(Path(f"/proc/{pid}/task").iterdir())),
    }


def mismatch_lines(client: Client) -> int:
    return sum(1 for line in client.stderr().splitlines() if line.startswith("__KESTREL_INVOKE_KEY__"))


class Soak:
    def __init__(self, args: argparse.Namespace) -> None:
        self.args = args
        self.artifacts = Path(tempfile.mkdtemp(prefix="playnook-soak-"))
        self.xvfb = Xvfb().start()
        self.site = Site(log_path=None).start()
        self.client = Client(self.xvfb.name, self.artifacts / "client").start()
        self.round = 0
        self.calls = 0
        self.navigations = 0
        self.failures: list[str] = []

    def close(self) -> None:
        self.client.stop()
        self.site.stop()
        self.xvfb.stop()
        if not self.args.keep:
            shutil.rmtree(self.artifacts, ignore_errors=True)

    def lobby(self) -> None:
        x = X(self.xvfb.name)
        try:
            x.wait_window(MAIN_TITLE, viewable=True, timeout=30, client=self.client)
        finally:
            x.close()
        self.page = self.site.wait_page("/arcade", timeout=30)

    def navigate(self) -> None:
        after = self.site.last_seq()
        path = "/arcade" if self.round % 2 else f"/arcade/soak-{self.round}"
        target = self.site.url(path)
        self.site.run_js(f"setTimeout(() => location.replace({json.dumps(target)}), 20); return true", self.page)
        self.page = self.site.wait_page(path, after=after, timeout=20)
        self.navigations += 1
        # The journal grows with every report; only what follows the new page matters now.
        self.site.reset()

    def batch(self, n: int) -> None:
        failover = self.args.paths == "both"
        counts = self.site.run_js(BATCH % {"n": n, "round": self.round, "failover": json.dumps(failover)},
                                  self.page, timeout=120)
        want = {"granted:null": 1, "rejected:" + REFUSAL: n - 1,
                "failover:" + (REFUSAL if failover else "none"): 1}
        if counts != want:
            self.failures.append(f"round {self.round}: {counts}")
        self.calls += n + 1

    def run_round(self, n: int) -> None:
        self.round += 1
        self.navigate()
        self.batch(n)

    def run(self) -> int:
        args = self.args
        self.lobby()
        started = time.monotonic()
        for _ in range(args.warmup_rounds):
            self.run_round(args.calls // args.navigations)
        warm_calls, warm_navs = self.calls, self.navigations
        time.sleep(2)
        start = figures(self.client.pid)
        opens_start = len(self.client.opener_calls())
        print(f"warm-up: {warm_calls} calls, {warm_navs} navigations in {time.monotonic() - started:.0f}s")
        print("start:", json.dumps(start), flush=True)
        t0 = time.monotonic()
        per_round = args.calls // args.navigations
        for i in range(args.navigations):
            self.run_round(per_round)
            if (i + 1) % max(args.navigations // 10, 1) == 0:
                print(f"  {i + 1:4d} navigations, {self.calls - warm_calls:7d} calls, "
                      f"{time.monotonic() - t0:5.0f}s: {json.dumps(figures(self.client.pid))}", flush=True)
        self.client.check_running()
        wait_for(lambda: len(self.client.opener_calls()) >= opens_start + args.navigations, 60,
                 message="the opener runs to finish")
        time.sleep(2)
        end = figures(self.client.pid)
        calls = self.calls - warm_calls
        navs = self.navigations - warm_navs
        print(f"measured: {calls} host calls, {navs} navigations in {time.monotonic() - t0:.0f}s "
              f"({calls / max(time.monotonic() - t0, 1e-9):.0f} calls/s)")
        print("end:  ", json.dumps(end))
        for key in start:
            print(f"  {key:13s} {start[key]:>9d} -> {end[key]:>9d}  ({end[key] - start[key]:+d})")
        mismatches = mismatch_lines(self.client)
        if mismatches:
            self.failures.append(f"{mismatches} invoke-key mismatch lines for legitimate calls")
        if end["rss_kib"] > start["rss_kib"] * (1 + args.max_rss_growth):
            self.failures.append(f"UI process RSS grew by more than {args.max_rss_growth:.0%}")
        if end["fds"] - start["fds"] > args.max_fd_growth:
            self.failures.append(f"descriptors grew by more than {args.max_fd_growth}")
        if end["threads"] - start["threads"] > args.max_thread_growth:
            self.failures.append(f"threads grew by more than {args.max_thread_growth}")
        for failure in self.failures[:20]:
            print("FAIL:", failure)
        print("RESULT:", "FAIL" if self.failures else "PASS")
        return 1 if self.failures else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--calls", type=int, default=100_000, help="host calls after the warm-up")
    parser.add_argument("--navigations", type=int, default=200, help="navigations after the warm-up")
    parser.add_argument("--warmup-rounds", type=int, default=10)
    parser.add_argument("--max-rss-growth", type=float, default=0.10, help="allowed RSS growth, a fraction")
    parser.add_argument("--max-fd-growth", type=int, default=8)
    parser.add_argument("--max-thread-growth", type=int, default=8)
    parser.add_argument("--paths", choices=("both", "primary"), default="both",
                        help="both: half the calls through the message handler after a fail-over")
    parser.add_argument("--keep", action="store_true", help="keep the client's output folder")
    args = parser.parse_args()
    soak = Soak(args)
    try:
        return soak.run()
    finally:
        soak.close()


if __name__ == "__main__":
    sys.exit(main())
