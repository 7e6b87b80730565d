#!/usr/bin/env python3
"""The access-table generator holds the catalog's refusals: a command a set refuses (the host has
no handler for it) can be denied but never allowed, whichever way a capability reaches it, and a
refusal must name a command of its set and give its reason."""
import copy
import json
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import gen_access_table as gen  # noqa: E402

SITE = "https://playnook.example"
with open(ROOT / "tools/access/catalog.json", encoding="utf-8") as file:
    CATALOG = json.load(file)


def resolve(data):
    """The resolved (allowed, denied) tables, or the generator's failure message."""
    try:
        return gen.resolve(gen.Catalog(data), data["capabilities"], SITE)
    except SystemExit as stop:
        return str(stop)


def with_permission(permission):
    data = copy.deepcopy(CATALOG)
    data["capabilities"][0]["permissions"].append(permission)
    return data


def set_of(data, set_id):
    return next(manifest for manifest in data["sets"] if manifest["id"] == set_id)


class RefusedCommands(unittest.TestCase):
    def test_the_catalog_resolves(self):
        self.assertIsInstance(resolve(CATALOG), tuple)

    def test_no_capability_may_allow_a_refused_command(self):
        refused = [(manifest["id"], command) for manifest in CATALOG["sets"]
                   for group in manifest.get("refused", []) for command in group["commands"]]
        self.assertIn(("shell", "execute"), refused)
        for set_id, command in refused:
            key = f"plugin:{gen.command_set_name(set_id)}|{command}"
            with self.subTest(key):
                got = resolve(with_permission(f"{set_id}:allow-{gen.permission_for(command)}"))
                self.assertIsInstance(got, str)
                self.assertIn(f"allows {key}, which {set_id} refuses: ", got)
                # Denying it is fine.
                got = resolve(with_permission(f"{set_id}:deny-{gen.permission_for(command)}"))
                self.assertIn(key, dict(got[1]))

    def test_a_default_set_that_reaches_a_refused_command_is_caught_too(self):
        data = copy.deepcopy(CATALOG)
        set_of(data, "shell")["default"].append("allow-spawn")
        self.assertIn("allows plugin:shell|spawn, which shell refuses: Running programs", resolve(data))

    def test_a_refusal_names_a_command_of_its_set_once_with_its_reason(self):
        cases = [
            ({"commands": ["no_such"], "why": "x"}, "set shell refuses 'no_such', which it does not list"),
            ({"commands": ["open"], "why": ""}, "set shell: a refused group without its reason"),
            ({"commands": ["kill"], "why": "again"}, "set shell refuses 'kill' twice"),
        ]
        for group, message in cases:
            with self.subTest(message):
                data = copy.deepcopy(CATALOG)
                set_of(data, "shell")["refused"].append(group)
                self.assertEqual(resolve(data), f"gen_access_table: {message}")


if __name__ == "__main__":
    unittest.main()
