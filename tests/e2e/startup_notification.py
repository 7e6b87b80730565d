"""X11 startup notification as a launcher sees it: the messages a client broadcasts on the root
window ("remove: ID=..." ends a launch's busy cursor), and the X server's current time, which a
launcher puts into the startup ids it makes."""

from __future__ import annotations

import re
import time
from typing import Any

import harness  # noqa: F401  (python3-xlib path fallback)
import Xlib.display
import Xlib.X


class StartupMessages:
    """Listens from creation on; `messages()` returns every complete message so far."""

    def __init__(self, display_name: str) -> None:
        self.display = Xlib.display.Display(display_name)
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=Xlib.X.PropertyChangeMask)
        self.begin = self.display.intern_atom("_NET_STARTUP_INFO_BEGIN")
        self.more = self.display.intern_atom("_NET_STARTUP_INFO")
        self.display.sync()
        self._partial: dict[int, bytes] = {}
        self._messages: list[str] = []

    def close(self) -> None:
        self.display.close()

    def messages(self) -> list[str]:
        while self.display.pending_events():
            event = self.display.next_event()
            if event.type != Xlib.X.ClientMessage or event.client_type not in (self.begin, self.more):
                continue
            _, data = event.data
            key = event.window.id
            if event.client_type == self.begin:
                self._partial[key] = b""
            if key not in self._partial:
                continue
            text = self._partial[key] + bytes(data)
            if b"\0" in text:
                self._messages.append(text.split(b"\0")[0].decode("utf-8", "replace"))
                del self._partial[key]
            else:
                self._partial[key] = text
        return list(self._messages)

    def removed_ids(self) -> list[str]:
        """The ids of the "remove" messages: launches whose feedback has ended."""
        return [fields.get("ID", "") for kind, fields in map(parse_message, self.messages())
                if kind == "remove"]


def parse_message(message: str) -> tuple[str, dict[str, str]]:
    """'remove: ID="a\\ b"' -> ("remove", {"ID": "a b"})."""
    kind, _, rest = message.partition(":")
    fields = {}
    for key, quoted, plain in re.findall(r'(\w+)=(?:"((?:[^"\\]|\\.)*)"|(\S*))', rest):
        fields[key] = re.sub(r"\\(.)", r"\1", quoted) if quoted else plain
    return kind, fields


def server_time(display_name: str) -> int:
    """The X server's time now, as the launcher would stamp a launch with it."""
    display = Xlib.display.Display(display_name)
    try:
        window = display.screen().root.create_window(0, 0, 1, 1, 0, Xlib.X.CopyFromParent,
                                                     event_mask=Xlib.X.PropertyChangeMask)
        atom = display.intern_atom("PLAYNOOK_E2E_TIME")
        window.change_property(atom, display.intern_atom("STRING"), 8, b"t")
        display.sync()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            event: Any = display.next_event()
            if event.type == Xlib.X.PropertyNotify and event.atom == atom:
                return int(event.time)
        raise AssertionError("no PropertyNotify for the time probe")
    finally:
        display.close()
