#!/usr/bin/env python3
"""Checks the content kit against the game's scripts, without building either.

1. Screen paths: every screen path the game's code opens (the registry's
   rows kept below the screen folder, and the constant first arguments of the
   screen stack's open calls and of the scripts' own open helpers) must have a
   prefab under "screens/<path>" (lower case) in the kit's resource table.
2. Scripts and fields: every script class a prefab of the kit carries must
   exist in the game's sources (scripts of other assemblies, the tests'
   probes, are not checked), and every public field of an engine-object type
   (a game object, a transform, a widget, another script) that the class's
   code reads, never sets itself and uses without testing it for null must
   be set on the prefab's component (not null, a list not empty). So must a
   field it tests for null first and then draws or reads (a member of it used,
   "if (label != null) label.SetText(...)"): left unset, the screen silently
   shows less. The fields it only tests for null (never using a member of
   them) are counted apart, and so are the fields it reads only under one of
   its boolean fields ("if (effect.replaceFlag)") on a prefab that leaves
   that flag clear.
3. Placement: every concrete component class of the game's scripts sits on
   some prefab of the kit (a scene's roots are prefabs too), or on a class
   deriving from it.
4. Screens read: every prefab of the screen folder ("screens/<path>" in the
   kit's resource table) is reached by some path the game's scripts read: a
   string of the code, or a registry row the code names, equal to one of its
   paths (with or without the folder), or such a text followed by the
   locale where the code builds the path with the locale last; or it is set
   on a script field of another prefab (a panel that the screen holding the
   field places itself), or placed whole below a node of another prefab (a
   "use" line inside it: a panel of that screen). A prefab with a path and a
   registry row that no script reads is a screen nothing opens.
5. Taps: every node of a prefab that takes taps (it has a collider) and
   carries a script whose tap entry is OnClick, with no handler of the UI
   camera's own click message (Clicked) in that script, has what delivers the
   tap: a click trigger (UITriggerMessage) of the same prefab that sends
   OnClick to that node. The camera sends only its click message to what it
   hits, so without one the button is dead.

Gaps named in the allow-list (kit_coverage_allowlist.txt beside this file)
are listed but do not fail the run; every other gap does, and so does an
allow-list entry that is no longer a gap (the list only shrinks: with
--shrink-allowlist the run removes those entries and adds none). Prints the
counts and every gap.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "Protocol"))
import protocol_tables  # noqa: E402

REGISTRY = os.path.join(ROOT, "Managed", "Assembly-CSharp", "PROTOCOL.md")
GAME = os.path.join(ROOT, "Managed", "Assembly-CSharp")
ENGINE = os.path.join(ROOT, "Managed", "KorvaEngine")
KIT = os.path.join(ROOT, "Tools", "DataBuilder", "GameContent")
ALLOWLIST = os.path.join(HERE, "kit_coverage_allowlist.txt")

# Engine-object types by name (besides every class deriving from them).
ENGINE_ROOTS = {"Object", "GameObject", "Component", "Transform", "Behaviour", "MonoBehaviour", "Texture",
                "Texture2D", "Material", "AudioClip", "Font", "Camera", "Collider", "BoxCollider", "Renderer",
                "Mesh", "Shader", "ScriptableObject", "AudioSource", "Animation", "TextAsset", "RenderTexture",
                "Rigidbody", "Light", "ParticleSystem", "Sprite"}
OPEN_CALL = re.compile(r"\b(Open[A-Za-z]*|Show[A-Za-z]*Popup|LoadScreen)\s*\(")
CONST = re.compile(r"\bconst\s+string\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*?);", re.S)
USING_ALIAS = re.compile(r"^\s*using\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([A-Za-z0-9_.]+)\s*;", re.M)
CLASS = re.compile(r"\bclass\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:<[^>]*>)?\s*(?::\s*([A-Za-z0-9_.]+))?")
FIELD = re.compile(r"^\s*public\s+(?!const|static|readonly|override|virtual|abstract|event|delegate|class|enum|struct)"
                   r"([A-Za-z_][A-Za-z0-9_.]*)(\[\])?\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:=[^;]*)?;", re.M)
STRING = r'"(?:[^"\\]|\\.)*"'
ADD_COMPONENT = re.compile(r"AddComponent\s*(?:<\s*([A-Za-z_][A-Za-z0-9_]*)\s*>|\(\s*typeof\s*\(\s*([A-Za-z_][A-Za-z0-9_]*))")


def sources(folder):
    for base, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(".cs"):
                path = os.path.join(base, name)
                with open(path, encoding="utf-8") as f:
                    yield path, f.read()


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"(?m)(^|[^:\"])//[^\n]*", r"\1", text)


def unquote(literal):
    return json.loads(literal)


class Constants:
    """The string constants of the registry and of the scripts, resolved."""

    def __init__(self, files):
        self.values = {}  # "Class.Name" -> text
        self.origin = {}  # "Class.Name" -> registry table (for text keys)
        for cls, _, rows in protocol_tables.parse(REGISTRY):
            for row in rows:
                key = "ProtocolNames.%s.%s" % (cls, row["name"])
                self.values[key] = row["text"]
                self.origin[key] = cls
        self.pending = {}  # "Class.Name" -> (expression, file aliases, class)
        self.by_name = {}
        for path, text in files:
            aliases = dict(USING_ALIAS.findall(text))
            for name, expression in CONST.findall(text):
                cls = self.class_at(text, text.find("const string " + name))
                self.pending["%s.%s" % (cls, name)] = (expression, aliases, cls)
                self.by_name.setdefault(name, []).append("%s.%s" % (cls, name))

    @staticmethod
    def class_at(text, offset):
        found = None
        for m in CLASS.finditer(text, 0, max(offset, 0)):
            found = m.group(1)
        return found or ""

    def resolve(self, expression, aliases, cls, depth=0):
        """The text of a constant expression, or None."""
        if depth > 20:
            return None
        parts = [p.strip() for p in re.split(r"\+(?=(?:[^\"]*\"[^\"]*\")*[^\"]*$)", expression)]
        out = []
        for part in parts:
            if re.fullmatch(STRING, part):
                out.append(unquote(part))
                continue
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.]*", part):
                return None
            key = self.key_of(part, aliases, cls)
            if key is None:
                return None
            if key not in self.values:
                expr, a, c = self.pending[key]
                value = self.resolve(expr, a, c, depth + 1)
                if value is None:
                    return None
                self.values[key] = value
            out.append(self.values[key])
        return "".join(out)

    def key_of(self, name, aliases, cls):
        head, _, rest = name.partition(".")
        if head in aliases:
            name = aliases[head] + ("." + rest if rest else "")
        if name in self.values or name in self.pending:
            return name
        if "." not in name:
            if "%s.%s" % (cls, name) in self.values or "%s.%s" % (cls, name) in self.pending:
                return "%s.%s" % (cls, name)
            keys = self.by_name.get(name, [])
            return keys[0] if len(keys) == 1 else None
        if name.startswith("ProtocolNames."):
            return None
        keys = [k for k in self.values if k.endswith("." + name) and k.startswith("ProtocolNames.")]
        if name.count(".") == 1 and name in self.pending:
            return name
        return keys[0] if len(keys) == 1 else None

    def table_of(self, expression, aliases, cls):
        key = self.key_of(expression.strip(), aliases, cls) if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.]*",
                                                                             expression.strip()) else None
        while key is not None and key not in self.origin and key in self.pending:
            expr, a, c = self.pending[key]
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_.]*", expr.strip()):
                return None
            key = self.key_of(expr.strip(), a, c)
        return self.origin.get(key) if key else None


def call_arguments(text, start):
    """The top-level argument texts of the call whose '(' is at start."""
    depth, args, current, i, in_string = 0, [], [], start, False
    while i < len(text):
        ch = text[i]
        if in_string:
            current.append(ch)
            if ch == "\\":
                current.append(text[i + 1])
                i += 1
            elif ch == '"':
                in_string = False
        elif ch == '"':
            in_string = True
            current.append(ch)
        elif ch in "([{":
            depth += 1
            if depth > 1:
                current.append(ch)
        elif ch in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
            current.append(ch)
        elif ch == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(ch)
        i += 1
    return args


NOT_SCREEN_TABLES = {"TextKeys", "Paths", "Messages", "Log", "Logs", "Urls", "Links"}


def opened_paths(files, constants):
    """{screen path: [where, ...]} of the registry's screen rows and the open calls."""
    opened = {}
    for cls, _, rows in protocol_tables.parse(REGISTRY):
        for row in rows:
            if "below `ContentPaths.ScreenFolder`" in row["notes"]:
                opened.setdefault(row["text"], []).append("PROTOCOL.md:%d" % row["line"])
    for path, raw in files:
        text = strip_comments(raw)
        aliases = dict(USING_ALIAS.findall(text))
        for m in OPEN_CALL.finditer(text):
            if m.group(1) in ("OpenURL", "OpenFile", "OpenRead", "OpenWrite", "Open" + "Keyboard"):
                continue
            cls = Constants.class_at(text, m.start())
            args = call_arguments(text, m.end() - 1)
            # The first argument names the screen; a helper of a screen's
            # own (OpenGated(level, path, key)) may take it later, under a
            # name that says so.
            for index, arg in enumerate(args):
                if index > 0 and not re.search(r"(Path|Screen|Feature|Popup|Dialog)[A-Za-z0-9]*$", arg):
                    continue
                if re.search(r"(Mode|Key)$", arg):
                    continue
                if not re.fullmatch(r"(%s|[A-Za-z_][A-Za-z0-9_.]*)(\s*\+\s*(%s|[A-Za-z_][A-Za-z0-9_.]*))*" %
                                    (STRING, STRING), arg):
                    continue
                if constants.table_of(arg, aliases, cls) in NOT_SCREEN_TABLES:
                    continue
                value = constants.resolve(arg, aliases, cls)
                if not value or "://" in value or value.startswith("/") or " " in value or value.endswith("."):
                    continue
                # The screen stack puts the screen folder in front of every
                # path it opens, one that starts with a folder of that name
                # too: "screens/events" loads "Screens/screens/events".
                if "/" not in value and not re.fullmatch(r"[a-z_0-9]+", value):
                    continue  # a message, an object or a text key, not a screen path
                line = text.count("\n", 0, m.start()) + 1
                opened.setdefault(value, []).append("%s:%d" % (os.path.relpath(path, ROOT), line))
    return opened


LOCALE_LAST = re.compile(r"((?:%s|[A-Za-z_][A-Za-z0-9_.]*)(?:\s*\+\s*(?:%s|[A-Za-z_][A-Za-z0-9_.]*))*)\s*\+\s*"
                         r"GameConfig\.GetLocale\(\)" % (STRING, STRING))
NAMED = re.compile(r"(?<![\w.])(?:ProtocolNames\.)?([A-Za-z_]\w*)\.([A-Za-z_]\w*)\b")


def read_texts(files, constants):
    """(texts, prefixes), lower case: every string the scripts hold (their
    literals and the registry rows they name), and the texts they put in
    front of the locale to make a path."""
    texts, prefixes, named = set(), set(), set()
    for _, raw in files:
        text = strip_comments(raw)
        aliases = dict(USING_ALIAS.findall(text))
        table_aliases = {a: t[len("ProtocolNames."):] for a, t in aliases.items() if t.startswith("ProtocolNames.")}
        for m in NAMED.finditer(text):
            named.add((table_aliases.get(m.group(1), m.group(1)), m.group(2)))
        for m in re.finditer(STRING, text):
            try:
                texts.add(unquote(m.group(0)).lower())
            except ValueError:
                pass
        for m in LOCALE_LAST.finditer(text):
            value = constants.resolve(m.group(1), aliases, Constants.class_at(text, m.start()))
            if value:
                prefixes.add(value.lower())
    for cls, name in named:
        value = constants.values.get("ProtocolNames.%s.%s" % (cls, name))
        if isinstance(value, str):
            texts.add(value.lower())
    return texts, prefixes


def unread_screens(resources, texts, prefixes, locales, fielded=()):
    """The prefabs of the screen folder none of whose paths the scripts read
    and that no script field of another prefab names:
    "<prefab> <path>[, <path>...]"."""
    paths = {}
    for path, prefab in resources.items():
        if path.lower().startswith("screens/") and prefab not in fielded:
            paths.setdefault(prefab, []).append(path)

    def read(path):
        for text in (path.lower(), path.lower()[len("screens/"):]):
            if text in texts or any(text == p + l for p in prefixes for l in locales):
                return True
        return False
    return ["%s %s" % (prefab, ", ".join(sorted(ps))) for prefab, ps in sorted(paths.items()) if not any(read(p) for p in ps)]


def kit_locales():
    """The locales the kit has texts for (its strings_<locale>.json)."""
    folder = os.path.join(KIT, "Texts")
    return sorted(n[len("strings_"):-len(".json")].lower() for n in os.listdir(folder)
                  if n.startswith("strings_") and n.endswith(".json"))


def kit_texts():
    texts = [os.path.join(KIT, "GameData.txt")]
    for base, _, files in os.walk(os.path.join(KIT, "Screens")):
        texts += [os.path.join(base, f) for f in sorted(files) if f.endswith(".txt")]
    out = []
    for path in texts:
        with open(path, encoding="utf-8") as f:
            out.append((os.path.relpath(path, ROOT), f.read()))
    return out


def kit_resources(kit):
    paths = {}
    for _, text in kit:
        for m in re.finditer(r'\[\s*"([^"]+)"\s*,\s*prefab\s+"([^"]+)"', text):
            paths[m.group(1)] = m.group(2)
    return paths


class Component:
    def __init__(self, where, prefab, node, script, dll):
        self.where, self.prefab, self.node, self.script, self.dll = where, prefab, node, script, dll
        self.fields = {}  # name -> value text


def placed_panels(kit):
    """The prefabs another prefab places below one of its nodes (a "use"
    line indented under a node, not a prefab that is only another's copy)."""
    placed = set()
    for _, text in kit:
        owner = None
        for line in text.splitlines():
            m = re.match(r"prefab\s+(\S+)", line)
            if m:
                owner = m.group(1)
                continue
            m = re.match(r"(\s+)use\s+(\S+)\s*$", line)
            if m and owner and len(m.group(1)) > 2 and m.group(2) != owner:
                placed.add(m.group(2))
    return placed


def kit_components(kit):
    """Every script component of the kit's prefabs and objects."""
    out = []
    for source, text in kit:
        prefab, node, current, indent = "", "", None, -1
        for number, line in enumerate(text.split("\n"), 1):
            body = line.strip()
            if not body or body.startswith("#"):
                continue
            lead = len(line) - len(line.lstrip())
            words = body.split()
            if words[0] == "prefab" and lead == 0:
                prefab, current = words[1], None
                continue
            if words[0] in ("object", "file", "end", "include", "append", "bundle") and lead == 0:
                current, prefab = None, ""
                continue
            if words[0] == "node":
                node, current = " ".join(words[1:]).strip('"'), None
                continue
            if words[0] == "script":
                current = Component("%s:%d" % (source, number), prefab, node, words[1],
                                    words[2] if len(words) > 2 else "Assembly-CSharp.dll")
                indent = lead
                out.append(current)
                continue
            if words[0] in ("add", "use"):
                current = None
                continue
            if current is not None and lead > indent and "=" in body:
                name, _, value = body.partition("=")
                current.fields[name.strip().split(".")[0].split("[")[0]] = value.strip()
            elif current is not None and lead <= indent:
                current = None
    return out


class Node:
    def __init__(self, where, prefab, path, name):
        self.where, self.prefab, self.path, self.name = where, prefab, path, name
        self.collider = False
        self.scripts = []  # (class, {field: value})


def kit_nodes(kit):
    """Every node of the kit's prefabs, with its path below the prefab's root
    ("." for the root, as the kit's paths name it), its scripts and whether
    it has a collider."""
    out = []
    for source, text in kit:
        prefab, stack, node, script, indent = None, [], None, None, -1
        for number, line in enumerate(text.split("\n"), 1):
            body = line.strip()
            if not body or body.startswith("#"):
                continue
            lead = len(line) - len(line.lstrip())
            words = body.split()
            if lead == 0:
                prefab = words[1] if words[0] == "prefab" else None
                stack, node, script = [], None, None
                continue
            if prefab is None:
                continue
            if words[0] == "node":
                name = " ".join(words[1:]).strip('"')
                while stack and stack[-1][0] >= lead:
                    stack.pop()
                names = [n for _, n in stack[1:]] + ([name] if stack else [])
                node = Node("%s:%d" % (source, number), prefab, "/".join(names) or ".", name)
                stack.append((lead, name))
                out.append(node)
                script = None
                continue
            if node is None:
                continue
            if words[0] in ("add", "use"):
                script = None
                if words[0] == "add" and words[1].endswith("Collider"):
                    node.collider = True
                continue
            if words[0] == "script":
                script = (words[1], {})
                node.scripts.append(script)
                indent = lead
                continue
            if script is not None and lead > indent and "=" in body:
                name, _, value = body.partition("=")
                script[1][name.strip()] = value.strip()
    return out


def undelivered_taps(nodes, classes):
    """The nodes that take taps whose script's OnClick nothing delivers:
    "<where> <prefab>/<path> <class>"."""
    delivered = set()
    for n in nodes:
        for script, fields in n.scripts:
            if script != "UITriggerMessage" or fields.get("toChildren") == "true":
                continue
            if fields.get("when", "0") not in ("0", "Click"):
                continue
            target = re.match(r'path "([^"]*)"', fields.get("messageTarget", ""))
            path = (target.group(1) or ".") if target else n.path
            delivered.add((n.prefab, path, fields.get("messageName", "").strip('"')))
    gaps = []
    for n in nodes:
        if not n.collider:
            continue
        for script, _ in n.scripts:
            handlers = classes.methods(script)
            if "OnClick" in handlers and "Clicked" not in handlers and (n.prefab, n.path, "OnClick") not in delivered:
                gaps.append("%s %s/%s %s" % (n.where, n.prefab, n.path, script))
    return gaps


class Classes:
    """The game's and engine's classes: their bases and public fields."""

    def __init__(self, files):
        self.base, self.fields, self.body, self.file = {}, {}, {}, {}
        self.abstract = set()
        # What read_fields found for each class: its answer depends on the
        # class alone, and the kit places most scripts on many nodes.
        self.read = {}
        for path, raw in files:
            text = strip_comments(raw)
            starts = [(m.start(), m.group(1), m.group(2)) for m in CLASS.finditer(text)]
            for i, (start, name, base) in enumerate(starts):
                if re.search(r"\babstract\s+(partial\s+)?$", text[max(0, start - 40):start]):
                    self.abstract.add(name)
                end = starts[i + 1][0] if i + 1 < len(starts) else len(text)
                body = text[start:end]
                self.base.setdefault(name, (base or "").split(".")[-1])
                self.body[name] = self.body.get(name, "") + body
                self.file.setdefault(name, os.path.relpath(path, ROOT))
                fields = self.fields.setdefault(name, [])
                for fm in FIELD.finditer(body):
                    fields.append((fm.group(1).split(".")[-1], bool(fm.group(2)), fm.group(3)))

    def is_engine_object(self, name, depth=0):
        if name in ENGINE_ROOTS:
            return True
        base = self.base.get(name)
        return bool(base) and depth < 30 and self.is_engine_object(base, depth + 1)

    def is_component(self, name):
        return self.is_engine_object(name) and name not in ENGINE_ROOTS and self.derives(name, "MonoBehaviour")

    def derives(self, name, root, depth=0):
        base = self.base.get(name)
        return base == root or (bool(base) and depth < 30 and self.derives(base, root, depth + 1))

    def read_fields(self, name):
        """(field, type, guarded, flag, used) of the class and its bases that
        its code reads besides declaring them and never sets itself; guarded:
        the code tests it against null before use; used: the code uses a
        member of it (draws or reads it), so a guarded field is needed too."""
        if name not in self.read:
            self.read[name] = self._read_fields(name)
        return self.read[name]

    def _read_fields(self, name):
        out, seen, cls = [], set(), name
        code = "".join(self.body.get(c, "") for c in self.chain(name))
        bools = {f for c in self.chain(name) for t, _, f in self.fields.get(c, []) if t == "bool"}
        while cls in self.fields and cls not in seen:
            seen.add(cls)
            for type_name, _, field in self.fields[cls]:
                if not self.is_engine_object(type_name):
                    continue
                f = re.escape(field)
                uses = len(re.findall(r"\b%s\b" % f, code))
                # The class sets the field itself when its code (a derived
                # class's included) assigns it anywhere but in the declaration,
                # or hands it to a call that sets it (a ref argument).
                undeclared = re.sub(r"\bpublic\s+[\w.<>\[\], ]+\s+%s\s*(=[^;]*)?;" % f, "", code)
                if uses <= 1 or re.search(r"(?<![.\w])%s\s*=(?!=)|\b(?:ref|out)\s+%s\b" % (f, f), undeclared):
                    continue
                guarded = bool(re.search(r"\b%s\s*[!=]=\s*null|null\s*[!=]=\s*%s\b|\b%s\s*\?\?|\b%s\?\." %
                                         (f, f, f, f), code))
                used = bool(re.search(r"(?<![\w.])%s\s*\??\.\s*[A-Za-z_]" % f, code))
                out.append((field, type_name, guarded, self.flag_guard(field, code, bools), used))
            cls = self.base.get(cls)
        return out

    @staticmethod
    def flag_guard(field, code, bools):
        """The boolean field of the class under whose test ("if (x.flag)"
        or "if (flag)") every read of the field lies, or None: a prefab that
        leaves the flag clear never has the field read."""
        flags = set()
        for m in re.finditer(r"(?<![\w\"])%s\b" % re.escape(field), code):
            if re.match(r"\s*;", code[m.end():]) and re.search(r"public\s+[\w.]+\s+$", code[:m.start()]):
                continue  # the declaration
            depth, i = 0, m.start()
            while i > 0:
                i -= 1
                if code[i] == "}":
                    depth += 1
                elif code[i] == "{":
                    if depth == 0:
                        break
                    depth -= 1
            test = re.search(r"\bif\s*\(\s*(?:[A-Za-z_]\w*\.)?([A-Za-z_]\w*)\s*\)\s*$", code[max(0, i - 200):i])
            if not test or test.group(1) not in bools:
                return None
            flags.add(test.group(1))
        return flags.pop() if len(flags) == 1 else None

    def methods(self, name):
        """The names of the methods of the class and its bases."""
        code = "".join(self.body.get(c, "") for c in self.chain(name))
        return set(re.findall(r"\bvoid\s+([A-Za-z_]\w*)\s*\(", code))

    def chain(self, name):
        out, cls = [], name
        while cls in self.body and cls not in out:
            out.append(cls)
            cls = self.base.get(cls)
        return out


def main():
    game_files = list(sources(GAME))
    constants = Constants(game_files)
    kit = kit_texts()
    resources = kit_resources(kit)
    lower = {p.lower() for p in resources}
    opened = opened_paths(game_files, constants)
    missing_paths = sorted(p for p in opened if ("screens/" + p).lower() not in lower)

    classes = Classes(game_files + list(sources(ENGINE)) +
                      list(sources(os.path.join(ROOT, "Managed", "Assembly-CSharp-firstpass"))))
    components = kit_components(kit)
    own_dll = ("Assembly-CSharp.dll", "KorvaEngine.dll", "Assembly-CSharp-firstpass.dll")
    missing_scripts, fields_read, fields_set, unset = [], 0, 0, []
    optional_read = optional_set = 0
    for c in components:
        if c.dll not in own_dll:
            continue
        if c.script not in classes.base:
            missing_scripts.append("%s %s/%s %s" % (c.where, c.prefab, c.node, c.script))
            continue
        for field, type_name, guarded, flag, used in classes.read_fields(c.script):
            value = c.fields.get(field)
            is_set = not (value is None or value == "null" or value.replace(" ", "") == "[]")
            # A field tested for null and then drawn or read is needed as
            # much as one used without the test.
            if guarded and used:
                guarded = False
            # A field the script reads only under one of its flags is needed
            # where the prefab sets that flag.
            if flag is not None and c.fields.get(flag) not in ("true", "1"):
                guarded = True
            if guarded:
                optional_read += 1
                optional_set += is_set
                continue
            fields_read += 1
            if is_set:
                fields_set += 1
            else:
                unset.append("%s.%s on %s/%s" % (c.script, field, c.prefab or "-", c.node))
    placed = {c.script for c in components}
    # Classes the code adds to objects itself (the services, the helpers a
    # script puts on its own objects) sit on no prefab.
    for _, text in game_files:
        for generic, typed in ADD_COMPONENT.findall(text):
            placed.add(generic or typed)
    # So are the game's single instances, which make their own object.
    placed.update(n for n, body in classes.body.items() if "SceneSingleton.Find(" in body)
    # A base class counts as placed when a class deriving from it is.
    for name in list(placed):
        cls = classes.base.get(name)
        while cls and cls not in placed:
            placed.add(cls)
            cls = classes.base.get(cls)
    game_components = sorted(n for n in classes.base if classes.file[n].startswith("Managed/Assembly-CSharp/")
                             and classes.is_component(n) and n not in classes.abstract)
    unplaced = [n for n in game_components if n not in placed]

    taps = undelivered_taps(kit_nodes(kit), classes)
    texts, prefixes = read_texts(game_files, constants)
    fielded = {m.group(1) for c in components for v in c.fields.values() for m in re.finditer(r'\bprefab\s+"([^"]+)"', v)
               if m.group(1) != c.prefab} | placed_panels(kit)
    unread = unread_screens(resources, texts, prefixes, kit_locales(), fielded)

    allowed = read_allowlist()
    gaps = {"path": ["%s" % p for p in missing_paths], "field": unset, "script": missing_scripts,
            "class": unplaced, "tap": taps, "screen": unread}
    failures = []
    print("screen paths opened: %d, prefabs found: %d, missing: %d" %
          (len(opened), len(opened) - len(missing_paths), len(missing_paths)))
    print("script fields read: %d, fields set: %d, unset: %d (fields the script only tests for null or reads "
          "under a clear flag: %d, set: %d)" %
          (fields_read, fields_set, len(unset), optional_read, optional_set))
    print("prefab scripts: %d, scripts missing: %d" % (len([c for c in components if c.dll in own_dll]),
                                                       len(missing_scripts)))
    print("game component classes: %d, on a prefab or added by the code: %d, on none: %d" %
          (len(game_components), len(game_components) - len(unplaced), len(unplaced)))
    print("tapped nodes whose OnClick nothing delivers: %d" % len(taps))
    print("screen prefabs: %d, none of whose paths the scripts read: %d" %
          (len({p for path, p in resources.items() if path.lower().startswith("screens/")}), len(unread)))
    for kind, items in gaps.items():
        key = (lambda s: s.split(" on ")[0]) if kind == "field" else (lambda s: s.split(" ")[-1]) \
            if kind == "script" else (lambda s: s.split(" ", 1)[1]) if kind == "tap" else \
            (lambda s: s.split(" ")[0]) if kind == "screen" else (lambda s: s)
        listed = [i for i in items if (kind, key(i)) in allowed]
        unlisted = [i for i in items if (kind, key(i)) not in allowed]
        if listed:
            print("allowed %s gaps (%d, in %s):" % (kind, len(listed), os.path.basename(ALLOWLIST)))
            for item in listed:
                print("  " + item + (" <- " + ", ".join(opened[item][:2]) if kind == "path" else ""))
        for item in unlisted:
            failures.append("%s gap: %s%s" % (kind, item, " <- " + ", ".join(opened[item][:2])
                                              if kind == "path" else ""))
    current = {(kind, (lambda s: s.split(" on ")[0])(i) if kind == "field" else i.split(" ")[-1]
                if kind == "script" else i.split(" ", 1)[1] if kind == "tap" else i.split(" ")[0] if kind == "screen" else i)
               for kind, items in gaps.items() for i in items}
    for kind, name in sorted(allowed - current):
        failures.append("allow-list entry no longer a gap (remove it): %s %s" % (kind, name))
    if "--shrink-allowlist" in sys.argv:
        shrink_allowlist(current)
        print("removed %d closed gaps from %s" % (len(allowed - current), ALLOWLIST))
        return 0
    for failure in failures:
        print("FAIL " + failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


def read_allowlist():
    allowed = set()
    if not os.path.exists(ALLOWLIST):
        return allowed
    with open(ALLOWLIST, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                kind, _, name = line.partition(" ")
                allowed.add((kind, name.strip()))
    return allowed


def shrink_allowlist(current):
    with open(ALLOWLIST, encoding="utf-8") as f:
        lines = f.readlines()
    with open(ALLOWLIST, "w", encoding="utf-8") as f:
        for line in lines:
            entry = line.split("#")[0].strip()
            kind, _, name = entry.partition(" ")
            if not entry or (kind, name.strip()) in current:
                f.write(line)


if __name__ == "__main__":
    sys.exit(main())
