#!/usr/bin/env python3
"""The Hebrew road's labels are shaped right to left: a few labels of its
screenshots (the launch screen's two buttons, a word each and two words; the
lineup screen's title, a Latin run and numbers among Hebrew; the battle
result's tip, wrapped into two lines) read, by their pixels, as GNU FriBidi
orders the same text for display.

Each label's strip of the screenshot is turned into a profile of ink per
pixel column; the label's text is drawn here with FreeType (through its C
library) in the game font at the label's size, once in FriBidi's visual
order and once in the order it was written, and each drawing's profile is
compared with the screenshot's. The visual order must match closely, and
clearly better than the written order does, so letters left in reading
order, words swapped or a number turned round fail.

Needs ROAD_SHOTS (the Hebrew road's screenshots) and SOURCE_DIR.
"""
import ctypes
import json
import math
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("SOURCE_DIR") or os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "Tools", "Road"))
import contact_sheet  # noqa: E402

GAME_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SHOTS = os.environ.get("ROAD_SHOTS", "")
# (screenshot, text, label size in pixels, strip: x from, x to, y from, y to
# from the top left). The texts are the Hebrew table's (by key) as the
# screens put them together.
LABELS = [
    ("launch.png", ("launch.caption.log_in",), 32, (212, 428, 760, 794)),
    ("launch.png", ("launch.caption.new_account",), 28, (180, 460, 868, 906)),
    ("lineup.png", ("lineup.numbered",), 32, (165, 490, 58, 92)),
]


# The battle result's tip: its two lines' strips, its size in pixels and
# the text key of the tip word (the tips are its keys with a number).
TIP_TOP = (140, 500, 662, 680)
TIP_BOTTOM = (140, 500, 679, 694)
TIP_SIZE = 15
TIP_WORD = "outcome.tip"


def fribidi_visual(text):
    done = subprocess.run(["fribidi", "--nopad", "--nobreak", "--rtl"], input=text + "\n", capture_output=True,
                          text=True, check=True)
    return done.stdout.rstrip("\n")


class FreeType:
    """Just enough of libfreetype to draw a line of text into ink columns."""

    def __init__(self, path, size):
        self.lib = ctypes.CDLL("libfreetype.so.6")
        self.library, self.face = ctypes.c_void_p(), ctypes.c_void_p()
        if self.lib.FT_Init_FreeType(ctypes.byref(self.library)):
            raise OSError("FT_Init_FreeType failed")
        if self.lib.FT_New_Face(self.library, path.encode(), 0, ctypes.byref(self.face)):
            raise OSError("cannot open " + path)
        self.lib.FT_Set_Pixel_Sizes(self.face, 0, size)

    def columns(self, text):
        """Ink (summed coverage) per pixel column of the text drawn left to right."""
        # FT_FaceRec's glyph slot and, in it, the advance, the bitmap and its
        # left bearing, at their x86_64 offsets.
        slot = ctypes.c_void_p.from_address(self.face.value + 152).value
        ink, pen = {}, 0
        for c in text:
            if ord(c) in (0x200E, 0x200F):
                continue
            if self.lib.FT_Load_Char(self.face, ord(c), 4):  # FT_LOAD_RENDER
                raise OSError("cannot draw U+%04X" % ord(c))
            advance = ctypes.c_long.from_address(slot + 128).value >> 6
            rows = ctypes.c_uint.from_address(slot + 152).value
            width = ctypes.c_uint.from_address(slot + 156).value
            pitch = ctypes.c_int.from_address(slot + 160).value
            buffer = ctypes.c_void_p.from_address(slot + 168).value
            left = ctypes.c_int.from_address(slot + 184).value
            if buffer and width:
                data = ctypes.string_at(buffer, abs(pitch) * rows)
                for x in range(width):
                    ink[pen + left + x] = ink.get(pen + left + x, 0) + sum(data[y * abs(pitch) + x] for y in range(rows))
            pen += advance
        if not ink:
            return []
        return [ink.get(x, 0) for x in range(min(ink), max(ink) + 1)]


def shot_columns(path, box):
    """Ink per column of a strip of a screenshot: each pixel's distance from
    the strip's most common colour (its background)."""
    image = contact_sheet.read_png(path)
    x0, x1, y0, y1 = box
    pixels = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixels[(x, y)] = contact_sheet.pixel(image, x, image[1] - 1 - y)
    counts = {}
    for p in pixels.values():
        counts[p] = counts.get(p, 0) + 1
    back = max(counts, key=counts.get)
    columns = [sum(sum(abs(a - b) for a, b in zip(pixels[(x, y)], back)) for y in range(y0, y1)) for x in range(x0, x1)]
    top = max(columns) if columns else 0
    inked = [i for i, v in enumerate(columns) if v > top * 0.05]
    return columns[inked[0]:inked[-1] + 1] if inked else []


def smoothed(profile, reach=4):
    """The profile averaged over a few columns either side: the game's glyphs
    and FreeType's differ by a pixel here and there in place and weight,
    not in the order of their strokes."""
    return [sum(profile[max(0, i - reach):i + reach + 1]) / len(profile[max(0, i - reach):i + reach + 1])
            for i in range(len(profile))]


def likeness(a, b):
    """The correlation of two ink profiles, smoothed, the second stretched to
    the first's width."""
    if len(a) < 2 or len(b) < 2:
        return 0.0
    a, b = smoothed(a), smoothed(b)
    stretched = []
    for i in range(len(a)):
        at = i * (len(b) - 1) / (len(a) - 1)
        j = min(int(at), len(b) - 2)
        stretched.append(b[j] + (b[j + 1] - b[j]) * (at - j))
    ma, mb = sum(a) / len(a), sum(stretched) / len(stretched)
    da, db = [v - ma for v in a], [v - mb for v in stretched]
    norm = math.sqrt(sum(v * v for v in da) * sum(v * v for v in db))
    return sum(x * y for x, y in zip(da, db)) / norm if norm else 0.0


def texts():
    with open(os.path.join(SOURCE, "Tools", "DataBuilder", "GameContent", "Texts", "strings_he.json"), encoding="utf-8") as f:
        table = json.load(f)
    return table


class RightToLeftLabels(unittest.TestCase):
    def test_hebrew_labels_read_in_fribidis_visual_order(self):
        self.assertTrue(SHOTS, "ROAD_SHOTS names the Hebrew road's screenshots")
        table = texts()
        for shot, parts, size, box in LABELS:
            text = "".join(table[p].replace("$0", "1") if p in table else p for p in parts)
            with self.subTest(text):
                seen = shot_columns(os.path.join(SHOTS, shot), box)
                font = FreeType(GAME_FONT, size)
                visual = likeness(seen, font.columns(fribidi_visual(text)))
                written = likeness(seen, font.columns(text))
                self.assertGreater(visual, 0.75, "%s: the label is not FriBidi's visual order (%.2f)" % (text, visual))
                self.assertGreater(visual, written + 0.3,
                                   "%s: the written order matches as well (%.2f against %.2f)" % (text, written, visual))

    def test_the_battle_results_two_line_tip_reads_top_line_first(self):
        # The result popup's tip (one of the table's tips, drawn at random
        # after the tip word) mostly wraps into two lines: the top line must
        # be FriBidi's visual order of the paragraph's first words and the
        # bottom line of the rest, not the other way round (a short tip on
        # one line must be the whole paragraph in visual order).
        self.assertTrue(SHOTS, "ROAD_SHOTS names the Hebrew road's screenshots")
        table = texts()
        shot = os.path.join(SHOTS, "battle.png")
        top, bottom = shot_columns(shot, TIP_TOP), shot_columns(shot, TIP_BOTTOM)
        font = FreeType(GAME_FONT, TIP_SIZE)
        best = (0.0, "", "")
        for key in sorted(k for k in table if re.fullmatch(re.escape(TIP_WORD) + r"\d+", k)):
            paragraph = table[TIP_WORD] + ": " + table[key]
            if not bottom:
                # A short tip drawn on one line: the whole paragraph.
                score = likeness(top, font.columns(fribidi_visual(paragraph)))
                best = max(best, (score, paragraph, ""))
                continue
            # The lines break between words only: a Hebrew word split
            # between the lines matches no piece.
            for k in (k for k in range(len(paragraph) // 3, len(paragraph) - 1) if paragraph[k] == " "):
                first, rest = paragraph[:k].rstrip(" "), paragraph[k:].lstrip(" ")
                score = likeness(top, font.columns(fribidi_visual(first)))
                if score > best[0]:
                    best = (score, first, rest)
        score, first, rest = best
        self.assertGreater(score, 0.75, "the top line is no first piece of a tip in visual order (%.2f)" % score)
        if not bottom:
            return
        seen = likeness(bottom, font.columns(fribidi_visual(rest)))
        self.assertGreater(seen, 0.75, "%s / %s: the bottom line is not the rest in visual order (%.2f)" % (first, rest, seen))
        self.assertGreater(seen, likeness(bottom, font.columns(fribidi_visual(first))) + 0.3, "the lines are not swapped")

    def test_the_profiles_tell_a_word_from_the_same_word_turned_round(self):
        font = FreeType(GAME_FONT, 32)
        word = font.columns("\u05d4\u05ea\u05d7\u05d1\u05e8\u05d5\u05ea")
        self.assertGreater(likeness(word, word), 0.99)
        self.assertLess(likeness(word, font.columns("\u05ea\u05d5\u05e8\u05d1\u05d7\u05ea\u05d4")), 0.85)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
