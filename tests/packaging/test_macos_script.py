#!/usr/bin/env python3
"""The generated macOS packaging script, run on Linux with recording stand-ins for codesign,
hdiutil, osascript, otool and plutil: the bundle it assembles, how and when it signs, what it
accepts a program linking, and the disk image."""

from __future__ import annotations

import os
import plistlib
import subprocess
import tempfile
import unittest
from pathlib import Path

from packaging_common import HERE, packaging_out, program_manifest, source_dir

TOOLS = ("codesign", "hdiutil", "osascript", "otool", "plutil")
SYSTEM_LIBRARIES = "/usr/lib/libc++.1.dylib\n/System/Library/Frameworks/WebKit.framework/Versions/A/WebKit"


def sealed_changes(bundle: Path, sealed: Path) -> list[str]:
    """Files of `bundle` added, changed or removed after codesign sealed it (the stand-in's record)."""
    if not sealed.is_file():
        return ["never signed"]
    then = dict(reversed(line.split(maxsplit=1)) for line in sealed.read_text().splitlines())
    now = {}
    for path in sorted(bundle.rglob("*")):
        if path.is_file():
            done = subprocess.run(["sha256sum", str(path)], capture_output=True, text=True, check=True)
            now["./" + str(path.relative_to(bundle))] = done.stdout.split()[0]
    return sorted(name for name in then.keys() | now.keys() if then.get(name) != now.get(name))


class MacosPackageScriptTest(unittest.TestCase):
    def run_script(self, extra_env: dict[str, str], options: tuple[str, ...] = (), script: Path | None = None,
                   expect_status: int = 0) -> tuple[Path, list[dict]]:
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
                    "FAKE_VOLUMES": str(work / "Volumes"), "TMPDIR": str(work),
                    "FAKE_OTOOL_LIBRARIES": SYSTEM_LIBRARIES, "FAKE_OTOOL_MINIMUM": "10.13", **extra_env})
        script = script or packaging_out() / "macos" / "make-package.sh"
        done = subprocess.run(["bash", str(script), *options, str(binary), str(work / "out")], env=env,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, expect_status, done.stdout + done.stderr)
        self.output = done.stdout + done.stderr
        calls = []
        for line in (log.read_text() if log.exists() else "").splitlines():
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
                self.assertEqual(info["LSApplicationCategoryType"], "public.app-category.games")

                # Signed once, with no entitlements, then verified; the hardened runtime only with
                # an identity, so that an ad-hoc build loads the package manager's libraries.
                signs = [c["args"] for c in calls
                         if c["tool"] == "codesign" and "--sign" in c["args"] and c["args"][-1] == str(app)]
                self.assertEqual(len(signs), 1, calls)
                sign = signs[0]
                hardened = "--options" in sign and sign[sign.index("--options") + 1] == "runtime"
                self.assertEqual(hardened, bool(identity), sign)
                self.assertEqual(sign[sign.index("--sign") + 1], identity or "-")
                self.assertFalse([a for a in sign if a.startswith("--entitlements")], sign)
                self.assertEqual("--timestamp" in sign, bool(identity), "secure timestamp only with an identity")
                self.assertEqual(sign[-1], str(app))
                self.assertEqual(sealed_changes(app, work / "calls.log.sealed"), [], "changed after signing")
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
                dmg = work / "out" / f"Playnook-Arcade-{m['version']}.dmg"
                self.assertTrue(dmg.is_file())

                # The linkage was checked before the image; the image is signed when the bundle has
                # an identity, after it is made.
                self.assertEqual([c["args"][0] for c in calls if c["tool"] == "otool"], ["-L", "-l"])
                image_signs = [c["args"] for c in calls if c["tool"] == "codesign" and c["args"][-1] == str(dmg)]
                if identity:
                    self.assertEqual(image_signs[0][image_signs[0].index("--sign") + 1], identity)
                    self.assertGreater(calls.index({"tool": "codesign", "args": image_signs[0]}),
                                       calls.index(next(c for c in calls if c["args"][:1] == ["convert"])))
                else:
                    self.assertEqual(image_signs, [], "an ad-hoc signature on an image proves nothing")

    def test_bundle_only_makes_no_disk_image(self) -> None:
        work, calls = self.run_script({}, options=("--bundle-only",))
        self.assertEqual(sorted({c["tool"] for c in calls}), ["codesign", "plutil"])
        self.assertEqual(sorted(p.name for p in (work / "out").iterdir()), [f"{program_manifest()['product_name']}.app"])

    def test_program_linking_outside_the_system_or_stating_another_minimum_is_refused(self) -> None:
        # (libraries, stated minimum, what the refusal says; None: accepted)
        cases = [
            (SYSTEM_LIBRARIES, "10.13", None),
            (SYSTEM_LIBRARIES + "\n/usr/local/opt/brotli/lib/libbrotlidec.1.dylib", "10.13",
             "outside /usr/lib and /System: /usr/local/opt/brotli/lib/libbrotlidec.1.dylib"),
            ("@rpath/libpcre2-8.0.dylib", "10.13", "@rpath/libpcre2-8.0.dylib"),
            (SYSTEM_LIBRARIES, "15.0", "states macOS 15.0 as its minimum, the bundle 10.13"),
            (SYSTEM_LIBRARIES, "", "states no minimum system"),
        ]
        for libraries, minimum, refusal in cases:
            with self.subTest(libraries=libraries, minimum=minimum):
                _, calls = self.run_script({"FAKE_OTOOL_LIBRARIES": libraries, "FAKE_OTOOL_MINIMUM": minimum},
                                           expect_status=1 if refusal else 0)
                made_image = any(c["tool"] == "hdiutil" for c in calls)
                if refusal:
                    self.assertIn(refusal, self.output)
                    self.assertFalse(made_image)
                else:
                    self.assertTrue(made_image)

    def test_a_file_copied_into_the_bundle_after_signing_is_found(self) -> None:
        # A packaging script that copies the icon after codesign: the bundle's seal is then broken.
        work, _ = self.run_script({}, script=HERE / "fixtures" / "icon_after_signing.sh")
        self.assertEqual(sealed_changes(work / "out" / "Late.app", work / "calls.log.sealed"),
                         ["./Contents/Resources/icon.icns"])


if __name__ == "__main__":
    unittest.main()
