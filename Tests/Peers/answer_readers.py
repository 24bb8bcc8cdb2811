"""The members the game's answer readers take from each request's answer,
read from the game's scripts (Managed/Assembly-CSharp): for every request
sent with a registry path (`Paths.<name>` in a send call), the callbacks it
names, and in each callback the members read from the answer's data
(`data = answer.GetData()`, then `data.Find(M)`, `data.HasKey(M)` or a reader
call `Reader(data, M)`), resolved to their texts through the registry's JSON
table. A reader that parses a member as a whole number (Number, Int,
IntOr, OptionalInt, ParseOr, TryParseInt) takes it as a number. A method of
the same script the callback hands the data to is read too (one call deep).

The rows of a list the callback (or that method) takes from the data
(`L = data.Find(M)` or `L = Reader(data, M)`, then `row = L.ItemAt(i)`, or
the data itself as the list) are read the same way: the members read from
each row, also through a method of the same script, or of the class it names
(`Type.Method(row)`, `new Type(row)`), that the row is handed to.

  readers(protocol) -> {path name: {member text: "number" or "any"}}
  row_readers(protocol) -> {path name: {list member text ("" for the data
                            itself): {row member text: "number" or "any"}}}
"""
import os
import re

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Managed", "Assembly-CSharp")
SEND = re.compile(r"\bSend(?:Plain)?\(([^;]*?)\bPaths\.(\w+)\b(?P<rest>[^;]*);", re.S)
NUMERIC = ("Number", "Int", "IntOr", "OptionalInt", "ParseOr", "TryParseInt")


def body_of(src, name, any_type=False):
    """The parameters and body of a method of the source, or (None, None);
    with any_type, a method of any return type or a constructor."""
    kinds = r"(?:\b[A-Za-z_][\w.]*(?:<[^<>;{}()]*>)?(?:\[\])?|\bpublic|\bprivate|\binternal|\bprotected)" if any_type else \
        r"(?:void|bool|int|ResponseCallback|ScreenCallback)"
    m = re.search(r"%s\s+%s\s*\(([^)]*)\)\s*\{" % (kinds, re.escape(name)), src)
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


# A class's source by its name, filled by readers_of.
CLASSES = {}
ROW = "answer_row_"


def callee_of(src, body, call):
    """(source, parameters, body) of a method a call of a body names: of the
    same source, else of the class it is qualified with (Type.Method(...),
    new Type(...)); (None, None, None) for none."""
    qualified = re.search(r"(?:\bnew\s+([A-Z]\w*)|\b([A-Z]\w*)\.([A-Z]\w*))\s*\($", call)
    if qualified and qualified.group(1):
        other = CLASSES.get(qualified.group(1))
        params, callee = body_of(other, qualified.group(1), True) if other else (None, None)
        return (other, params, callee) if callee else (None, None, None)
    if qualified:
        other = CLASSES.get(qualified.group(2))
        if other:
            params, callee = body_of(other, qualified.group(3), True)
            if callee:
                return other, params, callee
    name = re.search(r"([A-Z]\w*)\s*\($", call)
    params, callee = body_of(src, name.group(1)) if name else (None, None)
    if callee is None and name:
        params, callee = body_of(src, name.group(1), True)
    return (src, params, callee) if callee else (None, None, None)


def handed_rows(src, body, row):
    """The reads of a row variable in a body and in the methods it is handed
    to (one call deep, also of another class)."""
    found = set(reads(body, row))
    for call, args in re.findall(r"((?:\bnew\s+)?(?:\b\w+\.)?\b[A-Z]\w*\s*\()([^();]*\b%s\b[^();]*)\)" % re.escape(row), body):
        # A method of an object of the body (row.Init(...)) is its class's.
        typed = re.match(r"([a-z_]\w*)\.([A-Z]\w*)\s*\($", call)
        if typed:
            kind = re.search(r"\b([A-Z]\w*)(?:<[^<>;]*>)?\s+%s\b\s*[=;,)]" % re.escape(typed.group(1)), body) or \
                re.search(r"\b([A-Z]\w*)(?:<[^<>;]*>)?\s+%s\b\s*[=;,)]" % re.escape(typed.group(1)), src)
            if not kind:
                continue
            call = "%s.%s(" % (kind.group(1), typed.group(2))
        other, params, callee = callee_of(src, body, call)
        if callee is None:
            continue
        given = [a.strip() for a in args.split(",")]
        names = [q.strip().split()[-1] for q in params.split(",") if q.strip()]
        if row in given and len(names) == len(given):
            found |= reads(callee, names[given.index(row)])
    return found


def rows_of(src, body, data):
    """{list reference or None for the data itself: the (reader, member
    reference) pairs read from its rows}."""
    lists = {}
    ref = r"((?:ProtocolNames\.)?[A-Z]\w*\.[A-Z]\w*)"
    for var, found, read in re.findall(r"\b(\w+)\s*=\s*[^;]*?(?:\b%s\.Find\(\s*%s\s*\)|\b\w+\(\s*%s\s*,\s*%s)" % (
            re.escape(data), ref, re.escape(data), ref), body):
        lists.setdefault(var, found or read)
    out = {}
    for var, key in list(lists.items()) + [(data, None)]:
        # A list kept in a field of the script is read by its other methods.
        local = re.search(r"\bJsonData\s+%s\b" % re.escape(var), body)
        got = set()
        for scope in (body,) if local or var == data else (body, src):
            # Each row taken from the list, and the rows handed on as they are.
            marked = re.sub(r"\b%s\.ItemAt\([^()]*\)" % re.escape(var), ROW, scope)
            got |= handed_rows(src, marked, ROW)
            for row in set(re.findall(r"\b(\w+)\s*=\s*%s\b(?!\s*\.)" % ROW, marked)):
                got |= handed_rows(src, marked, row)
        if got:
            out.setdefault(key, set()).update(got)
    return out


def texts_of(p, aliases, found):
    """{member text: kind} of (reader, member reference) pairs."""
    out = {}
    for fn, ref in found:
        table, member = ref.replace("ProtocolNames.", "").split(".")
        table = aliases.get(table, table)
        if isinstance(p.get(table), dict) and member in p[table]:
            text = p[table][member]
            out[text] = "number" if fn in NUMERIC or out.get(text) == "number" else "any"
    return out


def row_members(p, src, body, aliases, answer):
    """{list member text: {row member text: kind}} a callback body reads from
    the rows of its answer's lists, also through a method of the source it
    hands the data to."""
    found = {}

    def add(rows):
        for key, pairs in rows.items():
            found.setdefault(key, set()).update(pairs)

    datas = set(re.findall(r"(\w+)\s*=\s*%s\.GetData\(\)" % re.escape(answer), body))
    marked = re.sub(r"%s\.GetData\(\)" % re.escape(answer), "answer_data_", body)
    if re.search(r"answer_data_\s*\)", marked):
        datas.add("answer_data_")
    for data in datas:
        add(rows_of(src, marked, data))
        for name, args in re.findall(r"\b([A-Z]\w*)\(([^();]*\b%s\b[^();]*)\)" % re.escape(data), marked):
            params, callee = body_of(src, name)
            if callee is None:
                continue
            given = [a.strip() for a in args.split(",")]
            names = [q.strip().split()[-1] for q in params.split(",") if q.strip()]
            if data in given and len(names) == len(given):
                add(rows_of(src, callee, names[given.index(data)]))
    out = {}
    for key, pairs in found.items():
        if key is None:
            text = ""
        else:
            text = texts_of(p, aliases, {("", key)})
            if not text:
                continue
            text = next(iter(text))
        rows = texts_of(p, aliases, pairs)
        if rows:
            out.setdefault(text, {}).update(rows)
    return out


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


def sources(root):
    """The game's scripts' sources, and CLASSES filled with them."""
    out = []
    for dirpath, _, files in os.walk(root):
        for fn in sorted(files):
            if not fn.endswith(".cs") or fn == "ProtocolNames.cs":
                continue
            with open(os.path.join(dirpath, fn), encoding="utf-8") as f:
                out.append(f.read())
    CLASSES.clear()
    for src in out:
        for name in re.findall(r"\b(?:class|struct)\s+([A-Z]\w*)", src):
            CLASSES.setdefault(name, src)
    return out


def callbacks(root):
    """(source, its aliases, path name, answer parameter, callback body) of
    every answer callback of a request sent with a registry path."""
    for src in sources(root):
        aliases = dict(re.findall(r"using (\w+) = ProtocolNames\.(\w+);", src))
        for m in SEND.finditer(src):
            path, rest = m.group(2), m.group("rest")
            yield src, aliases, path, None, None
            for name in re.findall(r"\b([A-Z]\w*|s_\w+)\b", rest):
                params, body = body_of(src, name)
                if body is None:
                    continue
                pm = re.match(r"\s*Response\s+(\w+)", params or "")
                if pm:
                    yield src, aliases, path, pm.group(1), body


def readers(p, root=SCRIPTS):
    table = {}
    for src, aliases, path, answer, body in callbacks(root):
        got = table.setdefault(path, {})
        if body is None:
            continue
        for text, kind in members(p, src, body, aliases, answer).items():
            got[text] = "number" if kind == "number" or got.get(text) == "number" else "any"
    return table


def row_readers(p, root=SCRIPTS):
    table = {}
    for src, aliases, path, answer, body in callbacks(root):
        if body is None:
            continue
        for key, rows in row_members(p, src, body, aliases, answer).items():
            got = table.setdefault(path, {}).setdefault(key, {})
            for text, kind in rows.items():
                got[text] = "number" if kind == "number" or got.get(text) == "number" else "any"
    return table
