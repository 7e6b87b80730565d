#!/usr/bin/env python3
"""Resolves the capabilities of tools/access/catalog.json into the compiled access table.

Writes one C++ source that defines the permission catalog (`permission_catalog()`) and the
resolved access records (`compiled_access_records()`), so the grants are typed once, in the
catalog, and the program carries only their resolution. A capability that allows a command its
set refuses (the set's "refused" groups: commands the host deliberately offers no handler for)
stops the build.

Usage: gen_access_table.py --catalog FILE --site-url URL --output FILE
"""
import argparse
import json
import re
import sys
import urllib.parse

SITE_ORIGIN = "SITE_ORIGIN"
APP_COMMANDS_SET = "__app-acl__"


def fail(message):
    sys.exit(f"gen_access_table: {message}")


def site_origin(url):
    """scheme://host[:port] of the site address; its path is not part of the origin."""
    parts = urllib.parse.urlsplit(url)
    if parts.scheme not in ("http", "https") or not parts.hostname:
        fail(f"site address '{url}' is not an http or https address with a host")
    return f"{parts.scheme}://{parts.netloc.rsplit('@', 1)[-1]}"


def permission_for(command):
    return command.replace("_", "-")


def command_set_name(set_id):
    """Short name used in command keys: "core:window" -> "window", "shell" -> "shell"."""
    return set_id.split(":", 1)[1] if set_id.startswith("core:") else set_id


class Catalog:
    def __init__(self, data):
        self.sets = data["sets"]
        self.by_id = {}
        for manifest in self.sets:
            if manifest["id"] in self.by_id:
                fail(f"set {manifest['id']} is listed twice")
            commands = manifest["commands"]
            if len(set(commands)) != len(commands):
                fail(f"set {manifest['id']} lists a command twice")
            for command in commands:
                if not re.fullmatch(r"[a-z][a-z0-9_]*", command):
                    fail(f"set {manifest['id']}: bad command name '{command}'")
            self.by_id[manifest["id"]] = manifest
        self.refused = {}  # (set id, command) -> why
        for manifest in self.sets:
            for group in manifest.get("refused", []):
                if not group.get("why"):
                    fail(f"set {manifest['id']}: a refused group without its reason")
                for command in group["commands"]:
                    if command not in manifest["commands"]:
                        fail(f"set {manifest['id']} refuses '{command}', which it does not list")
                    if (manifest["id"], command) in self.refused:
                        fail(f"set {manifest['id']} refuses '{command}' twice")
                    self.refused[(manifest["id"], command)] = group["why"]

    def refused_commands(self, set_id):
        return [command for (refusing_set, command) in self.refused if refusing_set == set_id]

    def permission(self, set_id, permission_id):
        """(kind, command) of one allow-/deny- permission, or None for "default"."""
        manifest = self.by_id.get(set_id)
        if manifest is None:
            fail(f"unknown permission set {set_id}")
        if permission_id == "default":
            return None
        for kind in ("allow", "deny"):
            for command in manifest["commands"]:
                if permission_id == f"{kind}-{permission_for(command)}":
                    return kind, command
        fail(f"set {set_id} has no permission {permission_id}")

    def expand(self, set_id, permission_id, seen=()):
        """Every (kind, set id, command) reached from one permission, in order."""
        if (set_id, permission_id) in seen:
            fail(f"permission {set_id}:{permission_id} includes itself")
        rule = self.permission(set_id, permission_id)
        if rule is not None:
            return [(rule[0], set_id, rule[1])]
        reached = []
        for member in self.by_id[set_id]["default"]:
            member_set, member_id = member.rsplit(":", 1) if ":" in member else (set_id, member)
            reached += self.expand(member_set, member_id, seen + ((set_id, permission_id),))
        return reached


def resolve(catalog, capabilities, origin):
    """Ordered {key: [grant]} for allowed and denied commands.

    Keys are grouped by command set in catalog order and, within a set, kept in the order the
    capabilities reach them; each capability adds one grant to each key it reaches."""
    set_rank = {manifest["id"]: index for index, manifest in enumerate(catalog.sets)}
    tables = {"allow": {}, "deny": {}}
    reached_at = {}
    for capability in capabilities:
        context = capability["origin"]
        if context == "local":
            grant = ("local", "")
        elif isinstance(context, dict) and set(context) == {"remote"}:
            grant = ("remote", origin if context["remote"] == SITE_ORIGIN else context["remote"])
        else:
            fail(f"capability {capability['identifier']}: bad origin {context!r}")
        grant += (tuple(capability["windows"]), tuple(capability["webviews"]))
        keys = []
        for reference in capability["permissions"]:
            set_id, permission_id = reference.rsplit(":", 1)
            for kind, member_set, command in catalog.expand(set_id, permission_id):
                key = f"plugin:{command_set_name(member_set)}|{command}"
                if kind == "allow" and (member_set, command) in catalog.refused:
                    fail(f"capability {capability['identifier']} allows {key}, which {member_set} refuses: "
                         f"{catalog.refused[(member_set, command)]}")
                if (kind, key) not in keys:
                    keys.append((kind, key))
                    reached_at.setdefault(key, (set_rank[member_set], len(reached_at)))
        for kind, key in keys:
            tables[kind].setdefault(key, []).append(grant)
    order = lambda item: reached_at[item[0]]
    return (sorted(tables["allow"].items(), key=order), sorted(tables["deny"].items(), key=order))


def cpp_string(text):
    return json.dumps(text)  # a JSON string of ASCII text is a valid C++ string literal


def emit(catalog, allowed, denied, source_name):
    out = [
        f"// Generated from {source_name} by tools/gen_access_table.py while building. Do not edit.",
        '#include "app/compiled_assets.h"',
        "",
        "#include <array>",
        "#include <string_view>",
        "",
        "namespace playnook {",
        "namespace {",
        "",
        "using namespace std::string_view_literals;",
        "using namespace access;",
        "",
    ]
    for index, manifest in enumerate(catalog.sets):
        commands = manifest["commands"] or []
        out.append(f"constexpr std::array<std::string_view, {len(commands)}> kSet{index}Commands{{{{"
                   f"{', '.join(cpp_string(c) + 'sv' for c in commands)}}}}};")
        out.append(f"constexpr std::array<std::string_view, {len(manifest['default'])}> kSet{index}Default{{{{"
                   f"{', '.join(cpp_string(c) + 'sv' for c in manifest['default'])}}}}};")
        refused = catalog.refused_commands(manifest["id"])
        out.append(f"constexpr std::array<std::string_view, {len(refused)}> kSet{index}Refused{{{{"
                   f"{', '.join(cpp_string(c) + 'sv' for c in refused)}}}}};")
    out.append(f"constexpr std::array<SetManifest, {len(catalog.sets)}> kCatalog{{{{")
    for index, manifest in enumerate(catalog.sets):
        out.append(f"    {{{cpp_string(manifest['id'])}sv, kSet{index}Commands, kSet{index}Default, kSet{index}Refused}},")
    out.append("}};")
    out.append("")

    grants = []
    for _, key_grants in allowed + denied:
        for grant in key_grants:
            if grant not in grants:
                grants.append(grant)
    for index, (context, pattern, windows, webviews) in enumerate(grants):
        out.append(f"constexpr std::array<std::string_view, {len(windows)}> kGrant{index}Windows{{{{"
                   f"{', '.join(cpp_string(w) + 'sv' for w in windows)}}}}};")
        out.append(f"constexpr std::array<std::string_view, {len(webviews)}> kGrant{index}Webviews{{{{"
                   f"{', '.join(cpp_string(w) + 'sv' for w in webviews)}}}}};")
        kind = "GrantRecord::Context::Local" if context == "local" else "GrantRecord::Context::Remote"
        out.append(f"constexpr GrantRecord kGrant{index}{{{kind}, {cpp_string(pattern)}sv, "
                   f"kGrant{index}Windows, kGrant{index}Webviews}};")
    out.append("")

    def emit_commands(name, table):
        for index, (key, key_grants) in enumerate(table):
            members = ", ".join(f"kGrant{grants.index(g)}" for g in key_grants)
            out.append(f"constexpr std::array<GrantRecord, {len(key_grants)}> k{name}{index}{{{{{members}}}}};")
        out.append(f"constexpr std::array<CommandRecord, {len(table)}> k{name}{{{{")
        for index, (key, _) in enumerate(table):
            out.append(f"    {{{cpp_string(key)}sv, k{name}{index}}},")
        out.append("}};")
        out.append("")

    emit_commands("Allowed", allowed)
    emit_commands("Denied", denied)
    app_commands = "true" if APP_COMMANDS_SET in catalog.by_id else "false"
    out += [
        "}  // namespace",
        "",
        "std::span<const access::SetManifest> permission_catalog() { return kCatalog; }",
        "",
        "access::AccessRecords compiled_access_records() {",
        f"  return access::AccessRecords{{kAllowed, kDenied, {app_commands}}};",
        "}",
        "",
        "}  // namespace playnook",
        "",
    ]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalog", required=True)
    parser.add_argument("--site-url", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    with open(args.catalog, encoding="utf-8") as file:
        data = json.load(file)
    catalog = Catalog(data)
    allowed, denied = resolve(catalog, data["capabilities"], site_origin(args.site_url))
    text = emit(catalog, allowed, denied, "tools/access/catalog.json")
    with open(args.output, "w", encoding="utf-8") as file:
        file.write(text)


if __name__ == "__main__":
    main()
