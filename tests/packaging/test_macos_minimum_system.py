#!/usr/bin/env python3
"""The one reader of the oldest macOS a Mach-O object states (packaging/macos/minimum-system.sh),
on real objects: clang 16 makes them for x86_64-apple-macosx10.13 (LC_VERSION_MIN_MACOSX, its
version two lines below the command) and 10.14 (LC_BUILD_VERSION, minos), LLVM's otool reads them
as Apple's does. Then its two users: the dependency script's check of the archives, and the
linkage check of a program."""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from packaging_common import source_dir

OTOOL = "llvm-otool-14"
TOOLS = ("clang-16", "llvm-ar-14", OTOOL)


class MinimumSystemTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        missing = [tool for tool in TOOLS if not shutil.which(tool)]
        assert not missing, f"missing {', '.join(missing)} (scripts/install-deps.sh installs them)"
        cls.work = Path(tempfile.mkdtemp(prefix="playnook-minos-"))
        cls.objects = {}
        for name, system in (("old", "10.13"), ("new", "10.14"), ("main", "10.13")):
            source = cls.work / f"{name}.c"
            source.write_text(f"int {name}_value(void) {{ return 1; }}\n")
            cls.objects[name] = cls.work / f"{name}.o"
            subprocess.run(["clang-16", "-target", f"x86_64-apple-macosx{system}", "-c", str(source), "-o",
                            str(cls.objects[name])], check=True)

    @classmethod
    def tearDownClass(cls) -> None:
        shutil.rmtree(cls.work)

    def run_tool(self, *command: str) -> subprocess.CompletedProcess:
        env = dict(os.environ, OTOOL=OTOOL)
        return subprocess.run(["bash", *command], env=env, capture_output=True, text=True, timeout=60)

    def archive(self, name: str, *members: str) -> Path:
        path = self.work / name
        path.unlink(missing_ok=True)
        subprocess.run(["llvm-ar-14", "rcs", str(path), *(str(self.objects[m]) for m in members)], check=True)
        return path

    def test_each_object_and_each_archive_member_gets_its_line(self) -> None:
        mixed = self.archive("libmixed.a", "old", "new")
        done = self.run_tool(str(source_dir() / "packaging/macos/minimum-system.sh"),
                             str(self.objects["old"]), str(self.objects["new"]), str(mixed))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), [
            f"10.13 {self.objects['old']}", f"10.14 {self.objects['new']}",
            f"10.13 {mixed}(old.o)", f"10.14 {mixed}(new.o)"])

        missing = self.run_tool(str(source_dir() / "packaging/macos/minimum-system.sh"), str(self.work / "absent.o"))
        self.assertEqual(missing.returncode, 1)
        self.assertIn("could not read", missing.stderr)

    def test_dependency_script_accepts_only_archives_of_the_minimum_system(self) -> None:
        script = str(source_dir() / "scripts/macos-deps.sh")
        for members, status, message in ((("old", "main"), 0, "static libraries for macOS 10.13"),
                                         (("old", "new"), 1, "objects state macOS 10.13 10.14 instead of 10.13")):
            with self.subTest(members=members):
                prefix = self.work / "prefix"
                shutil.rmtree(prefix, ignore_errors=True)
                (prefix / "lib").mkdir(parents=True)
                shutil.copy(self.archive("libone.a", *members), prefix / "lib")
                (prefix / "lib" / "libone.dylib").write_bytes(b"a shared copy the linker would prefer")
                done = self.run_tool(script, "--check", str(prefix))
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertIn(message, done.stdout + done.stderr)
                self.assertFalse((prefix / "lib" / "libone.dylib").exists())

    def test_linkage_check_reads_the_program_the_same_way(self) -> None:
        script = str(source_dir() / "packaging/macos/check-linkage.sh")
        done = self.run_tool(script, str(self.objects["old"]), "10.13")
        self.assertEqual((done.returncode, done.stdout.strip()), (0, "0 system libraries, minimum macOS 10.13"),
                         done.stderr)
        done = self.run_tool(script, str(self.objects["new"]), "10.13")
        self.assertEqual(done.returncode, 1)
        self.assertIn("states macOS 10.14 as its minimum, the bundle 10.13", done.stdout)


if __name__ == "__main__":
    unittest.main()
