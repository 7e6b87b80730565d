#!/usr/bin/env python3
"""A plain X window with chosen hints, for testing the harness without the client.

Prints "MAPPED 0x<id>" once mapped, then one line per event it cares about:
"KEY <keysym name>", "CLICK <x> <y> <button>", and exits with status 0 on
WM_DELETE_WINDOW ("DELETE"). Options: --name, --size WxH, --pos X,Y, --colour RRGGBB,
--min WxH, --max WxH, --undecorated, --above.
"""

import argparse
import sys

from harness import Xlib  # noqa: F401 - puts python3-xlib on the path
import Xlib.display
import Xlib.X
import Xlib.XK
import Xlib.Xatom
import Xlib.Xutil


def pair(text: str, sep: str = "x") -> tuple[int, int]:
    a, b = text.split(sep)
    return int(a), int(b)


def keysym_name(keysym: int) -> str:
    names = [n[3:] for n in dir(Xlib.XK) if n.startswith("XK_") and getattr(Xlib.XK, n) == keysym]
    return names[0] if names else str(keysym)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--size", type=pair, default=(300, 200))
    parser.add_argument("--pos", type=lambda t: pair(t, ","), default=(0, 0))
    parser.add_argument("--colour", type=lambda t: int(t, 16), default=0x0D0015)
    parser.add_argument("--min", type=pair)
    parser.add_argument("--max", type=pair)
    parser.add_argument("--undecorated", action="store_true")
    parser.add_argument("--above", action="store_true")
    args = parser.parse_args()

    display = Xlib.display.Display()
    root = display.screen().root
    atom = display.intern_atom
    win = root.create_window(
        args.pos[0], args.pos[1], args.size[0], args.size[1], 0, display.screen().root_depth,
        background_pixel=args.colour,
        event_mask=Xlib.X.ExposureMask | Xlib.X.KeyPressMask | Xlib.X.ButtonPressMask
        | Xlib.X.StructureNotifyMask)
    win.set_wm_name(args.name)
    win.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, args.name.encode())
    win.set_wm_protocols([atom("WM_DELETE_WINDOW")])
    hints: dict[str, object] = {"flags": Xlib.Xutil.PPosition, "x": args.pos[0], "y": args.pos[1]}
    if args.min:
        hints["flags"] = int(hints["flags"]) | Xlib.Xutil.PMinSize  # type: ignore[call-overload]
        hints["min_width"], hints["min_height"] = args.min
    if args.max:
        hints["flags"] = int(hints["flags"]) | Xlib.Xutil.PMaxSize  # type: ignore[call-overload]
        hints["max_width"], hints["max_height"] = args.max
    win.set_wm_normal_hints(hints)
    win.set_wm_hints(flags=Xlib.Xutil.InputHint, input=1)
    if args.undecorated:
        win.change_property(atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, [2, 0, 0, 0, 0])
    if args.above:
        win.change_property(atom("_NET_WM_STATE"), Xlib.Xatom.ATOM, 32, [atom("_NET_WM_STATE_ABOVE")])
    win.map()
    display.flush()

    while True:
        event = display.next_event()
        if event.type == Xlib.X.MapNotify:
            print(f"MAPPED 0x{win.id:x}", flush=True)
        elif event.type == Xlib.X.KeyPress:
            keysym = display.keycode_to_keysym(event.detail, 0)
            print(f"KEY {keysym_name(keysym)}", flush=True)
        elif event.type == Xlib.X.ButtonPress:
            print(f"CLICK {event.event_x} {event.event_y} {event.detail}", flush=True)
        elif event.type == Xlib.X.ClientMessage and event.data[1][0] == atom("WM_DELETE_WINDOW"):
            print("DELETE", flush=True)
            return 0


if __name__ == "__main__":
    sys.exit(main())
