#!/usr/bin/env python3
"""Writes a copy of an Objective-C++ source in which every method an @implementation defines is
also sent as a message, just before that @implementation, to a receiver of its class.

There the method's own definition is not yet visible, so the send compiles only where something
else declares the selector for that class: its @interface or a category's, a protocol it adopts,
or a superclass. Under ARC an undeclared selector is an error. This catches a misspelled optional
delegate method or override, which would otherwise compile and never be called.

    method_probe.py SOURCE  > PROBE
"""
import re
import sys

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
IMPLEMENTATION = re.compile(r"^@implementation\s+([A-Za-z_]\w*)\s*(\(\s*\w*\s*\))?", re.M)


def balanced(text, start):
    """The text inside the parentheses opening at `start`, and the index after the closing one."""
    depth = 0
    for index in range(start, len(text)):
        if text[index] == "(":
            depth += 1
        elif text[index] == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1 : index], index + 1
    raise ValueError("unbalanced parentheses in: " + text[start:])


def skip_space(text, index):
    while index < len(text) and text[index].isspace():
        index += 1
    return index


def parse_method(signature):
    """('-' or '+', [(selector part, parameter type or None)]) of a method's signature."""
    kind = signature[0]
    index = skip_space(signature, 1)
    if index < len(signature) and signature[index] == "(":
        _, index = balanced(signature, index)
    parts = []
    while True:
        index = skip_space(signature, index)
        name = IDENTIFIER.match(signature, index)
        if not name:
            break
        index = skip_space(signature, name.end())
        if index >= len(signature) or signature[index] != ":":
            if not parts:
                parts.append((name.group(0), None))
            break
        index = skip_space(signature, index + 1)
        parameter_type = "id"
        if signature[index] == "(":
            parameter_type, index = balanced(signature, index)
        index = skip_space(signature, index)
        parameter = IDENTIFIER.match(signature, index)
        if not parameter:
            raise ValueError("no parameter name in: " + signature)
        index = parameter.end()
        parts.append((name.group(0), parameter_type.strip()))
    if not parts:
        raise ValueError("no selector in: " + signature)
    return kind, parts


def method_signatures(block):
    """The signatures of the methods defined in an @implementation block's text: what lies
    between a '-' or '+' at the start of a line and the body's brace, outside every body and the
    instance variable block."""
    signatures = []
    depth = 0
    index = 0
    while index < len(block):
        char = block[index]
        if char == "{":
            depth += 1
        elif char == "}":
            depth -= 1
        elif depth == 0 and char in "-+" and (index == 0 or block[index - 1] == "\n"):
            end = index
            parens = 0
            while end < len(block) and not (block[end] in "{;" and parens == 0):
                parens += block[end] == "("
                parens -= block[end] == ")"
                end += 1
            signatures.append(" ".join(block[index:end].split()))
            index = end
            continue
        elif char == "/" and block.startswith("//", index):
            index = block.find("\n", index)
            if index < 0:
                break
            continue
        index += 1
    return signatures


def probe(cls, methods, serial):
    lines = []
    for kind, parts in methods:
        serial += 1
        aliases = []
        parameters = [] if kind == "+" else [f"{cls}* receiver"]
        send = []
        for position, (name, parameter_type) in enumerate(parts):
            if parameter_type is None:
                send.append(name)
                continue
            alias = f"pn_probe_{serial}_{position}"
            aliases.append(f"using {alias} = {parameter_type};")
            parameters.append(f"{alias} argument{position}")
            send.append(f"{name}:argument{position}")
        receiver = cls if kind == "+" else "receiver"
        lines += aliases
        lines.append(f"[[maybe_unused]] static void pn_probe_{serial}({', '.join(parameters)}) {{")
        lines.append(f"  (void)[{receiver} {' '.join(send)}];")
        lines.append("}")
    return lines, serial


def main():
    source_path = sys.argv[1]
    with open(source_path, encoding="utf-8") as source:
        text = source.read()
    out = []
    serial = 0
    position = 0
    for match in IMPLEMENTATION.finditer(text):
        end = text.find("\n@end", match.end())
        if end < 0:
            sys.exit(f"{source_path}: @implementation {match.group(1)} has no @end")
        methods = [parse_method(signature) for signature in method_signatures(text[match.end() : end])]
        lines, serial = probe(match.group(1), methods, serial)
        out.append(text[position : match.start()])
        out.append(f"// Probes for the methods of @implementation {match.group(1)} below.\n")
        out.append("\n".join(lines) + "\n")
        position = match.start()
    out.append(text[position:])
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
