#!/usr/bin/env python3
"""Turns the protocol registry (PROTOCOL.md) into the scripts' names class and
the peers' JSON table, so that the two cannot drift apart.

Usage: protocol_tables.py REGISTRY.md --cs OUT.cs --json OUT.json [--cpp OUT.h]

(--cpp: the same constants for native code, namespace ProtocolNames.)

A table starts under a level-2 heading that ends with its class name in
backticks; its rows are | name | text | length | alias / notes |.
The run fails (exit status 1, the file and line of the offending row) on a
malformed row, a name that is not a C# identifier, a text that is not one
JSON string literal, a length that does not match, or a name or a text that
appears twice within one table. Rows of the request paths whose notes say
"`RequestPaths` entry N" must number the shared path table 1..N, each number
once.
"""
import argparse
import json
import os
import re
import sys

HEADING = re.compile(r"^##\s+(.*?)\(`([A-Za-z_][A-Za-z0-9_]*)`\)\s*$")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
CS_KEYWORDS = {"class", "string", "int", "const", "static", "public", "namespace", "object", "base", "this", "new",
               "event", "params", "operator", "default", "checked", "fixed", "lock", "ref", "out", "in", "is", "as"}


class RegistryError(Exception):
    pass


def split_row(line):
    # Cells of a markdown table row; a '|' inside a JSON string is kept.
    cells, cell, in_string, escaped = [], [], False, False
    body = line.strip()
    if not (body.startswith("|") and body.endswith("|")):
        return None
    for ch in body[1:-1]:
        if in_string:
            cell.append(ch)
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
            cell.append(ch)
        elif ch == "|":
            cells.append("".join(cell).strip())
            cell = []
        else:
            cell.append(ch)
    cells.append("".join(cell).strip())
    return cells


def parse(path):
    tables = []  # [(class name, title, [(row dict)])]
    current = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        try:
            current = _parse_line(path, number, line, tables, current)
        except RegistryError as e:
            raise RegistryError("%s\n  the row: %s" % (e, line.strip()))
    if not tables:
        raise RegistryError("%s: no tables" % path)
    check_entry_numbers(path, tables)
    check_same_texts(path, tables)
    return tables


SAME = re.compile(r"the same text as `([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)`")


def check_same_texts(path, tables):
    # A note naming another row's text as its own must agree with it.
    texts = {(cls, row["name"]): row["text"] for cls, _, rows in tables for row in rows}
    for cls, _, rows in tables:
        for row in rows:
            for m in SAME.finditer(row["notes"]):
                other = texts.get((m.group(1), m.group(2)))
                if other is None:
                    raise RegistryError("%s:%d: %s.%s names %s.%s, which is no row" %
                                        (path, row["line"], cls, row["name"], m.group(1), m.group(2)))
                if other != row["text"]:
                    raise RegistryError("%s:%d: %s.%s is %s, not the same text as %s.%s (%s)" % (
                        path, row["line"], cls, row["name"], json.dumps(row["text"]), m.group(1), m.group(2),
                        json.dumps(other)))


ENTRY = re.compile(r"`RequestPaths` entry (\d+)")


def check_entry_numbers(path, tables):
    # The shared request path table is numbered by the notes of its rows:
    # every number once, none missing.
    seen = {}
    for _, _, rows in tables:
        for row in rows:
            for m in ENTRY.finditer(row["notes"]):
                number = int(m.group(1))
                if number in seen:
                    raise RegistryError("%s:%d: `RequestPaths` entry %d is already %s (line %d)" %
                                        (path, row["line"], number, seen[number]["name"], seen[number]["line"]))
                seen[number] = row
    missing = sorted(set(range(1, len(seen) + 1)) - set(seen))
    if missing:
        raise RegistryError("%s: `RequestPaths` entries %s are missing (the table has %d rows)" %
                            (path, ", ".join(map(str, missing)), len(seen)))


def _parse_line(path, number, line, tables, current):
        where = "%s:%d" % (path, number)
        if line.startswith("## "):
            m = HEADING.match(line)
            if not m:
                raise RegistryError("%s: a table heading must end with its class name in backticks: %s" % (where, line))
            name = m.group(2)
            if any(t[0] == name for t in tables):
                raise RegistryError("%s: the table class %s is declared twice" % (where, name))
            current = (name, m.group(1).strip(), [])
            tables.append(current)
            return current
        if current is None or not line.strip().startswith("|"):
            return current
        cells = split_row(line)
        if cells is None or len(cells) != 4:
            raise RegistryError("%s: a row needs 4 cells (name, text, length, notes): %s" % (where, line))
        if cells[0] == "name" or set(cells[0]) <= set("-: "):
            return current  # header or rule
        name = cells[0].strip("`")
        if not IDENTIFIER.match(name) or name in CS_KEYWORDS:
            raise RegistryError("%s: %r is not a usable C# identifier" % (where, name))
        try:
            text = json.loads(cells[1])
        except ValueError:
            text = None
        if not isinstance(text, str):
            raise RegistryError("%s: the text of %s must be one JSON string literal, not %s" % (where, name, cells[1]))
        if cells[2]:
            if not cells[2].isdigit() or int(cells[2]) != len(text):
                raise RegistryError("%s: %s is %d characters long, the row says %s" % (where, name, len(text), cells[2]))
        rows = current[2]
        for other in rows:
            if other["name"] == name:
                raise RegistryError("%s: the name %s appears twice in %s (first at line %d)" %
                                    (where, name, current[0], other["line"]))
            if other["text"] == text:
                raise RegistryError("%s: the text %s of %s is already %s in %s (line %d); give one row with an alias" %
                                    (where, json.dumps(text), name, other["name"], current[0], other["line"]))
        rows.append({"name": name, "text": text, "notes": cells[3], "line": number})
        return current


def cs_literal(text):
    out = ['"']
    for ch in text:
        code = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code > 0x7E:
            out.append("\\u%04x" % code if code <= 0xFFFF else ch)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write_cs(tables, out):
    lines = ["// Generated by Tools/Protocol/protocol_tables.py from Managed/Assembly-CSharp/PROTOCOL.md.",
             "// Edit the registry, not this file.", "",
             "// The fixed texts the game's scripts share with the servers, one class per table.",
             "public static class ProtocolNames", "{"]
    for i, (cls, title, rows) in enumerate(tables):
        if i:
            lines.append("")
        lines.append("    // %s" % title)
        lines.append("    public static class %s" % cls)
        lines.append("    {")
        for row in rows:
            lines.append("        public const string %s = %s;" % (row["name"], cs_literal(row["text"])))
        lines.append("    }")
    lines.append("}")
    write_if_changed(out, "\n".join(lines) + "\n")


def cpp_literal(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in '"\\?':
            out.append("\\" + ch)
        elif byte < 0x20 or byte > 0x7E:
            out.append('\\%03o' % byte)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write_cpp(tables, out):
    lines = ["// Generated by Tools/Protocol/protocol_tables.py from Managed/Assembly-CSharp/PROTOCOL.md.",
             "// Edit the registry, not this file.", "#pragma once", "",
             "// The fixed texts native code shares with the servers, one namespace per table.",
             "namespace ProtocolNames", "{"]
    for i, (cls, title, rows) in enumerate(tables):
        if i:
            lines.append("")
        lines.append("// %s" % title)
        lines.append("namespace %s" % cls)
        lines.append("{")
        for row in rows:
            lines.append("constexpr const char* %s = %s;" % (row["name"], cpp_literal(row["text"])))
        lines.append("} // namespace %s" % cls)
    lines.append("} // namespace ProtocolNames")
    write_if_changed(out, "\n".join(lines) + "\n")


def write_json(tables, out):
    doc = {cls: {row["name"]: row["text"] for row in rows} for cls, _, rows in tables}
    write_if_changed(out, json.dumps(doc, indent=1, sort_keys=True, ensure_ascii=False) + "\n")


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("registry")
    ap.add_argument("--cs")
    ap.add_argument("--json")
    ap.add_argument("--cpp")
    args = ap.parse_args(argv)
    try:
        tables = parse(args.registry)
    except RegistryError as e:
        print("protocol registry: %s" % e, file=sys.stderr)
        return 1
    if args.cs:
        write_cs(tables, args.cs)
    if args.json:
        write_json(tables, args.json)
    if args.cpp:
        write_cpp(tables, args.cpp)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
