#!/usr/bin/env python3
"""Renders tools/art/logo.svg into web/logo.png and the five files of icons/.

Run by hand after changing the artwork; the outputs are checked in and the build
only reads them. Needs rsvg-convert (Debian package librsvg2-bin) and nothing but
the Python standard library otherwise.

Every PNG written here has exactly the chunks IHDR, sRGB (relative colorimetric),
pHYs (2835 pixels per metre), one IDAT and IEND: no text, time, gamma or profile
chunk, so the files are the same from one run to the next.

Usage: render_logo.py [REPO_ROOT]   (default: two directories above this file)
"""

import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
LOGO_SIZE = 1024
# The drawing must keep clear of these edges (inclusive pixel bounds of any non-transparent pixel).
LOGO_BOUNDS = {"x_min": 16, "x_max": 990, "y_min": 100, "y_max": 923}
PNG_ICON_FILES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}
# icns entry types that hold a PNG, by pixel size (ic10 is the 512pt@2x slot).
ICNS_TYPES = [(b"icp4", 16), (b"icp5", 32), (b"icp6", 64), (b"ic07", 128),
              (b"ic08", 256), (b"ic09", 512), (b"ic10", 1024)]
ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]


def render_rgba(svg: pathlib.Path, size: int) -> bytes:
    """Rasterises the SVG at size x size and returns straight RGBA rows, top to bottom."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "render.png"
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                        "--format", "png", "--output", str(out), str(svg)], check=True)
        return decode_rgba8(out.read_bytes(), size)


def chunks(data: bytes):
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    pos = len(PNG_SIGNATURE)
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def decode_rgba8(data: bytes, size: int) -> bytes:
    """Decodes an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes)."""
    header = None
    compressed = bytearray()
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    if header != (size, size, 8, 6, 0, 0, 0):
        raise ValueError(f"unexpected PNG header {header}")
    raw = zlib.decompress(bytes(compressed))
    stride = size * 4
    rows = []
    previous = bytearray(stride)
    for y in range(size):
        start = y * (stride + 1)
        row = unfilter(raw[start], bytearray(raw[start + 1:start + 1 + stride]), previous)
        rows.append(bytes(row))
        previous = row
    return b"".join(rows)


def paeth(a: int, b: int, c: int) -> int:
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(kind: int, row: bytearray, prev: bytearray) -> bytearray:
    if kind == 0:
        return row
    for i in range(len(row)):
        left = row[i - 4] if i >= 4 else 0
        up = prev[i]
        if kind == 1:
            row[i] = (row[i] + left) & 0xFF
        elif kind == 2:
            row[i] = (row[i] + up) & 0xFF
        elif kind == 3:
            row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            row[i] = (row[i] + paeth(left, up, prev[i - 4] if i >= 4 else 0)) & 0xFF
        else:
            raise ValueError(f"bad filter type {kind}")
    return row


def filtered_rows(rgba: bytes, size: int) -> bytes:
    """Filters each row with None, Sub or Up, whichever has the smallest sum of
    absolute values (the usual heuristic); flat cartoon colours gain little from more."""
    stride = size * 4
    out = bytearray()
    previous = bytes(stride)
    for y in range(size):
        row = rgba[y * stride:(y + 1) * stride]
        sub = bytes((row[i] - (row[i - 4] if i >= 4 else 0)) & 0xFF for i in range(stride))
        up = bytes((row[i] - previous[i]) & 0xFF for i in range(stride))
        candidates = [(0, row), (1, sub), (2, up)]
        cost = lambda item: sum(v if v < 128 else 256 - v for v in item[1])  # noqa: E731
        kind, data = min(candidates, key=cost)
        out.append(kind)
        out += data
        previous = row
    return bytes(out)


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def encode_png(rgba: bytes, size: int) -> bytes:
    # Fully transparent pixels carry no colour; zero them so they compress to nothing.
    pixels = bytearray(rgba)
    for i in range(0, len(pixels), 4):
        if pixels[i + 3] == 0:
            pixels[i:i + 3] = b"\0\0\0"
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    srgb = bytes([1])  # relative colorimetric
    phys = struct.pack(">IIB", 2835, 2835, 1)  # 72 dpi, unit: metre
    idat = zlib.compress(filtered_rows(bytes(pixels), size), 9)
    return (PNG_SIGNATURE + chunk(b"IHDR", ihdr) + chunk(b"sRGB", srgb) + chunk(b"pHYs", phys)
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def opaque_bounds(rgba: bytes, size: int):
    xs, ys = [], []
    stride = size * 4
    for y in range(size):
        alphas = rgba[y * stride + 3:(y + 1) * stride:4]
        hits = [x for x, a in enumerate(alphas) if a]
        if hits:
            xs += (hits[0], hits[-1])
            ys.append(y)
    return min(xs), max(xs), min(ys), max(ys)


def icns(pngs: dict) -> bytes:
    entries = b"".join(kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size]
                       for kind, size in ICNS_TYPES)
    return b"icns" + struct.pack(">I", 8 + len(entries)) + entries


def ico(pngs: dict) -> bytes:
    header = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    offset = len(header) + 16 * len(ICO_SIZES)
    directory, images = b"", b""
    for size in ICO_SIZES:
        data = pngs[size]
        side = size if size < 256 else 0  # 0 stands for 256 in the directory
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return header + directory + images


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    svg = root / "tools" / "art" / "logo.svg"
    sizes = sorted({LOGO_SIZE, *PNG_ICON_FILES.values(), *(s for _, s in ICNS_TYPES), *ICO_SIZES})
    pngs = {}
    for size in sizes:
        rgba = render_rgba(svg, size)
        if size == LOGO_SIZE:
            x_min, x_max, y_min, y_max = opaque_bounds(rgba, size)
            print(f"logo drawing spans x {x_min}-{x_max}, y {y_min}-{y_max}")
            if (x_min < LOGO_BOUNDS["x_min"] or x_max > LOGO_BOUNDS["x_max"]
                    or y_min < LOGO_BOUNDS["y_min"] or y_max > LOGO_BOUNDS["y_max"]):
                print(f"render_logo: drawing leaves the allowed box {LOGO_BOUNDS}", file=sys.stderr)
                return 1
        pngs[size] = encode_png(rgba, size)
    outputs = {root / "web" / "logo.png": pngs[LOGO_SIZE]}
    for name, size in PNG_ICON_FILES.items():
        outputs[root / "icons" / name] = pngs[size]
    outputs[root / "icons" / "icon.icns"] = icns(pngs)
    outputs[root / "icons" / "icon.ico"] = ico(pngs)
    for path, data in outputs.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"wrote {path.relative_to(root)} ({len(data)} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
