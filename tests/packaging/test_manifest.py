#!/usr/bin/env python3
"""The packages describe the program that the build compiled: identity, version, icons and the
macOS bundle and disk-image settings in the generated files agree with the program's manifest."""

from __future__ import annotations

import json
import os
import plistlib
import unittest
import xml.etree.ElementTree as ET
from pathlib import PurePosixPath

from packaging_common import packaging_out, program_manifest, read_desktop_entry, validate_linux_metadata


class ProgramManifestTest(unittest.TestCase):
    def test_program_reports_the_packaged_identity(self) -> None:
        m = program_manifest()
        self.assertEqual(m["product_name"], "Playnook Arcade")
        self.assertEqual(m["identifier"], "com.playnook.desktop")
        self.assertEqual(m["version"], "0.5.0")
        self.assertEqual(m["version"], os.environ["PLAYNOOK_PROJECT_VERSION"], "CMake project version")
        self.assertEqual(m["package"]["version"], m["version"])
        self.assertEqual(m["package"]["name"], m["product_name"])
        self.assertEqual(m["package"]["description"], "Playnook Arcade desktop client")
        # No main executable name is set: the executable is the package name, as built.
        self.assertIsNone(m["main_executable_name"])
        self.assertEqual(m["package"]["package_name"], "playnook-desktop")


# Every key of the bundle's Info.plist, and no other: each is a decision about the application.
INFO_PLIST_KEYS = {
    "CFBundleDevelopmentRegion", "CFBundleDisplayName", "CFBundleExecutable", "CFBundleIconFile",
    "CFBundleIdentifier", "CFBundleInfoDictionaryVersion", "CFBundleName", "CFBundlePackageType",
    "CFBundleShortVersionString", "CFBundleVersion", "LSApplicationCategoryType", "LSMinimumSystemVersion",
    "NSHighResolutionCapable", "NSPrincipalClass",
}


def info_plist_key_problems(info: dict) -> list[str]:
    return ([f"missing key {key}" for key in sorted(INFO_PLIST_KEYS - info.keys())] +
            [f"unexpected key {key}" for key in sorted(info.keys() - INFO_PLIST_KEYS)])


class MacosBundleInfoTest(unittest.TestCase):
    def test_info_plist_carries_the_manifest(self) -> None:
        m = program_manifest()
        with open(packaging_out() / "macos" / "Info.plist", "rb") as f:
            info = plistlib.load(f)
        icns = [icon for icon in m["icons"] if icon.endswith(".icns")]
        self.assertEqual(len(icns), 1)
        expected = {
            "CFBundleIdentifier": m["identifier"],
            "CFBundleName": m["product_name"],
            "CFBundleDisplayName": m["product_name"],
            "CFBundleShortVersionString": m["version"],
            # No separate bundle version in the manifest: the version is used.
            "CFBundleVersion": m["macos"]["bundle_version"] or m["version"],
            "CFBundleExecutable": m["package"]["package_name"],
            "CFBundleIconFile": PurePosixPath(icns[0]).name,
            "LSMinimumSystemVersion": m["macos"]["minimum_system_version"],
            "CFBundlePackageType": "APPL",
            "NSHighResolutionCapable": True,
        }
        self.assertEqual({key: info.get(key) for key in expected}, expected)
        self.assertEqual(info["CFBundleIconFile"], "icon.icns")
        self.assertEqual(info["LSMinimumSystemVersion"], "10.13")
        # The bundle name is cut to 15 characters by the system.
        self.assertLessEqual(len(info["CFBundleName"]), 15)
        self.assertEqual(info_plist_key_problems(info), [])
        # A key nobody asked for changes what the application is: LSUIElement takes its Dock icon
        # and menu bar away, a transport exception lets it load plain http.
        for key, value in (("LSUIElement", True), ("NSAppTransportSecurity", {"NSAllowsArbitraryLoads": True})):
            self.assertEqual(info_plist_key_problems(dict(info, **{key: value})), [f"unexpected key {key}"])
        without = dict(info)
        del without["NSPrincipalClass"]
        self.assertEqual(info_plist_key_problems(without), ["missing key NSPrincipalClass"])

    def test_disk_image_layout(self) -> None:
        dmg = program_manifest()["dmg"]
        layout = json.loads((packaging_out() / "macos" / "dmg.json").read_text())
        self.assertEqual(layout["window"], dmg["window_size"])
        self.assertEqual(layout["window"], {"width": 660, "height": 400})
        self.assertIsNone(dmg["window_position"], "the window keeps the system's position")
        self.assertNotIn("position", layout["window"])
        positions = {item["name"]: (item["x"], item["y"]) for item in layout["contents"]}
        app = f"{program_manifest()['product_name']}.app"
        self.assertEqual(positions, {
            app: (dmg["app_position"]["x"], dmg["app_position"]["y"]),
            "Applications": (dmg["application_folder_position"]["x"], dmg["application_folder_position"]["y"]),
        })
        self.assertEqual(positions, {app: (180, 170), "Applications": (480, 170)})
        link = next(item for item in layout["contents"] if item["name"] == "Applications")
        self.assertEqual((link["type"], link["path"]), ("link", "/Applications"))

        # The Finder script that lays the image out uses the same numbers.
        script = (packaging_out() / "macos" / "dmg-layout.applescript").read_text()
        self.assertRegex(script, r"\(item 1 of b\) \+ 660, \(item 2 of b\) \+ 400\}")
        self.assertIn(f'set position of item "{app}" of container window to {{180, 170}}', script)
        self.assertIn('set position of item "Applications" of container window to {480, 170}', script)


class LinuxMetadataTest(unittest.TestCase):
    def test_desktop_entry_and_metainfo(self) -> None:
        m = program_manifest()
        linux = packaging_out() / "linux"
        desktop = linux / f"{m['identifier']}.desktop"
        metainfo = linux / f"{m['identifier']}.metainfo.xml"
        validate_linux_metadata(self, desktop, metainfo)

        entry = read_desktop_entry(desktop)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], m["product_name"])
        self.assertEqual(entry["Comment"], m["package"]["description"])
        self.assertEqual(entry["Exec"], m["package"]["package_name"])
        self.assertEqual(entry["Icon"], m["identifier"])
        self.assertIn("Game", entry["Categories"].split(";"))

        root = ET.parse(metainfo).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), m["identifier"])
        self.assertEqual(root.findtext("name"), m["product_name"])
        self.assertEqual(root.findtext("summary"), m["package"]["description"])
        # The description says more than the summary does.
        self.assertNotIn(m["package"]["description"], [p.text for p in root.findall("description/p")])
        rating = root.find("content_rating")
        self.assertIsNotNone(rating, "software centres show a game's content rating")
        self.assertEqual(rating.get("type"), "oars-1.1")
        self.assertEqual(root.findtext("launchable[@type='desktop-id']"), desktop.name)
        self.assertEqual(root.findtext("provides/binary"), m["package"]["package_name"])
        releases = root.findall("releases/release")
        self.assertEqual([r.get("version") for r in releases], [m["version"]])
        self.assertRegex(releases[0].get("date", ""), r"^\d{4}-\d{2}-\d{2}$")


if __name__ == "__main__":
    unittest.main()
