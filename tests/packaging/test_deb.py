#!/usr/bin/env python3
"""The Debian package: built with CPack from the build tree, unpacked into a scratch root (the
system is left alone), its metadata and files checked, and the unpacked client started under
Xvfb against the stand-in site."""

from __future__ import annotations

import os
import re
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
from datetime import datetime
from pathlib import Path

from packaging_common import (env_path, png_size, program_manifest, read_desktop_entry, source_dir,
                              validate_linux_metadata)

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from harness import MAIN_TITLE, SPLASH_TITLE, E2ETestCase, site_port_from_env  # noqa: E402

SPLASH_ACCENT = (0xE8, 0x79, 0xF9)  # the splash page's accent (wordmark dot, spinner)
LOBBY_BUTTON = (0x58, 0x65, 0xF2)   # the stand-in lobby's sign-in button

deb: Path
root: Path  # the unpacked package


def setUpModule() -> None:
    global deb, root
    scratch = tempfile.TemporaryDirectory(prefix="playnook-deb-")
    unittest.addModuleCleanup(scratch.cleanup)
    out = Path(scratch.name) / "out"
    started = time.monotonic()
    done = subprocess.run([str(env_path("PLAYNOOK_CPACK")), "--config", str(env_path("PLAYNOOK_CPACK_CONFIG")),
                           "-G", "DEB", "-B", str(out)], capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"cpack failed:\n{done.stdout}{done.stderr}")
    debs = sorted(out.glob("*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"expected one .deb in {out}, found {debs}")
    deb = debs[0]
    root = Path(scratch.name) / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True, timeout=60)
    print(f"\n{deb.name}: {deb.stat().st_size} bytes, built in {time.monotonic() - started:.1f}s",
          file=sys.stderr)
    os.environ["PLAYNOOK_CLIENT"] = str(root / "usr" / "bin" / "playnook-desktop")


def control(field: str) -> str:
    return subprocess.run(["dpkg-deb", "-f", str(deb), field], capture_output=True, text=True, check=True,
                          timeout=30).stdout.strip()


def depends_names(depends: str) -> set[str]:
    """Package names in a Depends field, alternatives included, without versions."""
    return {re.sub(r"[\s(].*", "", alt.strip()) for item in depends.split(",") for alt in item.split("|")}


class DebPackageTest(unittest.TestCase):
    def test_control_fields(self) -> None:
        m = program_manifest()
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        self.assertEqual(deb.name, f"{m['package']['package_name']}_{m['version']}_{arch}.deb")
        self.assertEqual(control("Package"), m["package"]["package_name"])
        self.assertEqual(control("Version"), m["version"])
        self.assertEqual(control("Architecture"), arch)
        # Not "games": Debian keeps games' programs in /usr/games, and this one is in /usr/bin.
        self.assertEqual(control("Section"), "web")
        # An e-mail address, as Debian asks of a maintainer.
        self.assertRegex(control("Maintainer"),
                         rf"^{re.escape(m['package']['authors'])} <[^@<>\s]+@[^@<>\s]+\.[a-z]+>$")

    def test_extended_description_is_the_appstream_description(self) -> None:
        # The synopsis is the program's description; the paragraphs below it are the ones software
        # centres show, wrapped to Debian's 80 columns.
        synopsis, *body = control("Description").split("\n")
        self.assertEqual(synopsis, program_manifest()["package"]["description"])
        self.assertTrue(body, "an extended description")
        for line in body:
            with self.subTest(line=line):
                self.assertLessEqual(len(line), 80)
        paragraphs = [" ".join(chunk.split()) for chunk in "\n".join(body).split("\n .\n")]
        metainfo = ET.parse(root / f"usr/share/metainfo/{program_manifest()['identifier']}.metainfo.xml")
        self.assertEqual(paragraphs, [p.text for p in metainfo.getroot().findall("description/p")])

    def test_dependencies_cover_every_library_the_program_links(self) -> None:
        depends = control("Depends")
        names = depends_names(depends)
        # Computed by dpkg-shlibdeps: versioned, from the libraries' symbol files.
        self.assertRegex(depends, r"libwebkit2gtk-4\.1-0 \(>= [^)]+\)")
        self.assertRegex(depends, r"libgtk-3-0 \(>= [^)]+\)")
        dynamic = subprocess.run(["readelf", "-d", os.environ["PLAYNOOK_CLIENT"]], capture_output=True,
                                 text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertIn("libwebkit2gtk-4.1.so.0", needed)
        owners: dict[str, set[str]] = {soname: set() for soname in needed}
        found = subprocess.run(["dpkg", "-S", *(f"*/{soname}" for soname in needed)], capture_output=True,
                               text=True, timeout=60).stdout
        for line in found.splitlines():
            packages, path = line.split(": ", 1)
            if Path(path).name in owners:
                owners[Path(path).name] |= {p.split(":")[0].strip() for p in packages.split(",")}
        for soname, packages in owners.items():
            with self.subTest(library=soname):
                self.assertTrue(packages & names, f"{soname} comes from {packages}; Depends: {depends}")

    def test_sound_and_common_codecs_come_with_the_package(self) -> None:
        # Without these, installs that skip recommendations play no sound, or no AAC and H.264.
        self.assertLessEqual({"gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-libav"},
                             depends_names(control("Depends")))
        self.assertEqual(depends_names(control("Recommends")), {"gstreamer1.0-plugins-bad", "gstreamer1.0-gl"})

    def test_first_run_path_installs_the_default_opener(self) -> None:
        # scripts/run.sh installs with scripts/install-deps.sh, then builds with the default opener:
        # without its package every external link of that first run would fail.
        opener = "/usr/bin/xdg-open"
        options = (source_dir() / "cmake" / "Options.cmake").read_text()
        self.assertIn(f'set(_playnook_default_opener "{opener}")', options)
        owner = subprocess.run(["dpkg-query", "-S", opener], capture_output=True, text=True, timeout=30)
        self.assertEqual(owner.returncode, 0, f"{opener} is not installed: {owner.stderr}")
        package = owner.stdout.split(":")[0].strip()
        script = (source_dir() / "scripts" / "install-deps.sh").read_text()
        listed = re.search(r"^packages=\((.*?)^\)", script, re.S | re.M)
        self.assertIsNotNone(listed)
        words = {word for line in listed.group(1).splitlines() for word in line.split("#")[0].split()}
        self.assertIn(package, words, "scripts/install-deps.sh must install the default opener's package")

    def test_installed_files(self) -> None:
        m = program_manifest()
        ident = m["identifier"]
        files = sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())
        hicolor = {"32x32": "icons/32x32.png", "128x128": "icons/128x128.png", "256x256": "icons/128x128@2x.png"}
        self.assertEqual(files, sorted([
            "usr/bin/playnook-desktop",
            f"usr/share/applications/{ident}.desktop",
            f"usr/share/metainfo/{ident}.metainfo.xml",
            *(f"usr/share/icons/hicolor/{size}/apps/{ident}.png" for size in hicolor),
            "usr/share/doc/playnook-desktop/copyright",
            "usr/share/doc/playnook-desktop/changelog.gz",
            "usr/share/man/man1/playnook-desktop.1.gz",
        ]))
        program = root / "usr" / "bin" / "playnook-desktop"
        self.assertEqual(stat.S_IMODE(program.stat().st_mode), 0o755)
        sections = subprocess.run(["readelf", "-S", str(program)], capture_output=True, text=True,
                                  check=True).stdout
        self.assertNotIn(".debug_info", sections, "the packaged program is stripped")

        # Every PNG of the program's icon list, at the size it really is.
        self.assertEqual(sorted(hicolor.values()), sorted(i for i in m["icons"] if i.endswith(".png")))
        for size, source in hicolor.items():
            installed = root / f"usr/share/icons/hicolor/{size}/apps/{ident}.png"
            with self.subTest(size=size):
                self.assertEqual(installed.read_bytes(), (source_dir() / source).read_bytes())
                width, height = png_size(installed)
                self.assertEqual(f"{width}x{height}", size)

        desktop = root / f"usr/share/applications/{ident}.desktop"
        validate_linux_metadata(self, desktop, root / f"usr/share/metainfo/{ident}.metainfo.xml")
        entry = read_desktop_entry(desktop)
        self.assertTrue((root / "usr/bin" / entry["Exec"]).is_file(), "Exec names the installed program")
        self.assertEqual(entry["Icon"], ident)

    def test_changelog_describes_this_package(self) -> None:
        changelog = root / "usr/share/doc/playnook-desktop/changelog.gz"
        fields = {field: subprocess.run(["dpkg-parsechangelog", "-l", str(changelog), "-S", field],
                                        capture_output=True, text=True, check=True, timeout=30).stdout.strip()
                  for field in ("Source", "Version", "Maintainer", "Date")}
        self.assertEqual(fields["Source"], control("Package"))
        self.assertEqual(fields["Version"], control("Version"))
        self.assertEqual(fields["Maintainer"], control("Maintainer"))
        metainfo = ET.parse(root / f"usr/share/metainfo/{program_manifest()['identifier']}.metainfo.xml")
        released = metainfo.getroot().find("releases/release").get("date")
        self.assertEqual(datetime.strptime(fields["Date"], "%a, %d %b %Y %H:%M:%S %z").date().isoformat(),
                         released)


# Lintian hints kept on purpose, and why. They are listed, never failed; only errors fail.
KEPT_LINTIAN_HINTS = {
    "binary-has-unneeded-section": "CPack strips with plain strip, which keeps the compilers' .comment "
                                   "version notes (a few hundred bytes)",
    "hardening-no-bindnow": "the build's own flags, not dpkg-buildflags; a Debian source package would "
                            "add -Wl,-z,now",
    "hardening-no-fortify-functions": "the build's own flags, not dpkg-buildflags; a Debian source package "
                                      "would add -D_FORTIFY_SOURCE=2",
}


class LintianTest(unittest.TestCase):
    def test_lintian_reports_no_errors(self) -> None:
        # Run as CI runs it, as root when the build is (lintian refuses root unless told).
        command = ["lintian", "--display-info", "--no-tag-display-limit", "--fail-on", "error", str(deb)]
        if os.geteuid() == 0:
            command.insert(1, "--allow-root")
        try:
            done = subprocess.run(command, capture_output=True, text=True, timeout=300)
        except FileNotFoundError:
            self.fail("lintian is not installed (scripts/install-deps.sh installs it)")
        hints = re.findall(r"^([A-Z]): \S+: (\S+)(.*)$", done.stdout, re.M)
        listed = [f"{level}: {tag}{rest}  -- {KEPT_LINTIAN_HINTS.get(tag, 'no reason recorded')}"
                  for level, tag, rest in hints]
        print("\nlintian:\n" + ("\n".join(listed) or "no hints"), file=sys.stderr)
        report = f"{' '.join(command)}:\n{done.stdout}{done.stderr}"
        self.assertEqual([tag for level, tag, _ in hints if level == "E"], [], report)
        self.assertEqual(done.returncode, 0, report)


@unittest.skipUnless(site_port_from_env(), "the build's site address is not the loopback stand-in")
class InstalledClientTest(E2ETestCase):
    def test_unpacked_client_shows_splash_then_main_window(self) -> None:
        # The lobby answers late, so the splash stays up until its page has painted (the first
        # web view takes seconds to paint on a busy machine).
        self.site.control(arcade_delay_ms=8000)
        client = self.launch_client()
        self.assertEqual(Path(client.binary), root / "usr/bin/playnook-desktop")

        # The splash with its embedded page painted (the page's accent colour).
        splash = self.x.wait_window(SPLASH_TITLE, viewable=True, timeout=20, client=client)
        self.assertEqual(splash.pid(), client.pid)
        shot = splash.wait_image(lambda image: image.count_near(SPLASH_ACCENT, 60) > 20, timeout=15,
                                 message="the splash page to paint")
        shot.save_png(self.artifacts / "splash.png")

        # Then the main window on the site's lobby, painted (its sign-in button).
        main = self.x.wait_window(MAIN_TITLE, viewable=True, timeout=25, client=client)
        self.x.wait_no_window(SPLASH_TITLE)
        self.assertTrue(self.site.wait_page("/arcade")["data"]["snapshot"]["bridge"])
        shot = main.wait_image(lambda image: image.count_near(LOBBY_BUTTON, 10) > 500, timeout=10,
                               message="the lobby to paint")
        shot.save_png(self.artifacts / "main.png")

        # The desktop entry names the window class the running program has, so desktops match
        # its windows to the entry.
        entry = read_desktop_entry(root / f"usr/share/applications/{program_manifest()['identifier']}.desktop")
        instance = main.prop("WM_CLASS").split(b"\0")[0].decode()
        self.assertEqual(entry["StartupWMClass"], instance)

        main.close()
        self.assertEqual(client.wait(15), 0, client.stderr())


if __name__ == "__main__":
    unittest.main()
