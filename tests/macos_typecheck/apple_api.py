#!/usr/bin/env python3
"""Holds the macOS backend to one table of the Apple API it calls (apple_api.txt).

The type check compiles against GNUstep's AppKit and Foundation and against stand-in headers for
what GNUstep lacks. GNUstep declares most members without Apple's availability, deprecation or
nullability, and nothing ties a stand-in's declaration to the real one: an unguarded 10.15 call,
a call deprecated since 10.10 or a completion handler typed with the wrong element type would all
pass. So the table says, for every member the backend uses, what Apple documents: the class or
protocol, the declaration with its parameter and block types and nullability, the first macOS
and the one it was deprecated in. Two commands hold the code to it:

  stand-in [--table T] HEADER...
      every member a stand-in header declares must be in the table with the same declaration
      (types and nullability) and the same first system.
  sends [--table T] --source FILE   (reads clang's -ast-dump of FILE on standard input)
      every Objective-C message FILE sends, properties included, must reach a member of the
      table through the receiver's class, its superclasses or protocols (members the project
      declares itself excepted); a member newer than the minimum system must sit inside an
      `if (@available(macOS V, *))` with V at least its first system; a member deprecated at
      or before the minimum system is refused (Apple's SDK warns, an error under -Werror); and
      nil may go only where the table says nullable.

The minimum system is $PLAYNOOK_MACOS_MINIMUM_SYSTEM (default 10.13).
"""
import argparse
import os
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
MINIMUM = (os.environ.get("PLAYNOOK_MACOS_MINIMUM_SYSTEM") or "10.13")


def version(text):
    return tuple(int(part) for part in text.split("."))


# ---- declarations ------------------------------------------------------------------------------

NULLABLE = re.compile(r"\b(?:nullable|_Nullable|__nullable)\b")
NONNULL = re.compile(r"\b(?:nonnull|_Nonnull|__nonnull)\b")
# Words that end a type, never a parameter's name.
TYPE_WORDS = {"void", "id", "int", "long", "short", "char", "double", "float", "unsigned", "signed", "BOOL",
              "instancetype", "Class", "SEL"}


def balanced(text, start):
    """The text inside the brackets opening at `start`, and the index after the closing one."""
    opening = text[start]
    closing = {"(": ")", "<": ">", "[": "]"}[opening]
    depth = 0
    for index in range(start, len(text)):
        if text[index] == opening:
            depth += 1
        elif text[index] == closing:
            depth -= 1
            if depth == 0:
                return text[start + 1:index], index + 1
    raise ValueError("unbalanced: " + text[start:])


def split_top(text, separator=","):
    parts, depth, current = [], 0, ""
    for char in text:
        depth += char in "(<[" and 1 or (char in ")>]" and -1 or 0)
        if char == separator and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += char
    if current.strip():
        parts.append(current)
    return parts


def normal_type(text, named=False):
    """A type as one comparable text: spaces out, nullability as a trailing '?' on what it applies
    to, block parameters without their names. `named`: the text ends in a name to drop."""
    text = " ".join(text.split())
    block = re.match(r"^(.*?)\(\s*\^([^)]*)\)\s*\((.*)\)\s*$", text)
    if block:
        # The block's own nullability is written at its caret or before it; its parameters' inside.
        nullable = bool(NULLABLE.search(block.group(1) + " " + block.group(2)))
        parameters = [normal_type(p, named=True) for p in split_top(block.group(3))]
        returns = normal_type(NULLABLE.sub("", block.group(1)))
        return f"{returns}(^)({','.join(parameters) or 'void'})" + ("?" if nullable else "")
    nullable = bool(NULLABLE.search(text))
    text = NONNULL.sub("", NULLABLE.sub("", text))
    words = text.replace("*", " * ").split()
    if named and len(words) > 1 and re.fullmatch(r"[A-Za-z_]\w*", words[-1]) and words[-1] not in TYPE_WORDS:
        words = words[:-1]
    return re.sub(r"\s*([*<>,])\s*", r"\1", " ".join(words)) + ("?" if nullable else "")


class Member:
    """One row: (owner, selector or function name) and what Apple says of it."""

    def __init__(self, owner, kind, name, signature, since, deprecated, where):
        self.owner, self.kind, self.name, self.signature = owner, kind, name, signature
        self.since, self.deprecated, self.where = since, deprecated, where

    def parameter_nullable(self, index):
        return self.signature[1][index].endswith("?") if index < len(self.signature[1]) else True


def parse_method(text):
    """('-'|'+', selector, (return type, [parameter types])) of an Objective-C method declaration."""
    text = text.strip().rstrip(";").strip()
    kind = text[0]
    index = text.index("(")
    returns, index = balanced(text, index)
    selector, parameters = "", []
    rest = text[index:]
    while True:
        rest = rest.lstrip()
        name = re.match(r"([A-Za-z_]\w*)\s*(:?)", rest)
        if not name or name.group(1) in ("API_AVAILABLE", "NS_SWIFT_NAME", "API_DEPRECATED"):
            break
        if not name.group(2):
            if not selector:
                selector = name.group(1)
            break
        selector += name.group(1) + ":"
        rest = rest[name.end():].lstrip()
        ptype, after = balanced(rest, 0)
        parameters.append(normal_type(ptype))
        rest = re.sub(r"^\s*[A-Za-z_]\w*", "", rest[after:], count=1)
    return kind, selector, (normal_type(returns), parameters)


def parse_property(text):
    """[(selector, kind, (return, parameters))] of a property: its getter and, unless read-only, its setter."""
    text = " ".join(text.strip().rstrip(";").split())
    attributes = ""
    rest = text[len("@property"):].lstrip()
    if rest.startswith("("):
        attributes, after = balanced(rest, 0)
        rest = rest[after:]
    rest = re.sub(r"\s*API_AVAILABLE\(.*$", "", rest)
    words = rest.replace("*", " * ").split()
    name = words[-1]
    ptype = " ".join(words[:-1])
    attrs = [a.strip() for a in attributes.split(",") if a.strip()]
    nullable = "nullable" in attrs or "null_resettable" in attrs
    full = normal_type(ptype) + ("?" if nullable and not normal_type(ptype).endswith("?") else "")
    getter = next((a.split("=")[1].strip() for a in attrs if a.startswith("getter")), name)
    getter_type = full.rstrip("?") if "null_resettable" in attrs else full
    kind = "+" if "class" in attrs else "-"
    members = [(kind, getter, (getter_type, []))]
    if "readonly" not in attrs:
        members.append((kind, "set" + name[0].upper() + name[1:] + ":", ("void", [full])))
    return members


def parse_function(text):
    text = " ".join(text.strip().rstrip(";").split())
    text = re.sub(r"API_AVAILABLE\([^)]*\)\)\s*", "", text)
    head, after = text.split("(", 1)
    words = head.replace("*", " * ").split()
    name = words[-1]
    parameters = [normal_type(p, named=True) for p in split_top(after.rsplit(")", 1)[0])]
    return name, (normal_type(" ".join(words[:-1])), [p for p in parameters if p != "void"])


def read_table(path):
    table = {}
    for number, raw in enumerate(Path(path).read_text().splitlines(), 1):
        line = raw.split(" #", 1)[0].strip() if not raw.lstrip().startswith("#") else ""
        if not line:
            continue
        owner, declaration, since, deprecated = [part.strip() for part in line.split("|")]
        where = f"{path}:{number}"
        if owner == "function":
            name, signature = parse_function(declaration)
            rows = [("function", name, signature)]
        elif owner == "constant":
            words = declaration.split()
            linkage = words[0] == "extern" or words[0].endswith("_EXPORT")
            rows = [("constant", words[-1], (normal_type(" ".join(words[1:-1] if linkage else words[:-1])), []))]
        elif declaration.startswith("@property"):
            rows = parse_property(declaration)
        else:
            rows = [parse_method(declaration)]
        for kind, name, signature in rows:
            table[(owner, kind, name)] = Member(owner, kind, name, signature, since, deprecated or None, where)
    return table


# ---- stand-in headers ------------------------------------------------------------------------------

OWNER = re.compile(r"^\s*@(?:interface|protocol)\s+([A-Za-z_]\w*)")
NOTE = re.compile(r"API_AVAILABLE\(macos\((\d+(?:\.\d+)+)\)\)|//.*?\bmacOS (\d+(?:\.\d+)+)")


def stand_in_members(path):
    """(owner, kind, name, signature, since, line) of each member a stand-in header declares."""
    lines = path.read_text().splitlines()
    owner = None
    index = 0
    while index < len(lines):
        line = lines[index]
        start = index
        found = OWNER.match(line)
        if found:
            owner = found.group(1)
            index += 1
            continue
        if line.startswith("@end"):
            owner = None
        text = line.split("//")[0]
        is_method = owner and re.match(r"^\s*[-+]\s*\(", text)
        is_property = owner and text.strip().startswith("@property")
        bare = re.sub(r"API_AVAILABLE\(macos\([\d.]+\)\)", "", text)
        outside = not owner and not re.match(r"^\s*(#|typedef|static|extern \"C\"|\}|@)", bare)
        is_function = outside and re.match(r"^\s*[A-Za-z_][\w\s\*]*\b\w+\s*\(", bare)
        is_constant = outside and not is_function and re.match(r"^\s*(?:APPKIT_EXPORT|FOUNDATION_EXPORT|extern)\s", bare)
        if is_constant:
            words = bare.split(";")[0].split()
            noted = NOTE.findall(line) or NOTE.findall(lines[start - 1] if start else "")
            yield "constant", "constant", words[-1], (normal_type(" ".join(words[1:-1])), []), \
                next((a or b for a, b in noted), None), start + 1
            index += 1
            continue
        if not (is_method or is_property or is_function):
            index += 1
            continue
        declaration = text
        while ";" not in declaration and index + 1 < len(lines):
            index += 1
            declaration += " " + lines[index].split("//")[0]
        whole = "\n".join(lines[start:index + 1])
        notes = NOTE.findall(whole) or NOTE.findall(lines[start - 1] if start else "")
        since = next((a or b for a, b in notes), None)
        if is_function and start > 0 and lines[start - 1].strip().startswith("API_AVAILABLE"):
            since = NOTE.search(lines[start - 1]).group(1)
        if is_property:
            for kind, name, signature in parse_property(declaration):
                yield owner, kind, name, signature, since, start + 1
        elif is_method:
            kind, name, signature = parse_method(re.sub(r"API_AVAILABLE\(.*?\)\)", "", declaration))
            yield owner, kind, name, signature, since, start + 1
        else:
            name, signature = parse_function(declaration)
            yield "function", "function", name, signature, since, start + 1
        index += 1


def check_stand_ins(table, headers):
    problems, count = [], 0
    for path in map(Path, headers):
        for owner, kind, name, signature, since, line in stand_in_members(path):
            count += 1
            where = f"{path}:{line}: {kind if kind != 'function' else ''}{name}"
            row = table.get((owner, kind, name))
            if row is None and owner == "NSObject":
                # A category on NSObject stands in for a protocol member GNUstep's protocol lacks.
                row = next((r for (o, k, n), r in table.items() if k == kind and n == name), None)
            if row is None:
                problems.append(f"{where}: {owner} {kind}{name} is not in the Apple API table")
                continue
            if signature != row.signature:
                problems.append(f"{where}: declared {format_signature(signature)}, Apple's {format_signature(row.signature)}"
                                f" ({row.where})")
            if since is not None and version(since) != version(row.since):
                problems.append(f"{where}: declared as macOS {since}, Apple's first system is {row.since}")
    return problems, f"{count} stand-in members agree with the Apple API table"


def format_signature(signature):
    returns, parameters = signature
    return f"({returns})({', '.join(parameters)})"


# ---- message sends, from clang's AST dump -----------------------------------------------------------

LOCATION = re.compile(r"(?:<|, |Spelling=| )(?:(/[^:<>, ]+|[A-Za-z_.][\w./+-]*\.(?:h|mm|m|hpp|cpp|c|inc)):(\d+):\d+"
                      r"|line:(\d+):\d+|col:\d+)")
NODE = re.compile(r"^([| `-]*)([A-Za-z]+)")
QUOTED = re.compile(r"'([^']*)'(?::'([^']*)')?")
CASTS = {"ImplicitCastExpr", "CStyleCastExpr", "OpaqueValueExpr", "ParenExpr", "ExprWithCleanups"}
QUOTED_TEXT = re.compile(r"'[^']*'|\"[^\"]*\"")


def class_of(type_text):
    """('class'|'protocol', name) of a receiver's static type, or None for id and plain types."""
    text = type_text.replace("__kindof", "").replace("const", "").strip()
    protocol = re.match(r"^id\s*<\s*(\w+)", text)
    if protocol:
        return ("protocol", protocol.group(1))
    named = re.match(r"^([A-Z]\w*)\s*(?:<[^>]*>)?\s*\*", text)
    return ("class", named.group(1)) if named else None


class Dump:
    """What the AST dump says of classes and protocols, and the sends of the source."""

    def __init__(self, source):
        self.source = Path(source).resolve()
        self.supers, self.adopted, self.parents, self.own = {}, {}, {}, {}
        self.sends = []
        self.source_lines = self.source.read_text().splitlines()

    def is_project(self, file):
        if file is None:
            return False
        path = Path(file).resolve()
        return path == self.source or path.is_relative_to(REPO / "backends")

    def read(self, stream):
        file, line = None, 0
        stack = []  # [depth, kind, entry]
        for raw in stream:
            head = NODE.match(raw)
            if not head:
                continue
            depth, kind = len(head.group(1)) // 2, head.group(2)
            node_file = node_line = None
            for found in LOCATION.finditer(QUOTED_TEXT.sub("''", raw)):  # types may name a header
                if found.group(1):
                    file, line = found.group(1), int(found.group(2))
                elif found.group(3):
                    line = int(found.group(3))
                if node_file is None:
                    node_file, node_line = file, line
            while stack and stack[-1][0] >= depth:
                stack.pop()
            parent = stack[-1][2] if stack else None
            entry = {"kind": kind, "children": 0, "guard": parent["guard"] if parent else None, "raw": raw}
            if parent is not None:
                position = parent["children"]
                parent["children"] += 1
                if parent["kind"] == "IfStmt" and parent.get("available") and position == 1:
                    entry["guard"] = max(filter(None, (parent["guard"], parent["available"])), key=version)
                if parent["kind"] == "IfStmt" and position == 0 and kind == "ObjCAvailabilityCheckExpr":
                    parent["available"] = self.available_version(node_file, node_line, raw)
                self.child(parent, entry, kind, raw, position)
            self.node(entry, kind, raw, node_file, node_line, stack)
            stack.append([depth, kind, entry])

    def available_version(self, file, line, raw):
        if file is None or Path(file).resolve() != self.source or not 0 < line <= len(self.source_lines):
            return None
        found = re.search(r"@available\(\s*macOS\s+(\d+(?:\.\d+)*)", self.source_lines[line - 1])
        return found.group(1) if found else None

    def node(self, entry, kind, raw, file, line, stack):
        name = re.search(r" (?:col|line):\d+(?::\d+)? (?:invalid )?(?:implicit )?(?:used )?(?:referenced )?([A-Za-z_]\w*)(?: |$)",
                         raw)
        if kind in ("ObjCInterfaceDecl", "ObjCProtocolDecl", "ObjCCategoryDecl"):
            if name:
                entry["name"] = name.group(1)
            entry["project"] = self.is_project(file)
        elif kind in ("ObjCImplementationDecl", "ObjCCategoryImplDecl"):
            entry["impl"] = True
        elif kind in ("ObjCMethodDecl", "ObjCPropertyDecl") and stack:
            container = stack[-1][2]
            member = re.search(r" [-+] ([A-Za-z_][\w:]*) '", raw) if kind == "ObjCMethodDecl" else name
            if container.get("project") and member:
                selector = member.group(1)
                owner = container.get("category_of") or container.get("name")
                self.own.setdefault(owner, set()).add(selector)
                if kind == "ObjCPropertyDecl":
                    self.own[owner].add("set" + selector[0].upper() + selector[1:] + ":")
        elif kind == "ObjCMessageExpr" and self.is_project(file):
            selector = re.search(r" selector=(\S+)", raw).group(1)
            receiver = None
            found = re.search(r" class='([^']+)'", raw)
            if found:
                receiver = ("class", found.group(1), "+")
            elif " super (instance)" in raw or " super (class)" in raw:
                implementation = next((e[2] for e in reversed(stack) if e[2].get("impl")), None)
                own_class = implementation.get("class") if implementation else None
                receiver = ("super", own_class, "-" if "(instance)" in raw else "+")
            entry.update(send=True, selector=selector, receiver=receiver, file=file, line=line, arguments=[])
            self.sends.append(entry)

    def child(self, parent, entry, kind, raw, position):
        if parent.get("impl") and kind == "ObjCInterface":
            parent["class"] = QUOTED.search(raw).group(1)
        if kind == "ObjCInterface" and parent["kind"] == "ObjCCategoryDecl":
            parent["category_of"] = QUOTED.search(raw).group(1)
        if parent["kind"] == "ObjCInterfaceDecl" and raw.lstrip("|` -").startswith("super ObjCInterface"):
            if parent.get("name"):
                self.supers[parent["name"]] = QUOTED.search(raw).group(1)
        elif parent["kind"] in ("ObjCInterfaceDecl", "ObjCCategoryDecl") and kind == "ObjCProtocol":
            owner = parent.get("category_of") or parent.get("name")
            self.adopted.setdefault(owner, set()).add(QUOTED.search(raw).group(1))
        elif parent["kind"] == "ObjCProtocolDecl" and kind == "ObjCProtocol":
            if parent.get("name"):
                self.parents.setdefault(parent["name"], set()).add(QUOTED.search(raw).group(1))
        if parent.get("send"):
            if parent["receiver"] is None and position == 0:
                types = QUOTED.search(raw)
                owner = class_of((types.group(2) or types.group(1)) if types else "")
                parent["receiver"] = (owner[0], owner[1], "-") if owner else ("id", None, "-")
            else:
                entry["argument"] = entry
                entry["null"] = "<NullToPointer>" in raw
                parent["arguments"].append(entry)
        elif parent.get("argument") is not None and parent["kind"] in CASTS and parent["children"] == 1:
            # Down the casts around an argument (a property's new value, GCC's nil as (id)0).
            entry["argument"] = parent["argument"]
            if "<NullToPointer>" in raw:
                parent["argument"]["null"] = True


def protocols_of(dump, name, seen=None):
    seen = seen if seen is not None else set()
    for protocol in dump.adopted.get(name, set()) | dump.parents.get(name, set()):
        if protocol not in seen:
            seen.add(protocol)
            protocols_of(dump, protocol, seen)
    return seen


def owners_for(dump, receiver):
    """The classes and protocols a send to `receiver` may reach, nearest first; None for `id`."""
    what, name, _ = receiver
    if what == "id" or name is None:
        return None
    if what == "super":
        name = dump.supers.get(name)
    if what == "protocol":
        return [name, *sorted(protocols_of(dump, name)), "NSObject"]
    chain = []
    while name is not None and name not in chain:
        chain.append(name)
        chain += sorted(protocols_of(dump, name))
        name = dump.supers.get(name)
    return chain


def check_sends(table, dump):
    problems = []
    judged = 0
    for send in dump.sends:
        selector, (what, name, kind) = send["selector"], send["receiver"]
        where = f"{Path(send['file']).name}:{send['line']}"
        owners = owners_for(dump, send["receiver"])
        if owners is not None and any(selector in dump.own.get(owner, set()) for owner in owners):
            continue  # the project's own method
        if owners is None:
            rows = [row for (o, k, n), row in table.items() if n == selector and k == kind]
            row = min(rows, key=lambda r: version(r.since)) if rows else None
        else:
            row = next((table[(owner, kind, selector)] for owner in owners if (owner, kind, selector) in table), None)
        receiver = name or "id"
        if row is None:
            problems.append(f"{where}: sends {kind}[{receiver} {selector}], which the Apple API table does not have")
            continue
        judged += 1
        member = f"{kind}[{row.owner} {selector}]"
        if row.deprecated and version(row.deprecated) <= version(MINIMUM):
            problems.append(f"{where}: {member} is deprecated since macOS {row.deprecated} ({row.where})")
        if version(row.since) > version(MINIMUM) and (send["guard"] is None or version(send["guard"]) < version(row.since)):
            problems.append(f"{where}: {member} is macOS {row.since}; at {MINIMUM} it needs "
                            f"if (@available(macOS {row.since}, *))")
        for index, argument in enumerate(send["arguments"]):
            if argument.get("null") and not row.parameter_nullable(index):
                problems.append(f"{where}: nil for parameter {index + 1} of {member}, which Apple marks nonnull")
    return problems, f"{dump.source.name}: {judged} sends judged by the Apple API table"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("command", choices=("stand-in", "sends"))
    parser.add_argument("--table", default=str(HERE / "apple_api.txt"))
    parser.add_argument("--source")
    parser.add_argument("headers", nargs="*")
    options = parser.parse_args()
    table = read_table(options.table)
    if options.command == "stand-in":
        problems, fine = check_stand_ins(table, options.headers)
    else:
        dump = Dump(options.source)
        dump.read(sys.stdin)
        problems, fine = check_sends(table, dump)
    print("\n".join(f"error: {problem}" for problem in problems) if problems else fine)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
