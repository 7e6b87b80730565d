#!/usr/bin/env python3
"""Fails when a source file includes a file of a layer it must not depend on.

The layers, from the bottom: the page scripts' headers (web/), the runtime (runtime/), the
backends (backends/NAME/), the application (app/). A layer may include its own files and those
of the layers below it; a backend never includes another backend; only the entry point
(app/main.cpp) names a backend, to join the application with it.

Inside the runtime the same holds between its folders, in the order of RUNTIME_ORDER: a folder
may include its own files and those of the folders before it. Every runtime source sits in one of
those folders, so a new folder has to take its place in the order.

Usage: check_layers.py [ROOT]   (default: the repository this script is in)
       check_layers.py --self-test   (the check must find each violation planted in bad_tree/)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s*"([^"]+)"', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".mm", ".m")

# The runtime's folders, bottom first.
RUNTIME_ORDER = (
    "base",  # vocabulary types, fatal errors, threads, JSON text, the Z85 code: depends on nothing
    "url",  # the URL type
    "access",  # the access table engine
    "context",  # manifest shape, package information, settings, the asset store engine
    "backend",  # the seam a backend implements: the interface, its configuration, window settings
    "commands",  # the command registry, worker pool, path commands and what a handler uses
    "transport",  # host-call wire formats and the dispatcher
    "host",  # the running host: its state, handles, builder, host calls, events, start-up scripts
    "recovery",  # a window's page recovery: policy, timings, the driver
    "backend_rules",  # portable decisions only backends call
)


def layer(path):
    parts = pathlib.PurePosixPath(path).parts
    if not parts:
        return None
    if parts[0] == "backends" and len(parts) > 1:
        return "backends/" + parts[1]
    if parts[0] == "web":
        return "web/app" if parts[-1] == "app_scripts.h" else "web/runtime"
    if parts[0] == "runtime":
        return "runtime/" + parts[1] if len(parts) > 2 else "runtime"
    if parts[0] == "app":
        return "app"
    return None


def top_layer(layer_name):
    return "runtime" if layer_name and layer_name.startswith("runtime") else layer_name


def runtime_rank(layer_name):
    folder = layer_name.partition("/")[2]
    return RUNTIME_ORDER.index(folder) if folder in RUNTIME_ORDER else None


def allowed(source, included):
    """Whether the file `source` (a repository path) may include `included`."""
    src, dst = layer(source), layer(included)
    if dst is None or src is None or src == dst:
        return True
    if top_layer(src) == top_layer(dst) == "runtime":
        below = runtime_rank(src), runtime_rank(dst)
        return None not in below and below[1] <= below[0]
    src, dst = top_layer(src), top_layer(dst)
    if src == "runtime":
        return dst == "web/runtime"
    if src.startswith("backends/"):
        return dst in ("runtime", "web/runtime")
    if src == "app":
        if dst.startswith("backends/"):
            return source == "app/main.cpp"
        return True
    return dst == "web/runtime" if src == "web/app" else False


def violations(root):
    root = pathlib.Path(root)
    found = []
    for top in ("app", "runtime", "backends", "web"):
        for file in sorted((root / top).rglob("*")):
            if file.suffix not in SOURCES or not file.is_file():
                continue
            source = file.relative_to(root).as_posix()
            if top_layer(layer(source)) == "runtime" and runtime_rank(layer(source)) is None:
                found.append(f"{source}: runtime sources belong to a folder of RUNTIME_ORDER")
            text = file.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                if not allowed(source, match.group(1)):
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{source}:{line}: {layer(source)} must not include {match.group(1)}")
    return found


EXPECTED_IN_BAD_TREE = [
    "app/setup_hook.cpp:1: app must not include backends/gtk/gtk_backend.h",
    "runtime/base/reaches_up.cpp:1: runtime/base must not include app/manifest.h",
    "runtime/commands/needs_host.cpp:2: runtime/commands must not include runtime/host/app_handle.h",
    "runtime/loose.h: runtime sources belong to a folder of RUNTIME_ORDER",
    "backends/gtk/other_backend.cpp:1: backends/gtk must not include backends/macos/window.h",
]


def self_test():
    found = violations(pathlib.Path(__file__).resolve().parent / "bad_tree")
    if found != EXPECTED_IN_BAD_TREE:
        print("expected:", *EXPECTED_IN_BAD_TREE, "found:", *found, sep="\n  ")
        return 1
    print("self-test: every planted violation found")
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = violations(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layer direction", file=sys.stderr)
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
