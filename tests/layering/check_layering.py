#!/usr/bin/env python3
"""Checks the #include lines of src/ against the order in layers.txt.

Usage: check_layering.py SRC_DIR LAYERS_FILE

Fails (exit status 1, one line per fault naming the file, the line and the
reason) on an include that runs against the order, on a core file that
includes Qt, and on a table that names a part that does not exist.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z]|Qt[A-Z/]|qt[a-z]*/|q[a-z]+\.h$)")


def read_table(path):
    """{part: set of parts it names}, or raises ValueError naming the line."""
    table = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                raise ValueError(f"{path}:{number}: 'PART: PART...' expected, not '{line}'")
            left, right = line.split(":", 1)
            part = left.strip()
            if part in table:
                raise ValueError(f"{path}:{number}: {part} is named twice")
            table[part] = set(right.split())
    return table


def closure(table):
    """{part: every part it may include}, through the parts it names."""
    allowed = {}

    def visit(part, seen):
        if part in allowed:
            return allowed[part]
        if part in seen:
            raise ValueError(f"the order has a cycle through {part}")
        reach = {part}
        for named in table.get(part, ()):
            reach |= visit(named, seen | {part})
        allowed[part] = reach
        return reach

    for part in table:
        visit(part, set())
    return allowed


def part_of(relative):
    """The part a path relative to src/ belongs to, or None for loose files."""
    pieces = relative.split("/")
    if pieces[0] == "ui":
        return "ui/" + pieces[1] if len(pieces) > 2 else None
    return pieces[0] if len(pieces) > 1 else None


def resolve(src, including_part, target):
    """The path (relative to src/) a quoted include names, or None when it is not ours."""
    roots = [""]
    if including_part and including_part.startswith("ui/"):
        roots.insert(0, "ui/")
    for root in roots:
        if os.path.isfile(os.path.join(src, root + target)):
            return root + target
    return None


def check(src, table):
    faults = []
    allowed = closure(table)
    parts = set()
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, "/")
            part = part_of(relative)
            if part:
                parts.add(part)
            core = not relative.startswith("ui/")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    bracket, target = m.groups()
                    where = f"src/{relative}:{number}"
                    if bracket == "<":
                        if core and QT_HEADER.match(target):
                            faults.append(f"{where}: includes Qt <{target}>; the core does not use Qt")
                        continue
                    resolved = resolve(src, part, target)
                    if resolved is None:
                        continue
                    included = part_of(resolved)
                    if included is None or part is None or included == part:
                        continue
                    if core and included.startswith("ui/"):
                        faults.append(f'{where}: "{target}" is a screen header; the core never includes one')
                    elif part in allowed and included not in allowed[part]:
                        if part.startswith("ui/") and not included.startswith("ui/"):
                            continue  # screens may use the whole core
                        faults.append(f'{where}: {part} may not include "{target}" ({included} is not below it)')
    for part in sorted(set(table) | {p for named in table.values() for p in named}):
        if part not in parts:
            faults.append(f"layers table: {part} is not a folder with sources under src/")
    return faults


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    src, layers = argv[1], argv[2]
    try:
        table = read_table(layers)
        faults = check(src, table)
    except (OSError, ValueError) as e:
        print(f"layering: {e}", file=sys.stderr)
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s) against the order in {layers}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
