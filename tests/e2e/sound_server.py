"""A private PulseAudio server with one null sink, for tests that listen to what the client plays.

    with SoundServer() as sound:
        client = launch(env=sound.client_env())
        sound.peak_dbfs(1.5)      # the loudest sample the sink played in that time
        sound.sink_inputs()       # the streams playing, each a dict of its properties
"""

import array
import math
import os
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Any

SINK = "game"
SILENCE_DBFS = -180.0


class SoundServer:
    def __init__(self) -> None:
        for tool in ("pulseaudio", "pactl", "parec"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is missing: scripts/install-deps.sh installs it")
        self.folder = Path(tempfile.mkdtemp(prefix="playnook-sound-"))
        self.socket = self.folder / "native"
        self.proc: subprocess.Popen[bytes] | None = None

    def env(self) -> dict[str, str]:
        """What a program needs to play to, or ask, this server and no other."""
        return {"PULSE_SERVER": f"unix:{self.socket}", "PULSE_SINK": SINK}

    def __enter__(self) -> "SoundServer":
        # Its own HOME and runtime folder: nothing of the user's sound set-up is read or written.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.folder),
               "XDG_RUNTIME_DIR": str(self.folder)}
        with open(self.folder / "server.log", "wb") as log:
            self.proc = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                 "--log-target=stderr", f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1",
                 f"--load=module-null-sink sink_name={SINK}"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=self._tool_env(), capture_output=True).returncode != 0:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("the sound server did not start: "
                                     + (self.folder / "server.log").read_text(errors="replace")[-2000:])
            time.sleep(0.1)
        return self

    def __exit__(self, *exc: Any) -> None:
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.folder, ignore_errors=True)

    def _tool_env(self) -> dict[str, str]:
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.folder), **self.env()}

    def peak_dbfs(self, seconds: float, timeout: float = 15.0) -> float:
        """The loudest sample of `seconds` of what the sink plays, in dB below full scale
        (recorded from when the recorder is connected, however long that takes)."""
        rate = 8000
        wanted = int(rate * seconds) * 2
        rec = subprocess.Popen(["parec", f"--device={SINK}.monitor", "--raw", "--format=s16le", "--channels=1",
                                f"--rate={rate}", "--latency-msec=50"],
                               env=self._tool_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        assert rec.stdout is not None
        data = b""
        deadline = time.monotonic() + timeout
        try:
            while len(data) < wanted and time.monotonic() < deadline:
                ready, _, _ = select.select([rec.stdout], [], [], 0.2)
                if ready:
                    chunk = os.read(rec.stdout.fileno(), wanted - len(data))
                    if not chunk:
                        break
                    data += chunk
        finally:
            rec.terminate()
            rec.communicate(timeout=5)
        if len(data) < wanted:
            raise AssertionError(f"recorded {len(data)} of {wanted} bytes from the sink")
        samples = array.array("h", data)
        peak = max((abs(s) for s in samples), default=0)
        return 20 * math.log10(peak / 32768) if peak else SILENCE_DBFS

    def sink_inputs(self) -> list[dict[str, str]]:
        """The properties of each stream now playing (`pactl list sink-inputs`)."""
        out = subprocess.run(["pactl", "list", "sink-inputs"], env=self._tool_env(), capture_output=True,
                             text=True, check=True).stdout
        streams: list[dict[str, str]] = []
        for line in out.splitlines():
            if line.startswith("Sink Input #"):
                streams.append({})
            elif streams and " = " in line:
                key, _, value = line.strip().partition(" = ")
                streams[-1][key] = value.strip('"')
        return streams
