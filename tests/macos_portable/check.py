#!/usr/bin/env python3
"""Compiles the portable core (runtime/, app/) as a macOS 10.13 build would see it.

A Mac build of the portable code fails where Linux never shows it: calls GNU/Linux has and
macOS lacks (pipe2, dup3, close_range, ...) and C++ library parts newer than the oldest macOS
the program supports (std::filesystem needs 10.15). This check finds both on Linux:

- clang 16 with LLVM's C++ library (close to the one Xcode ships), targeting x86_64 macOS
  10.13, so the library's availability markup and clang's judgement of it apply;
- without _GNU_SOURCE (clang defines none for an Apple target), so glibc's headers show POSIX,
  X/Open and BSD calls, as Darwin's do, and hide the GNU ones;
- each file compiled with its own command from the build's compile_commands.json: the same
  include paths, definitions and warning flags, in the same order, as the real build, and
  -Werror after them whether or not the build sets it (PLAYNOOK_WERROR).

The headers it needs beside the system's come from two places: darwin/ holds small headers
that make glibc's read as Darwin's (committed, written here): what Darwin declares and glibc
does not; the signal-set calls Darwin defines as macros, so a qualified ::sigemptyset fails;
getentropy only in <sys/random.h>; Linux-only names glibc shows in POSIX headers (getrandom,
SOCK_CLOEXEC, MSG_NOSIGNAL, accept4) poisoned and Linux-only headers (<sys/epoll.h>, ...) made
errors; sprintf deprecated and aligned_alloc marked macOS 10.15, as Darwin's headers mark them.
What only Darwin's own C headers show (int64_t is long long there) stays unseen. The C++ library's
__config_site is regenerated into the work directory on every run from the installed one,
without the line by which Debian switches Apple's availability markup off.

Usage:
  check.py --clang CLANG --build BUILD_DIR --source SOURCE_DIR --work WORK_DIR
      every runtime/ and app/ source of the build (generated ones included); fails when one
      does not compile, or when a source file of those folders is missing from the build.
  check.py ... --expect-error PATTERN FIXTURE
      compiles FIXTURE with the flags of the launcher's source; passes only when the check
      rejects it with a diagnostic matching PATTERN.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

# The folders whose code must build for macOS, and the build targets that compile it.
PORTABLE_FOLDERS = ("runtime", "app")
PORTABLE_TARGETS = ("playnook_runtime", "playnook_app", "playnook_runtime_scripts", "playnook_app_scripts",
                    "playnook-desktop")
# The source whose flags a fixture borrows.
FIXTURE_FLAGS_FROM = "app/shell/launcher.cpp"


def generate_config_site(clang, work):
    """The installed __config_site without Debian's switch that hides Apple's availability."""
    resource = subprocess.run([clang, "-print-resource-dir"], check=True, capture_output=True,
                              text=True).stdout.strip()
    llvm = pathlib.Path(resource).parents[2]  # <llvm>/lib/clang/<version>
    libcxx = llvm / "include" / "c++" / "v1"
    lines = (libcxx / "__config_site").read_text().splitlines(keepends=True)
    kept = [line for line in lines if "_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS" not in line]
    if len(kept) == len(lines):
        sys.exit(f"{libcxx}/__config_site: the availability switch was not found; the check would see nothing")
    cxx = work / "cxx"
    cxx.mkdir(parents=True, exist_ok=True)
    (cxx / "__config_site").write_text("".join(kept))
    return libcxx, resource, cxx


def mac_flags(clang, work):
    libcxx, resource, config_site = generate_config_site(clang, work)
    return [
        "-fsyntax-only", "-std=c++20", "-target", "x86_64-apple-macosx10.13",
        # clang predefines these as nullability keywords for Apple targets; glibc uses the names.
        "-U__nonnull", "-U__nullable", "-U__null_unspecified",
        "-D_POSIX_C_SOURCE=200809L", "-D_XOPEN_SOURCE=700", "-D_DEFAULT_SOURCE",
        # On a Mac nlohmann-json sees the old target itself and leaves std::filesystem alone.
        "-DJSON_HAS_FILESYSTEM=0", "-DJSON_HAS_EXPERIMENTAL_FILESYSTEM=0",
        "-stdlib=libc++", "-nostdinc++",
        "-isystem", str(config_site), "-isystem", str(libcxx),
        "-isystem", str(HERE / "darwin"), "-isystem", f"{resource}/include",
        "-isystem", "/usr/include/x86_64-linux-gnu", "-isystem", "/usr/include",
    ]


def project_flags(command):
    """The build's own arguments for one file, without compiler, output, dependency files and source."""
    args = shlex.split(command)
    args = args[2:] if pathlib.Path(args[0]).name == "ccache" else args[1:]
    kept = []
    skip_next = False
    for arg in args:
        if skip_next:
            skip_next = False
        elif arg in ("-o", "-MT", "-MF", "-MQ"):
            skip_next = True
        elif arg not in ("-c", "-MD", "-MMD"):
            kept.append(arg)
    return kept


def target_of(entry):
    match = re.search(r"CMakeFiles/([^/]+)\.dir/", entry["command"])
    return match.group(1) if match else None


def portable_entries(build, source):
    entries = json.loads((build / "compile_commands.json").read_text())
    chosen = {}
    for entry in entries:
        file = pathlib.Path(entry["file"]).resolve()
        inside_source = any(file.is_relative_to(source / folder) for folder in PORTABLE_FOLDERS)
        generated = file.is_relative_to(build) and target_of(entry) in PORTABLE_TARGETS
        if inside_source or generated:
            chosen[file] = entry
    return chosen


def compile_one(clang, flags, entry, file):
    # Warnings as errors whatever the build was configured with: the Mac build of the workflow
    # takes them so, and a deprecation (sprintf) is only a warning.
    arguments = [clang, *flags, *[a for a in project_flags(entry["command"]) if a != entry["file"]], "-Werror",
                 str(file)]
    result = subprocess.run(arguments, cwd=entry["directory"], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def check_all(clang, flags, build, source, jobs):
    entries = portable_entries(build, source)
    unbuilt = sorted(str(path.relative_to(source)) for folder in PORTABLE_FOLDERS
                     for path in (source / folder).rglob("*.cpp") if path.resolve() not in entries)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = {file: pool.submit(compile_one, clang, flags, entry, file) for file, entry in entries.items()}
        for file, future in sorted(results.items()):
            status, output = future.result()
            if status != 0:
                failed.append(str(file))
                print(output, end="")
    for name in unbuilt:
        print(f"{name}: not in the build's compile commands, so not checked")
    print(f"{len(entries)} files checked as macOS 10.13 sees them; {len(failed)} rejected")
    for name in failed:
        print(f"  rejected: {name}")
    return 0 if not failed and not unbuilt else 1


def check_fixture(clang, flags, build, source, pattern, fixture):
    entries = portable_entries(build, source)
    reference = entries.get((source / FIXTURE_FLAGS_FROM).resolve())
    if reference is None:
        sys.exit(f"{FIXTURE_FLAGS_FROM} is not in the build's compile commands")
    status, output = compile_one(clang, flags, reference, pathlib.Path(fixture).resolve())
    print(output, end="")
    if status == 0:
        print(f"{fixture}: accepted, but a macOS 10.13 build must reject it")
        return 1
    if not re.search(pattern, output):
        print(f"{fixture}: rejected, but not with an error matching '{pattern}'")
        return 1
    print(f"{fixture}: rejected as expected")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clang", required=True)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--expect-error", nargs=2, metavar=("PATTERN", "FIXTURE"))
    options = parser.parse_args()
    build, source = options.build.resolve(), options.source.resolve()
    flags = mac_flags(options.clang, options.work)
    if options.expect_error:
        return check_fixture(options.clang, flags, build, source, *options.expect_error)
    return check_all(options.clang, flags, build, source, max(1, options.jobs))


if __name__ == "__main__":
    sys.exit(main())
