#!/usr/bin/env python3
"""Every character of every text the content kit ships, in each of its five
locales, has a glyph in the fonts the game's labels draw it with, so no
label shows a missing-glyph box.

The kit's labels draw with the game font (DejaVu Sans, a dynamic font over
the system's font file) and, for a character it lacks, the engine's fallback
families, served from the data folder's system fonts (Arial, the ideographs'
Heiti TC). The last-resort font is not counted: a character only it has is
drawn as its stand-in, which a person reads as a box. The fonts' character
maps are read here from the font files themselves (their cmap tables), as
an independent reader of what the engine's rasteriser finds.

Needs GAME_DATA (the built data folder, for its SystemFonts) and SOURCE_DIR.
"""
import glob
import json
import os
import struct
import sys
import unicodedata
import unittest

SOURCE = os.environ.get("SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TEXTS = os.path.join(SOURCE, "Tools", "DataBuilder", "GameContent", "Texts")
GAME_DATA = os.environ.get("GAME_DATA", "")
LOCALES = ["en", "fr", "he", "ja", "zh-TW"]
# The game font's file (Tools/DataBuilder/SampleTextContent.cpp) and the
# fallback families' files in the data folder's system fonts, in the order
# the engine tries them.
GAME_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FALLBACK_FILES = ["Arial.ttf", "STHeiti-Light.ttc"]


def cmap_of(path):
    """The code points the font file (a TrueType/OpenType font or a
    collection) maps to a glyph other than the missing glyph."""
    with open(path, "rb") as f:
        data = f.read()
    offsets = [0]
    if data[:4] == b"ttcf":
        count = struct.unpack(">I", data[8:12])[0]
        offsets = list(struct.unpack(">%dI" % count, data[12:12 + 4 * count]))
    points = set()
    for base in offsets:
        tables = struct.unpack(">H", data[base + 4:base + 6])[0]
        cmap = None
        for i in range(tables):
            tag, _, offset, _ = struct.unpack(">4sIII", data[base + 12 + 16 * i:base + 28 + 16 * i])
            if tag == b"cmap":
                cmap = offset
        if cmap is None:
            continue
        subtables = struct.unpack(">H", data[cmap + 2:cmap + 4])[0]
        for i in range(subtables):
            platform, encoding, offset = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
            if (platform, encoding) not in ((3, 1), (3, 10), (0, 3), (0, 4)):
                continue
            sub = cmap + offset
            kind = struct.unpack(">H", data[sub:sub + 2])[0]
            if kind == 4:
                segments = struct.unpack(">H", data[sub + 6:sub + 8])[0] // 2
                ends = struct.unpack(">%dH" % segments, data[sub + 14:sub + 14 + 2 * segments])
                at = sub + 16 + 2 * segments
                starts = struct.unpack(">%dH" % segments, data[at:at + 2 * segments])
                deltas = struct.unpack(">%dh" % segments, data[at + 2 * segments:at + 4 * segments])
                ranges_at = at + 4 * segments
                ranges = struct.unpack(">%dH" % segments, data[ranges_at:ranges_at + 2 * segments])
                for s in range(segments):
                    for c in range(starts[s], ends[s] + 1):
                        if c == 0xFFFF:
                            continue
                        if ranges[s] == 0:
                            glyph = (c + deltas[s]) & 0xFFFF
                        else:
                            where = ranges_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                            glyph = struct.unpack(">H", data[where:where + 2])[0]
                            glyph = (glyph + deltas[s]) & 0xFFFF if glyph else 0
                        if glyph:
                            points.add(c)
            elif kind == 12:
                groups = struct.unpack(">I", data[sub + 12:sub + 16])[0]
                for g in range(groups):
                    first, last, glyph = struct.unpack(">III", data[sub + 16 + 12 * g:sub + 28 + 12 * g])
                    points.update(c for c in range(first, last + 1) if glyph + (c - first))
    return points


def texts_of(value):
    """Every text in a parsed JSON value (members' names are keys, not shown)."""
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for item in value:
            yield from texts_of(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from texts_of(item)


def locale_of(path):
    name = os.path.splitext(os.path.basename(path))[0]
    for locale in LOCALES:
        if name.endswith("_" + locale):
            return locale
    return None


def shown(character):
    """Whether a character is drawn as a glyph: control, format (the
    direction marks) and line or paragraph separators are not."""
    return unicodedata.category(character) not in ("Cc", "Cf", "Zl", "Zp")


def missing_glyphs(tables, covered):
    """{(locale, file): sorted characters of its texts no font covers}."""
    missing = {}
    for path, locale in tables:
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
        lacking = {c for text in texts_of(table) for c in text if shown(c) and ord(c) not in covered}
        if lacking:
            missing[(locale, os.path.relpath(path, TEXTS))] = sorted(lacking)
    return missing


class KitGlyphs(unittest.TestCase):
    def test_every_locale_text_has_a_glyph_in_the_label_fonts(self):
        self.assertTrue(GAME_DATA, "GAME_DATA names the built data folder")
        fonts = [GAME_FONT] + [os.path.join(GAME_DATA, "SystemFonts", name) for name in FALLBACK_FILES]
        for font in fonts:
            self.assertTrue(os.path.exists(font), "the label font %s is missing" % font)
        covered = set()
        for font in fonts:
            covered |= cmap_of(font)
        tables = [(p, locale_of(p)) for p in sorted(glob.glob(os.path.join(TEXTS, "**", "*.json"), recursive=True))]
        tables = [(p, l) for p, l in tables if l]
        # Every locale ships its tables (the strings, words, names, help and
        # role names), so an empty list here would test nothing.
        self.assertEqual(set(LOCALES), {l for _, l in tables})
        missing = missing_glyphs(tables, covered)
        report = "; ".join("%s %s: %s" % (locale, name, " ".join("%s U+%04X" % (c, ord(c)) for c in chars[:20]))
                           for (locale, name), chars in sorted(missing.items()))
        self.assertEqual({}, missing, "characters no label font draws: " + report)

    def test_the_check_finds_a_character_the_fonts_lack(self):
        # The fonts' own maps: DejaVu Sans has Latin and Hebrew but no kana;
        # the ideographs' font has kana; no font maps a private-use
        # character, which is what the check must report.
        dejavu = cmap_of(GAME_FONT)
        self.assertIn(ord("A"), dejavu)
        self.assertIn(0x05D0, dejavu)
        self.assertNotIn(0x3042, dejavu)
        if GAME_DATA:
            self.assertIn(0x3042, cmap_of(os.path.join(GAME_DATA, "SystemFonts", "STHeiti-Light.ttc")))
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "strings_ja.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"a": "ok \u200f", "b": ["x\ue000"]}, f)
            self.assertEqual({("ja", os.path.relpath(path, TEXTS)): ["\ue000"]},
                             missing_glyphs([(path, "ja")], dejavu))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
