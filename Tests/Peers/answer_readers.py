"""The members the game's answer readers take from each request's answer,
read from the game's scripts (Managed/Assembly-CSharp): for every request
sent with a registry path (`Paths.<name>` in a send call), the callbacks it
names, and in each callback the members read from the answer's data
(`data = answer.GetData()`, then `data.Find(M)`, `data.HasKey(M)` or a reader
call `Reader(data, M)`), resolved to their texts through the registry's JSON
table. A reader that parses a member as a whole number (Number, Int,
IntOr, OptionalInt, ParseOr, TryParseInt) takes it as a number. A method of
the same script the callback hands the data to is read too (one call deep).

  readers(protocol) -> {path name: {member text: "number" or "any"}}
"""
import os
import re

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Managed", "Assembly-CSharp")
SEND = re.compile(r"\bSend(?:Plain)?\(([^;]*?)\bPaths\.(\w+)\b(?P<rest>[^;]*);", re.S)
NUMERIC = ("Number", "Int", "IntOr", "OptionalInt", "ParseOr", "TryParseInt")


def body_of(src, name):
    """The parameters and body of a method of the source, or (None, None)."""
    m = re.search(r"(?:void|bool|int|ResponseCallback|ScreenCallback)\s+%s\s*\(([^)]*)\)\s*\{" % re.escape(name), src)
    if not m:
        return None, None
    start, depth = m.end() - 1, 0
    for i in range(start, len(src)):
        if src[i] == "{":
            depth += 1
        elif src[i] == "}":
            depth -= 1
            if depth == 0:
                return m.group(1), src[start:i + 1]
    return None, None


def reads(body, data):
    """The (reader, member reference) pairs a body reads from its data
    variable."""
    found = set(re.findall(r"\b(\w+)\(\s*%s\s*,\s*((?:ProtocolNames\.)?[A-Z]\w*\.[A-Z]\w*)" % re.escape(data), body))
    found |= set(re.findall(r"\b%s\.(Find|HasKey)\(\s*((?:ProtocolNames\.)?[A-Z]\w*\.[A-Z]\w*)" % re.escape(data), body))
    return found


def handed_on(src, body, data):
    """The reads of the methods of the source a body hands its data to (one
    call deep): a call Method(..., data, ...) reads the data under the
    parameter of that place."""
    found = set()
    for name, args in re.findall(r"\b([A-Z]\w*)\(([^();]*\b%s\b[^();]*)\)" % re.escape(data), body):
        params, callee = body_of(src, name)
        if callee is None:
            continue
        given = [a.strip() for a in args.split(",")]
        names = [q.strip().split()[-1] for q in params.split(",") if q.strip()]
        if data in given and len(names) == len(given):
            found |= reads(callee, names[given.index(data)])
    return found


def members(p, src, body, aliases, answer):
    """The members a callback body reads from the data of its answer, also
    through a method of the source it hands the data to."""
    found = set()
    for data in set(re.findall(r"(\w+)\s*=\s*%s\.GetData\(\)" % re.escape(answer), body)):
        found |= reads(body, data) | handed_on(src, body, data)
    # The data handed on as the answer's own call: Method(..., answer.GetData()).
    if re.search(r"%s\.GetData\(\)\s*\)" % re.escape(answer), body):
        marked = re.sub(r"%s\.GetData\(\)" % re.escape(answer), "answer_data_", body)
        found |= handed_on(src, marked, "answer_data_")
    out = {}
    for fn, ref in found:
        table, member = ref.replace("ProtocolNames.", "").split(".")
        table = aliases.get(table, table)
        if isinstance(p.get(table), dict) and member in p[table]:
            kind = "number" if fn in NUMERIC else "any"
            text = p[table][member]
            out[text] = "number" if kind == "number" or out.get(text) == "number" else "any"
    return out


def readers(p, root=SCRIPTS):
    table = {}
    for dirpath, _, files in os.walk(root):
        for fn in sorted(files):
            if not fn.endswith(".cs") or fn == "ProtocolNames.cs":
                continue
            with open(os.path.join(dirpath, fn), encoding="utf-8") as f:
                src = f.read()
            aliases = dict(re.findall(r"using (\w+) = ProtocolNames\.(\w+);", src))
            for m in SEND.finditer(src):
                path, rest = m.group(2), m.group("rest")
                got = table.setdefault(path, {})
                for name in re.findall(r"\b([A-Z]\w*|s_\w+)\b", rest):
                    params, body = body_of(src, name)
                    if body is None:
                        continue
                    pm = re.match(r"\s*Response\s+(\w+)", params or "")
                    if pm:
                        for text, kind in members(p, src, body, aliases, pm.group(1)).items():
                            got[text] = "number" if kind == "number" or got.get(text) == "number" else "any"
    return table
