#!/usr/bin/env python3
"""The generated macOS packaging script, run on Linux with recording stand-ins for codesign,
hdiutil, osascript and plutil: the bundle it assembles, how it signs, and the disk image."""

from __future__ import annotations

import os
import plistlib
import subprocess
import tempfile
import unittest
from pathlib import Path

from packaging_common import HERE, packaging_out, program_manifest, source_dir

TOOLS = ("codesign", "hdiutil", "osascript", "plutil")


class MacosPackageScriptTest(unittest.TestCase):
    def run_script(self, extra_env: dict[str, str]) -> tuple[Path, list[dict]]:
        work = Path(self.enterContext(tempfile.TemporaryDirectory(prefix="playnook-macos-")))
        bin_dir = work / "bin"
        bin_dir.mkdir()
        for tool in TOOLS:  # the stand-in takes the tool's name from the link it is started by
            (bin_dir / tool).symlink_to(HERE / "fake_macos_tool.sh")
        (work / "Volumes").mkdir()
        binary = work / "playnook-desktop"
        binary.write_bytes(b"\xcf\xfa\xed\xfe a built program")
        log = work / "calls.log"
        env = {k: v for k, v in os.environ.items() if k != "PLAYNOOK_CODESIGN_IDENTITY"}
        env.update({"PATH": f"{bin_dir}:{env.get('PATH', '/usr/bin:/bin')}", "FAKE_MACOS_LOG": str(log),
                    "FAKE_VOLUMES": str(work / "Volumes"), "TMPDIR": str(work), **extra_env})
        done = subprocess.run(["bash", str(packaging_out() / "macos" / "make-package.sh"), str(binary),
                               str(work / "out")], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        calls = []
        for line in log.read_text().splitlines():
            tool, *args = line.split("\t")
            calls.append({"tool": tool, "args": args})
        return work, calls

    def test_bundle_signing_and_disk_image(self) -> None:
        m = program_manifest()
        app_name = f"{m['product_name']}.app"
        for identity, suffix in (("", ""), ("Developer ID Application: Playnook (TEAM123456)", " 1")):
            with self.subTest(identity=identity or "ad hoc", volume_suffix=suffix):
                env = {"FAKE_VOLUME_SUFFIX": suffix}
                if identity:
                    env["PLAYNOOK_CODESIGN_IDENTITY"] = identity
                work, calls = self.run_script(env)
                app = work / "out" / app_name
                contents = app / "Contents"

                # The bundle: Info.plist from the manifest, the executable it names, the icon.
                info = plistlib.loads((contents / "Info.plist").read_bytes())
                self.assertEqual((contents / "Info.plist").read_bytes(),
                                 (packaging_out() / "macos" / "Info.plist").read_bytes())
                executable = contents / "MacOS" / info["CFBundleExecutable"]
                self.assertEqual(executable.read_bytes(), (work / "playnook-desktop").read_bytes())
                self.assertTrue(os.access(executable, os.X_OK))
                self.assertEqual((contents / "Resources" / info["CFBundleIconFile"]).read_bytes(),
                                 (source_dir() / "icons" / "icon.icns").read_bytes())
                self.assertEqual((contents / "PkgInfo").read_bytes(), b"APPL????")

                # Signed once, with no entitlements, then verified; the hardened runtime only with
                # an identity, so that an ad-hoc build loads the package manager's libraries.
                signs = [c["args"] for c in calls if c["tool"] == "codesign" and "--sign" in c["args"]]
                self.assertEqual(len(signs), 1, calls)
                sign = signs[0]
                hardened = "--options" in sign and sign[sign.index("--options") + 1] == "runtime"
                self.assertEqual(hardened, bool(identity), sign)
                self.assertEqual(sign[sign.index("--sign") + 1], identity or "-")
                self.assertFalse([a for a in sign if a.startswith("--entitlements")], sign)
                self.assertEqual("--timestamp" in sign, bool(identity), "secure timestamp only with an identity")
                self.assertEqual(sign[-1], str(app))
                self.assertIn(["codesign", "--verify"], [[c["tool"], *c["args"][:1]] for c in calls])
                self.assertLess(calls.index(next(c for c in calls if c["tool"] == "codesign")),
                                calls.index(next(c for c in calls if c["tool"] == "hdiutil")),
                                "signed before it goes into the image")

                # The image's volume: the signed bundle and the Applications link.
                create = next(c["args"] for c in calls if c["tool"] == "hdiutil" and c["args"][0] == "create")
                self.assertEqual(create[create.index("-volname") + 1], m["product_name"])
                volume = work / "Volumes" / (m["product_name"] + suffix)
                self.assertEqual(sorted(p.name for p in volume.iterdir()), ["Applications", app_name])
                self.assertEqual(os.readlink(volume / "Applications"), "/Applications")
                self.assertTrue((volume / app_name / "Contents" / "Info.plist").is_file())

                # Finder lays out the volume under the name it was mounted with; then the image is
                # detached and compressed.
                layout = next(c for c in calls if c["tool"] == "osascript")
                self.assertEqual(layout["args"],
                                 [str(packaging_out() / "macos" / "dmg-layout.applescript"), volume.name])
                self.assertIn("{180, 170}", Path(layout["args"][0]).read_text())
                verbs = [c["args"][0] for c in calls if c["tool"] == "hdiutil"]
                self.assertEqual(verbs, ["create", "attach", "detach", "convert"])
                convert = next(c["args"] for c in calls if c["tool"] == "hdiutil" and c["args"][0] == "convert")
                self.assertEqual(convert[convert.index("-format") + 1], "UDZO")
                self.assertTrue((work / "out" / f"Playnook-Arcade-{m['version']}.dmg").is_file())


if __name__ == "__main__":
    unittest.main()
