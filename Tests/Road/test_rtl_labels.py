#!/usr/bin/env python3
"""The Hebrew road's labels are shaped right to left: a few labels of its
screenshots (the launch screen's two buttons, a word each and two words; the
lineup screen's title, a Latin run and numbers among Hebrew; the battle
result's tip, on one line or two) read, by their pixels, as GNU FriBidi
orders the same text for display.

Each label's strip of the screenshot is turned into a profile of ink per
pixel column; the label's text is drawn here with FreeType (through its C
library) in the game font at the size the game rasterises it (a label
scales that raster to its own size), once in FriBidi's visual order and
once in the order it was written, and each drawing's profile is compared
with the screenshot's. The visual order must match closely, and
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
# The game font's raster size: every label of the game font draws these
# glyphs scaled to its size, so a 15-pixel label has the 32-pixel glyphs'
# proportions, not those FreeType hints at 15 pixels.
GAME_FONT_RASTER = 32
SHOTS = os.environ.get("ROAD_SHOTS", "")
# (screenshot, text, strip: x from, x to, y from, y to from the top left).
# The texts are the Hebrew table's (by key) as the screens put them
# together.
LABELS = [
    ("launch.png", ("launch.caption.log_in",), (212, 428, 760, 794)),
    ("launch.png", ("launch.caption.new_account",), (180, 460, 868, 906)),
    ("lineup.png", ("lineup.numbered",), (165, 490, 58, 92)),
]


# The battle result's tip: the strip its lines are drawn in (x from, x to,
# y from, y to from the top left), its label's size in pixels, the text key
# of the tip word (the tips are its keys with a number) and the player's log
# line that names the tip shown.
TIP_AREA = (140, 500, 640, 704)
TIP_SIZE = 15
TIP_WORD = "outcome.tip"
TIP_LOG = "ResultPopup tip "
# The tip's profiles are smoothed over fewer columns than the larger
# labels' (its glyphs are half as wide); its lines' width may differ from
# the words drawn here by a pixel or two (the game places each scaled glyph
# on its own); and the likeness a line must reach.
TIP_REACH = 2
TIP_WIDTH_SLACK = 0.02
TIP_LIKENESS = 0.7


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


def shown_tip(log):
    """The number of the last tip the player's log says it showed."""
    with open(log, encoding="utf-8", errors="replace") as f:
        found = re.findall(re.escape(TIP_LOG) + r"(\d+)", f.read())
    if not found:
        raise AssertionError("the player's log names no tip shown (%r)" % TIP_LOG)
    return found[-1]


def tip_lines(path):
    """The ink per column of each of the tip's lines in the screenshot, one
    line or two. The ascenders of the bottom line reach the descenders of the
    top line's rows, so no row parts them: the rows holding the most ink are
    the bodies of one line's letters, and each stroke (inked pixels joined to
    each other) goes with that line when it crosses those rows, else with the
    line above or below them; a faint pixel goes with the line whose strokes'
    rows are nearest."""
    image = contact_sheet.read_png(path)
    x0, x1, y0, y1 = TIP_AREA
    back = contact_sheet.pixel(image, x0, image[1] - 1 - y0)
    ink = {}
    for y in range(y0, y1):
        for x in range(x0, x1):
            d = sum(abs(a - b) for a, b in zip(contact_sheet.pixel(image, x, image[1] - 1 - y), back))
            if d:
                ink[(x, y)] = d
    if not ink:
        return []
    rows = {}
    for (x, y), d in ink.items():
        rows[y] = rows.get(y, 0) + d
    heaviest = max(rows, key=rows.get)
    body_top = body_bottom = heaviest
    while rows.get(body_top - 1, 0) > rows[heaviest] * 0.3:
        body_top -= 1
    while rows.get(body_bottom + 1, 0) > rows[heaviest] * 0.3:
        body_bottom += 1
    strong = max(ink.values()) * 0.25
    owner, spans = {}, {}
    for start in ink:
        if start in owner or ink[start] <= strong:
            continue
        stroke, todo = [start], [start]
        owner[start] = None
        while todo:
            x, y = todo.pop()
            for n in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if n not in owner and ink.get(n, 0) > strong:
                    owner[n] = None
                    stroke.append(n)
                    todo.append(n)
        top, bottom = min(y for _, y in stroke), max(y for _, y in stroke)
        line = -1 if bottom < body_top else 1 if top > body_bottom else 0
        for p in stroke:
            owner[p] = line
        spans[line] = (min(top, spans.get(line, (top, bottom))[0]), max(bottom, spans.get(line, (top, bottom))[1]))

    def nearest(y):
        return min(spans, key=lambda i: max(spans[i][0] - y, y - spans[i][1], 0))

    columns = dict((line, [0] * (x1 - x0)) for line in spans)
    for (x, y), d in ink.items():
        line = owner.get((x, y))
        columns[nearest(y) if line is None else line][x - x0] += d
    profiles = []
    for line in sorted(columns):
        profile = columns[line]
        top = max(profile)
        inked = [i for i, v in enumerate(profile) if v > top * 0.05]
        profiles.append(profile[inked[0]:inked[-1] + 1])
    return profiles


def smoothed(profile, reach=4):
    """The profile averaged over a few columns either side: the game's glyphs
    and FreeType's differ by a pixel here and there in place and weight,
    not in the order of their strokes."""
    return [sum(profile[max(0, i - reach):i + reach + 1]) / len(profile[max(0, i - reach):i + reach + 1])
            for i in range(len(profile))]


def likeness(a, b, reach=4):
    """The correlation of two ink profiles, the second stretched to the
    first's width, then both smoothed alike on the screen's scale (a reach
    of a few columns for a label of some 32 pixels, fewer for a smaller
    one)."""
    if len(a) < 2 or len(b) < 2:
        return 0.0
    stretched = []
    for i in range(len(a)):
        at = i * (len(b) - 1) / (len(a) - 1)
        j = min(int(at), len(b) - 2)
        stretched.append(b[j] + (b[j + 1] - b[j]) * (at - j))
    a, stretched = smoothed(a, reach), smoothed(stretched, reach)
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
        font = FreeType(GAME_FONT, GAME_FONT_RASTER)
        for shot, parts, box in LABELS:
            text = "".join(table[p].replace("$0", "1") if p in table else p for p in parts)
            with self.subTest(text):
                seen = shot_columns(os.path.join(SHOTS, shot), box)
                visual = likeness(seen, font.columns(fribidi_visual(text)))
                written = likeness(seen, font.columns(text))
                self.assertGreater(visual, 0.75, "%s: the label is not FriBidi's visual order (%.2f)" % (text, visual))
                self.assertGreater(visual, written + 0.3,
                                   "%s: the written order matches as well (%.2f against %.2f)" % (text, written, visual))

    def test_the_battle_results_tip_reads_top_line_first(self):
        # The result popup's tip (one of the table's tips, drawn at random
        # after the tip word; the player logs which) wraps into two lines
        # or fits on one. The top line must be FriBidi's visual order of the
        # paragraph's first words and the bottom line of the rest, not the
        # other way round; a tip on one line is the whole paragraph in
        # visual order. Each line is as wide as its words drawn, and matches
        # their visual order clearly better than the order they were written
        # in, and the bottom line its own words clearly better than the top
        # line's.
        self.assertTrue(SHOTS, "ROAD_SHOTS names the Hebrew road's screenshots")
        table = texts()
        paragraph = table[TIP_WORD] + ": " + table[TIP_WORD + shown_tip(os.path.join(SHOTS, "player.log"))]
        lines = tip_lines(os.path.join(SHOTS, "battle.png"))
        self.assertIn(len(lines), (1, 2), "%s: the tip is drawn in one or two lines" % paragraph)
        font = FreeType(GAME_FONT, GAME_FONT_RASTER)
        reach = TIP_REACH

        def drawn(text):
            return font.columns(fribidi_visual(text))

        if len(lines) == 1:
            pieces = [paragraph]
        else:
            # The lines break between words; the top line is the first
            # piece that matches it best.
            breaks = [k for k in range(1, len(paragraph)) if paragraph[k] == " "]
            k = max(breaks, key=lambda k: likeness(lines[0], drawn(paragraph[:k]), reach))
            pieces = [paragraph[:k], paragraph[k + 1:]]
        report = []
        for line, piece in zip(lines, pieces):
            visual = likeness(line, drawn(piece), reach)
            written = likeness(line, font.columns(piece), reach)
            width = len(drawn(piece)) * TIP_SIZE / GAME_FONT_RASTER
            report.append("%s: %.2f (written order %.2f), %d pixels wide for %.0f" % (piece, visual, written, len(line), width))
            self.assertLess(abs(len(line) - width), TIP_WIDTH_SLACK * width + 2,
                            "%s: the line is not as wide as these words" % report[-1])
            self.assertGreater(visual, TIP_LIKENESS, "%s: the line is not these words in visual order" % report[-1])
            self.assertGreater(visual, written + 0.3, "%s: the written order matches as well" % report[-1])
        if len(lines) == 2:
            swapped = likeness(lines[1], drawn(pieces[0]), reach)
            report.append("bottom line against the top line's words %.2f" % swapped)
            self.assertGreater(likeness(lines[1], drawn(pieces[1]), reach), swapped + 0.3,
                               "%s: the lines are swapped" % " / ".join(report))
        print("tip lines: " + " / ".join(report), file=sys.stderr)

    def test_the_profiles_tell_a_word_from_the_same_word_turned_round(self):
        font = FreeType(GAME_FONT, GAME_FONT_RASTER)
        word = font.columns("\u05d4\u05ea\u05d7\u05d1\u05e8\u05d5\u05ea")
        self.assertGreater(likeness(word, word), 0.99)
        self.assertLess(likeness(word, font.columns("\u05ea\u05d5\u05e8\u05d1\u05d7\u05ea\u05d4")), 0.85)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
