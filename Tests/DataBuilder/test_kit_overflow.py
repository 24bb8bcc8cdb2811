#!/usr/bin/env python3
"""No caption of the content kit runs past the frame it is drawn on, in any
of the kit's five locales.

Every keyed one-line label of the kit (a label with a text key and neither a
line width nor shrinking of its own) that lies on a framed widget (a button
or a panel: an image beside it, in the same parent, under its centre, or
the picture of its own parent, as a tab's caption scaled back from its tab's
scale) is laid out here in each locale: its text's advance widths, read from the
label fonts' own files (DejaVu Sans, and the ideographs' font for what it
lacks), at the label's size in pixels, against the frame's inner width
(its width less the frame's border on each side). A caption wider than that
is listed with its prefab, node, locale and both widths. A caption beside
a picture (a tick box's caption, a row's label by its icon) or beside
another caption of its row is laid out too, from its origin: one that
reaches what lies beside it is listed with what it runs into.

Needs GAME_DATA (the built data folder, for its system fonts) and SOURCE_DIR.
"""
import glob
import json
import os
import re
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_kit_glyphs as glyphs  # noqa: E402

KIT = os.path.join(glyphs.SOURCE, "Tools", "DataBuilder", "GameContent")
LOCALES = glyphs.LOCALES
# The frame pictures' border drawn round their inside, in pixels.
BORDER = 8
# A label counts as on a frame when its centre lies within the frame.
LABEL_SCRIPTS = ("GameTextLabel", "UITextWidget")


class Font:
    """A font file's horizontal advances by character, in ems."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        base = struct.unpack(">I", data[12:16])[0] if data[:4] == b"ttcf" else 0
        tables = {}
        for i in range(struct.unpack(">H", data[base + 4:base + 6])[0]):
            tag, _, offset, _ = struct.unpack(">4sIII", data[base + 12 + 16 * i:base + 28 + 16 * i])
            tables[tag] = offset
        self.em = struct.unpack(">H", data[tables[b"head"] + 18:tables[b"head"] + 20])[0]
        metrics = struct.unpack(">H", data[tables[b"hhea"] + 34:tables[b"hhea"] + 36])[0]
        hmtx = tables[b"hmtx"]
        self.advances = [struct.unpack(">H", data[hmtx + 4 * i:hmtx + 4 * i + 2])[0] for i in range(metrics)]
        self.glyph = self._cmap(data, tables[b"cmap"])

    @staticmethod
    def _cmap(data, cmap):
        glyph = {}
        for i in range(struct.unpack(">H", data[cmap + 2:cmap + 4])[0]):
            platform, encoding, offset = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
            sub = cmap + offset
            if (platform, encoding) not in ((3, 1), (0, 3)) or struct.unpack(">H", data[sub:sub + 2])[0] != 4:
                continue
            segments = struct.unpack(">H", data[sub + 6:sub + 8])[0] // 2
            ends = struct.unpack(">%dH" % segments, data[sub + 14:sub + 14 + 2 * segments])
            at = sub + 16 + 2 * segments
            starts = struct.unpack(">%dH" % segments, data[at:at + 2 * segments])
            deltas = struct.unpack(">%dh" % segments, data[at + 2 * segments:at + 4 * segments])
            ranges_at = at + 4 * segments
            ranges = struct.unpack(">%dH" % segments, data[ranges_at:ranges_at + 2 * segments])
            for s in range(segments):
                for c in range(starts[s], min(ends[s], 0xFFFE) + 1):
                    if ranges[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        where = ranges_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", data[where:where + 2])[0]
                        g = (g + deltas[s]) & 0xFFFF if g else 0
                    if g:
                        glyph[c] = g
            break
        return glyph

    def advance(self, character):
        """The character's advance in ems, None when the font lacks it."""
        g = self.glyph.get(ord(character))
        if g is None:
            return None
        return self.advances[min(g, len(self.advances) - 1)] / self.em


def text_width(text, size, fonts):
    """The widest line's width in pixels at the size, each character from the
    first font that has it; direction marks and other invisible characters
    take no room."""
    widest = 0.0
    for line in text.split("\n"):
        width = 0.0
        for c in line:
            if not glyphs.shown(c):
                continue
            for font in fonts:
                a = font.advance(c)
                if a is not None:
                    width += round(a * size)
                    break
        widest = max(widest, width)
    return widest


class Node:
    def __init__(self, name, indent, parent, where):
        self.name, self.indent, self.parent, self.where = name, indent, parent, where
        self.fields, self.scripts, self.children = {}, [], []

    def path(self):
        names, node = [], self
        while node:
            names.append(node.name)
            node = node.parent
        return "/".join(reversed(names))


VALUE = re.compile(r"^(\w[\w.]*) = (.*)$")


def read_prefabs(paths):
    """The kit's prefabs as trees of nodes, with each node's transform fields
    and its scripts' fields."""
    roots = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        prefab, stack, script = None, [], None
        for number, raw in enumerate(lines, 1):
            line = raw.split(" #")[0].rstrip() if not raw.lstrip().startswith("#") else ""
            if not line.strip():
                continue
            indent = len(line) - len(line.lstrip())
            words = line.strip()
            if indent == 0:
                prefab = words.split()[1] if words.startswith("prefab ") else None
                stack, script = [], None
                continue
            if prefab is None:
                continue
            if words.startswith(("node ", "use ")):
                while stack and stack[-1].indent >= indent:
                    stack.pop()
                name = words.split(None, 1)[1].strip('"')
                node = Node(prefab if not stack else name, indent, stack[-1] if stack else None,
                            "%s:%d" % (os.path.relpath(path, KIT), number))
                if stack:
                    stack[-1].children.append(node)
                else:
                    roots.append(node)
                stack.append(node)
                script = None
                continue
            while stack and stack[-1].indent >= indent:
                stack.pop()
                script = None
            if not stack:
                continue
            node = stack[-1]
            if words.startswith(("script ", "add ")):
                script = (words.split()[1], indent, {})
                node.scripts.append(script)
                continue
            m = VALUE.match(words)
            if not m:
                continue
            if script is not None and indent > script[1]:
                script[2][m.group(1)] = m.group(2)
            else:
                script = None
                node.fields[m.group(1)] = m.group(2)
    return roots


def numbers(value):
    try:
        return [float(v) for v in value.strip("[]").split(",")]
    except (AttributeError, ValueError):
        return None


def keyed_label(node):
    """(text key, size in pixels, position) of a keyed one-line label node
    (a text key, neither a line width nor shrinking of its own, an even
    scale), else None."""
    for kind, _, fields in node.scripts:
        if kind not in LABEL_SCRIPTS:
            continue
        key = fields.get("textKey", "")
        if fields.get("m_Text", "").startswith("textkey "):
            key = fields["m_Text"].split(None, 1)[1]
        key = key.strip('"')
        if not key or fields.get("lineWidth", "0") != "0" or fields.get("m_LineWidth", "0") != "0":
            continue
        if fields.get("shrinkToFit") == "true":
            continue
        scale = numbers(node.fields.get("m_LocalScale", "[1, 1, 1]"))
        if not scale or scale[0] != scale[1] or scale[0] < 6:
            continue
        return key, scale[0], numbers(node.fields.get("m_LocalPosition", "[0, 0, 0]")) or [0, 0, 0]
    return None


def label_origin(node):
    """The label's horizontal anchor: -1 its text starts at its position
    (a left origin), 1 it ends there (a right one), 0 it is centred."""
    for kind, _, fields in node.scripts:
        if kind in LABEL_SCRIPTS:
            try:
                return int(fields.get("m_Origin", "4")) % 3 - 1
            except ValueError:
                return 0
    return 0


def span(x, width, origin):
    """The columns a text of the width covers from a label at x."""
    if origin < 0:
        return x, x + width
    if origin > 0:
        return x - width, x
    return x - width / 2, x + width / 2


def label_on_parent_frame(node):
    """(text key, size in pixels, frame inner width) of a keyed one-line
    label drawn inside its parent's own frame (a tab or button whose picture
    is on the scaled parent, the label's scale a fraction that undoes it),
    else None."""
    parent = node.parent
    if not parent or not any(k == "UIImageWidget" for k, _, _ in parent.scripts):
        return None
    extent = numbers(parent.fields.get("m_LocalScale", ""))
    if not extent or extent[0] < 40 or extent[1] <= 0:
        return None
    for kind, _, fields in node.scripts:
        if kind not in LABEL_SCRIPTS:
            continue
        key = fields.get("textKey", "").strip('"')
        if not key or fields.get("lineWidth", "0") != "0" or fields.get("shrinkToFit") == "true":
            return None
        scale = numbers(node.fields.get("m_LocalScale", "[1, 1, 1]"))
        if not scale or scale[0] * extent[0] < 6:
            return None
        size = scale[0] * extent[0]
        if abs(size - scale[1] * extent[1]) > 0.5:
            return None
        return key, round(size), extent[0] - 2 * BORDER
    return None


def captions(roots):
    """(label node, text key, size in pixels, frame inner width) of every
    keyed one-line label on a frame."""
    found = []

    def walk(node):
        for child in node.children:
            walk(child)
        label = keyed_label(node)
        if label:
            key, size, at = label
            frame = None
            for sibling in (node.parent.children if node.parent else []):
                if sibling is node or not any(k == "UIImageWidget" for k, _, _ in sibling.scripts):
                    continue
                extent = numbers(sibling.fields.get("m_LocalScale", ""))
                place = numbers(sibling.fields.get("m_LocalPosition", "[0, 0, 0]")) or [0, 0, 0]
                if not extent or extent[0] < 40:
                    continue
                if abs(at[0] - place[0]) * 2 <= extent[0] and abs(at[1] - place[1]) * 2 <= extent[1]:
                    if frame is None or extent[0] < frame:
                        frame = extent[0]
            if frame is not None:
                found.append((node, key, size, frame - 2 * BORDER))
        else:
            framed = label_on_parent_frame(node)
            if framed:
                found.append((node,) + framed)

    for root in roots:
        walk(root)
    return found


# The least room between a caption and a picture or caption beside it.
GAP = 4


def run_ins(roots, tables, fonts):
    """[(where, node path, locale, key, what it runs into)] of the keyed
    one-line labels whose laid-out text, centred on the label, reaches a
    picture of the same parent that it does not lie on (a tick box beside
    its caption, a row's icon) or the text of another such label in the
    same row (labels at one place are alternatives, shown one at a time)."""
    listed = []

    def width(key, size, locale):
        text = tables[locale].get(key)
        return None if text is None else text_width(re.sub(r"\$\d+|\{\d+\}", "00", text), size, fonts)

    def walk(node):
        for child in node.children:
            walk(child)
        label = keyed_label(node)
        if not label or not node.parent:
            return
        key, size, at = label
        siblings = node.parent.children
        own = next(i for i, child in enumerate(siblings) if child is node)
        for index, sibling in enumerate(siblings):
            if sibling is node:
                continue
            place = numbers(sibling.fields.get("m_LocalPosition", "[0, 0, 0]")) or [0, 0, 0]
            other = keyed_label(sibling)
            if any(k == "UIImageWidget" for k, _, _ in sibling.scripts):
                extent = numbers(sibling.fields.get("m_LocalScale", ""))
                if not extent:
                    continue
                if abs(at[0] - place[0]) * 2 <= extent[0] and abs(at[1] - place[1]) * 2 <= extent[1]:
                    continue  # the label's own frame
                tall = extent[1]
            # Two labels of a row are laid out once, from the earlier one.
            elif other and index > own and (abs(at[0] - place[0]) >= 1 or abs(at[1] - place[1]) >= 1):
                tall = other[1]
            else:
                continue
            if abs(at[1] - place[1]) * 2 >= tall + size:
                continue  # another row
            for locale in LOCALES:
                w = width(key, size, locale)
                if w is None:
                    continue
                left, right = span(at[0], w, label_origin(node))
                if other and not any(k == "UIImageWidget" for k, _, _ in sibling.scripts):
                    left2, right2 = span(place[0], width(other[0], other[1], locale) or 0, label_origin(sibling))
                else:
                    left2, right2 = place[0] - extent[0] / 2, place[0] + extent[0] / 2
                if left < right2 + GAP and left2 < right + GAP:
                    listed.append((node.where, node.path(), locale, key, sibling.name))

    for root in roots:
        walk(root)
    return listed


def overflows(found, tables, fonts, origin):
    """[(where, node path, locale, key, text width, room)] of the captions
    wider than their frames' insides."""
    listed = []
    for node, key, size, room in found:
        for locale in LOCALES:
            text = tables[locale].get(key)
            if text is None:
                continue
            text = re.sub(r"\{\d+\}", "00", text)
            width = text_width(text, size, fonts)
            if width > room:
                listed.append((node.where, node.path(), locale, key, width, room))
    return listed


def kit_tables():
    tables = {}
    for locale in LOCALES:
        with open(os.path.join(KIT, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
            tables[locale] = json.load(f)
    return tables


def label_fonts():
    return [Font(glyphs.GAME_FONT), Font(os.path.join(glyphs.GAME_DATA, "SystemFonts", "STHeiti-Light.ttc"))]


class KitOverflow(unittest.TestCase):
    def test_no_caption_runs_past_its_frame_in_any_locale(self):
        self.assertTrue(glyphs.GAME_DATA, "GAME_DATA names the built data folder")
        paths = [os.path.join(KIT, "GameData.txt")] + sorted(glob.glob(os.path.join(KIT, "Screens", "*.txt")))
        found = captions(read_prefabs(paths))
        # The kit's buttons and panels: far more than a handful are measured.
        self.assertGreater(len(found), 100)
        listed = overflows(found, kit_tables(), label_fonts(), KIT)
        self.assertEqual([], listed, "%d captions run past their frames:\n" % len(listed) + "\n".join(
            "%s %s [%s] %s: %.0f px on %.0f" % item for item in listed))

    def test_no_caption_runs_into_the_picture_or_caption_beside_it_in_any_locale(self):
        self.assertTrue(glyphs.GAME_DATA, "GAME_DATA names the built data folder")
        paths = [os.path.join(KIT, "GameData.txt")] + sorted(glob.glob(os.path.join(KIT, "Screens", "*.txt")))
        listed = run_ins(read_prefabs(paths), kit_tables(), label_fonts())
        self.assertEqual([], listed, "%d captions run into what lies beside them:\n" % len(listed) + "\n".join(
            "%s %s [%s] %s runs into %s" % item for item in listed))

    def test_a_caption_reaching_the_tick_box_or_caption_beside_it_is_listed(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            kit = os.path.join(folder, "Kit.txt")
            with open(kit, "w", encoding="utf-8") as f:
                f.write("prefab Sample 100\n  node Root\n    node Tick\n      node Box\n"
                        "        m_LocalScale = [48, 48, 1]\n        script UIImageWidget\n"
                        "      node Caption\n        m_LocalPosition = [100, 0, 0]\n        m_LocalScale = [20, 20, 1]\n"
                        "        script GameTextLabel\n          textKey = \"k\"\n"
                        "      node State\n        m_LocalPosition = [230, 0, 0]\n        m_LocalScale = [20, 20, 1]\n"
                        "        script GameTextLabel\n          textKey = \"s\"\nend\n")
            roots = read_prefabs([kit])
            fonts = [Font(glyphs.GAME_FONT)]
            short = {locale: {"k": "Keep", "s": "On"} for locale in LOCALES}
            self.assertEqual([], run_ins(roots, short, fonts))
            # Wide enough to reach the box on its left and the state on its right.
            long = dict(short, fr={"k": "Se souvenir de moi", "s": "Désactivé"})
            self.assertEqual([("Sample/Tick/Caption", "fr", "Box"), ("Sample/Tick/Caption", "fr", "State")],
                             sorted((p, l, what) for _, p, l, _, what in run_ins(roots, long, fonts)))

    def test_a_caption_wider_than_its_frame_is_listed(self):
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            kit = os.path.join(folder, "Kit.txt")
            with open(kit, "w", encoding="utf-8") as f:
                f.write("prefab Sample 100\n  node Root\n    node Button\n      node Frame\n"
                        "        m_LocalScale = [100, 40, 1]\n        script UIImageWidget\n"
                        "      node Label\n        m_LocalScale = [20, 20, 1]\n        script GameTextLabel\n"
                        "          textKey = \"k\"\nend\n")
            found = captions(read_prefabs([kit]))
            self.assertEqual([("Sample/Button/Label", "k", 20.0, 100.0 - 2 * BORDER)],
                             [(n.path(), k, s, r) for n, k, s, r in found])
            fonts = [Font(glyphs.GAME_FONT)]
            short = {locale: {"k": "OK"} for locale in LOCALES}
            self.assertEqual([], overflows(found, short, fonts, folder))
            long = dict(short, fr={"k": "Confirmer l'achat"})
            self.assertEqual([("Sample/Button/Label", "fr")], [(p, l) for _, p, l, _, _, _ in overflows(found, long, fonts, folder)])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
