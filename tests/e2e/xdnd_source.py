"""A minimal XDND drag source for the end-to-end tests: drags a list of files (as
text/uri-list) from a hidden window of the test onto a window of the client and drops it,
as a file manager would. xdotool has no drag-and-drop between applications, hence this.

    result = drop_files(display_name, window_id, x, y, ["file:///etc/hostname"])

x, y are screen coordinates. The result tells what the target answered: "aware" (its
XdndAware version, None if it takes no drops), "status" (each XdndStatus: accept, action),
"finished" (XdndFinished: accepted, action, or None) and "requests" (how many times the
target asked for the dropped data)."""

from __future__ import annotations

import time
from typing import Any

import Xlib.X
import Xlib.display
import Xlib.protocol.event

XDND_VERSION = 5


def drop_files(display_name: str, target_id: int, x: int, y: int, uris: list[str],
               timeout: float = 5.0) -> dict[str, Any]:
    d = Xlib.display.Display(display_name)
    try:
        def atom(name: str) -> int:
            return d.intern_atom(name)

        root = d.screen().root
        source = root.create_window(-10, -10, 1, 1, 0, d.screen().root_depth)
        source.set_selection_owner(atom("XdndSelection"), Xlib.X.CurrentTime)
        uri_list = atom("text/uri-list")
        target = d.create_resource_object("window", target_id)
        aware = target.get_full_property(atom("XdndAware"), Xlib.X.AnyPropertyType)
        out: dict[str, Any] = {"aware": None if aware is None else int(aware.value[0]), "status": [],
                               "finished": None, "requests": 0}

        def send(kind: str, data: list[int]) -> None:
            event = Xlib.protocol.event.ClientMessage(window=target, client_type=atom(kind), data=(32, data))
            target.send_event(event, event_mask=0)
            d.flush()

        def name_of(value: int) -> str | None:
            return d.get_atom_name(value) if value else None

        def answer(request: Any) -> None:
            out["requests"] += 1
            prop = request.property or request.target
            ok = request.target == uri_list
            if ok:
                request.requestor.change_property(prop, uri_list, 8, "".join(u + "\r\n" for u in uris).encode())
            notify = Xlib.protocol.event.SelectionNotify(
                time=request.time, requestor=request.requestor, selection=request.selection,
                target=request.target, property=prop if ok else Xlib.X.NONE)
            request.requestor.send_event(notify)
            d.flush()

        def pump(seconds: float, until: str) -> None:
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                while d.pending_events():
                    event = d.next_event()
                    if event.type == Xlib.X.SelectionRequest:
                        answer(event)
                    elif event.type == Xlib.X.ClientMessage:
                        kind = d.get_atom_name(event.client_type)
                        values = list(event.data[1])
                        if kind == "XdndStatus":
                            out["status"].append({"accept": bool(values[1] & 1), "action": name_of(values[4])})
                        elif kind == "XdndFinished":
                            out["finished"] = {"accepted": bool(values[1] & 1), "action": name_of(values[2])}
                        if kind == until:
                            return
                time.sleep(0.01)

        send("XdndEnter", [source.id, XDND_VERSION << 24, uri_list, 0, 0])
        for step in range(3):  # a short move over the window, like a hand would make
            send("XdndPosition", [source.id, 0, ((x + step * 4) << 16) | y, Xlib.X.CurrentTime,
                                  atom("XdndActionCopy")])
            pump(timeout / 5, "XdndStatus")
        send("XdndDrop", [source.id, 0, Xlib.X.CurrentTime, 0, 0])
        pump(timeout, "XdndFinished")
        source.destroy()
        d.flush()
        return out
    finally:
        d.close()
