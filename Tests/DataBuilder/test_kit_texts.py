#!/usr/bin/env python3
"""Every text key the game's scripts read has a text in every locale of the
content kit, and no popup's title (the second key a two-label panel gets)
is the missing-text title.

The keys are found where the scripts hand them to the text readers: the
labels' key setters, the two-label panels, the label holders, the text
table's look-ups and message popups, the toasts and the pay-result notices.
An argument that is a text literal, a name of the generated registry class
(directly or through a `using` alias) or a constant text of a script class
is resolved to its key; an argument built at run time is left to the
prefixes below, whose full keys are listed with the values the scripts add.

The text tables themselves: every key has a text in all five locales, and
a text of another locale is its own, never the English one left in place,
except the few texts that read the same in that language. Every prefab of
the kit draws its word captions from keys, not from literal English.

Needs PROTOCOL_JSON (the registry's JSON table) and SOURCE_DIR (the
repository); the kit's text tables are read from the source.
"""
import glob
import json
import os
import re
import sys
import unittest

SOURCE = os.environ.get("SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPTS = os.path.join(SOURCE, "Managed", "Assembly-CSharp")
KIT = os.path.join(SOURCE, "Tools", "DataBuilder", "GameContent")
TEXTS = os.path.join(SOURCE, "Tools", "DataBuilder", "GameContent", "Texts")
LOCALES = ["en", "fr", "he", "ja", "zh-TW"]

# The readers, and which of their arguments are text keys.
READERS = {
    "SetTextKey": [0],
    "SetTexts": [0, 1],
    "SetTextAndArray": [0],
    "GetOrDefault": [0],
    "ShowMessagePopup": [0],
    "ShowResultNotice": [0],
    "ShowWhenIdle": [0],
    "SetDefaultTextKey": [1],
}
# Keys built from a prefix and a value at run time: the prefix's constant,
# and the values the scripts add to it (the payment front's result codes:
# a transport error, an unreadable answer, a missing code, a refusal; the
# account service's statuses that the account screens show: a taken name, an
# empty form, a wrong picture code, a wrong account name or password).
PREFIXED = [("PlatformFront.ResultKeyPrefix", ["-1", "-2", "-9", "1"]), ("Accounts.StatusPrefix", ["3", "4", "5", "7"])]
# The English text a popup's title must never be.
MISSING_TITLE = "Text missing"
# Texts another locale may share with English: the game's name, texts made
# only of placeholders and the times sign, and words that read the same in
# that language (French loanwords, the level abbreviation of the Japanese and
# Chinese tables, the acknowledgement that French and Japanese keep).
EVERY_LOCALE = ("fr", "he", "ja", "zh-TW")
KEPT = {
    "Korva": EVERY_LOCALE,
    "$0": EVERY_LOCALE, "$0 ($1)": EVERY_LOCALE, "$0 ($1, $2)": EVERY_LOCALE, "$0: $1": EVERY_LOCALE,
    "$0 x $1": EVERY_LOCALE, " x ": EVERY_LOCALE, " x": EVERY_LOCALE, "x$0": EVERY_LOCALE,
    "OK": ("fr", "ja"),
    "Lv": ("ja", "zh-TW"), "Lv.5": ("ja", "zh-TW"), "Lv.10": ("ja", "zh-TW"), "Lv.$0": ("ja", "zh-TW"),
    "h ": ("fr",), "min": ("fr",), "Version": ("fr",), "Menu": ("fr",), "Potion": ("fr",), "Ticket": ("fr",),
    "Portrait": ("fr",), "Maintenance": ("fr",), "Score": ("fr",), "Auto": ("fr",), "Type": ("fr",), "Mage": ("fr",),
    "$0 points": ("fr",), " points": ("fr",), " tickets": ("fr",),
    "Code": ("fr",), "Runes": ("fr",), "Bonus": ("fr",), "Message": ("fr",), "Note": ("fr",), "Twitter": ("fr",), "Weibo": ("fr",),
    "Option 1": ("fr",), "Option 2": ("fr",), "Option 3": ("fr",),
    # the amount picker's step signs
    "-": EVERY_LOCALE, "+": EVERY_LOCALE,
}
# The labels of the kit's prefabs that keep a literal word, and why:
# (prefab, node) -> reason.
FILLED = "its script sets its text as the screen opens"
NAMED = "the name of the row's card, gear, skill or server, from the tables or the world"
KEPT_CAPTIONS = {
    ("TitleScreen", "Content/Name"): "the game's name, the same in every locale",
    ("MessagePopup", "Body"): "the message the popup is opened with",
    ("Toast", "Line"): "the line the toast is shown with",
    ("ConfirmPopup", "Message"): "the question the popup is opened with",
    ("StrengthenConfirm", "Message"): "the question the popup is opened with",
    ("ServerNoticePopup", "Title"): "the notice's title from the world",
    ("ShareRewardScreen", "Title"): "the shared reward's title from the world",
    ("MainMenuPanel", "Level"): FILLED + " (the player's level)",
    ("MainMenuPanel", "Points/Label"): FILLED + " (the player's points)",
    ("PlayerInfoBar", "Lineup/Caption"): FILLED + " (the active lineup's caption, from its keys)",
    ("PickerCardView", "Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("EvolveScreen", "Infos/Main/Card/Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("EvolveScreen", "Result/Before/Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("EvolveScreen", "Result/After/Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("EvolveResultPopup", "Card/Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("CollectionCardView", "Copies/Caption"): FILLED + " (the copies caption, from its key)",
    ("CollectionCardView", "Name"): NAMED,
    ("CollectionGearView", "Name"): NAMED,
    ("CardSkillRow", "Name"): NAMED,
    ("CardSkillDetailRow", "Name"): NAMED,
    ("CardDetailPanel", "Name"): NAMED,
    ("GearDetailPanel", "Name"): NAMED,
    ("StrengthenResultScreen", "Action/Label"): "shown only in the preview, whose set-up gives it the action's key",
}


def load_registry():
    with open(os.environ["PROTOCOL_JSON"], encoding="utf-8") as f:
        return json.load(f)


def load_locales():
    tables = {}
    for locale in LOCALES:
        with open(os.path.join(TEXTS, "strings_%s.json" % locale), encoding="utf-8") as f:
            tables[locale] = json.load(f)
    return tables


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


class Scripts:
    """The scripts' constant texts and the arguments of the readers' calls."""

    CONST = re.compile(r"\bconst\s+string\s+(\w+)\s*=\s*([^;]+);")
    CLASS = re.compile(r"\b(?:class|struct)\s+(\w+)")
    ALIAS = re.compile(r"^\s*using\s+(\w+)\s*=\s*ProtocolNames\.(\w+)\s*;", re.M)

    def __init__(self, registry):
        self.registry = registry
        self.constants = {}  # "Class.Name" and "Name" per file -> expression
        self.files = []
        for path in sorted(glob.glob(os.path.join(SCRIPTS, "**", "*.cs"), recursive=True)):
            with open(path, encoding="utf-8") as f:
                text = strip_comments(f.read())
            aliases = dict(self.ALIAS.findall(text))
            local = {}
            classes = [(m.start(), m.group(1)) for m in self.CLASS.finditer(text)]
            for m in self.CONST.finditer(text):
                owner = [name for at, name in classes if at < m.start()]
                expression = m.group(2).strip()
                local[m.group(1)] = expression
                if owner:
                    self.constants[owner[-1] + "." + m.group(1)] = (expression, aliases, local)
            self.files.append((path, text, aliases, local))

    def resolve(self, expression, aliases, local, depth=0):
        """The text of a constant expression, or None when it is built at run time."""
        expression = expression.strip()
        if depth > 8:
            return None
        m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"', expression)
        if m:
            return m.group(1)
        m = re.fullmatch(r"(?:\w+\.)*?ProtocolNames\.(\w+)\.(\w+)", expression)
        if m:
            return self.registry.get(m.group(1), {}).get(m.group(2))
        m = re.fullmatch(r"(\w+)\.(\w+)", expression)
        if m:
            if m.group(1) in aliases:
                return self.registry.get(aliases[m.group(1)], {}).get(m.group(2))
            if expression in self.constants:
                e, a, l = self.constants[expression]
                return self.resolve(e, a, l, depth + 1)
            return None
        if re.fullmatch(r"\w+", expression) and expression in local:
            return self.resolve(local[expression], aliases, local, depth + 1)
        return None

    @staticmethod
    def arguments(text, start):
        """The top-level arguments of the call whose '(' is at `start`."""
        depth, current, out, i = 0, "", [], start
        while i < len(text):
            c = text[i]
            if c == '"':
                end = i + 1
                while end < len(text) and text[end] != '"':
                    end += 2 if text[end] == "\\" else 1
                current += text[i:end + 1]
                i = end + 1
                continue
            if c in "([{":
                depth += 1
                if depth == 1:
                    i += 1
                    continue
            elif c in ")]}":
                depth -= 1
                if depth == 0:
                    out.append(current.strip())
                    return out
            elif c == "," and depth == 1:
                out.append(current.strip())
                current = ""
                i += 1
                continue
            current += c
            i += 1
        return out

    def reads(self):
        """(file, reader, argument index, key) for every resolvable key argument."""
        call = re.compile(r"\b(" + "|".join(READERS) + r")\s*\(")
        lookup = re.compile(r"TextTable\.Instance\(\)\.Get\s*\(")
        for path, text, aliases, local in self.files:
            for m in call.finditer(text):
                if re.search(r"\b(?:void|bool|string|int)\s+$", text[max(0, m.start() - 20):m.start()]):
                    continue  # the reader's own declaration
                args = self.arguments(text, m.end() - 1)
                for index in READERS[m.group(1)]:
                    if index < len(args):
                        key = self.resolve(args[index], aliases, local)
                        if key:
                            yield path, m.group(1), index, key
            for m in lookup.finditer(text):
                args = self.arguments(text, m.end() - 1)
                key = self.resolve(args[0], aliases, local) if args else None
                if key:
                    yield path, "TextTable.Get", 0, key


def kit_prefabs(text):
    """(prefab, scripts) of every prefab of a kit file's text; scripts are
    (node path, script, fields) of every script of the prefab's nodes."""
    prefabs, scripts, nodes, current = [], None, [], None
    for line in text.split("\n"):
        m = re.match(r"prefab (\w+) \d+$", line)
        if m:
            scripts, nodes, current = [], [], None
            prefabs.append((m.group(1), scripts))
            continue
        if line == "end":
            scripts = None
            continue
        if scripts is None:
            continue
        indent = len(line) - len(line.lstrip())
        text = line.strip()
        m = re.match(r'node (?:"([^"]+)"|(\S+))$', text)
        if m:
            nodes = [n for n in nodes if n[0] < indent] + [(indent, m.group(1) or m.group(2))]
            current = None
            continue
        m = re.match(r"script (\w+)", text)
        if m:
            current = (indent, "/".join(n[1] for n in nodes[1:]), m.group(1), {})
            scripts.append(current)
            continue
        if current and indent > current[0]:
            m = re.match(r"(\w+) = (.*)$", text)
            if m:
                current[3][m.group(1)] = m.group(2)
        else:
            current = None
    return [(prefab, [(path, script, fields) for _, path, script, fields in found]) for prefab, found in prefabs]


def kit_files():
    """The kit's files that hold prefabs: the game data and its screens."""
    return ["GameData.txt"] + sorted(os.path.relpath(path, KIT) for path in glob.glob(os.path.join(KIT, "Screens", "*.txt")))


def is_word(text):
    """A caption a player reads as a word: two letters or more (a number,
    a sign or "x1" is none)."""
    return len(re.findall(r"[^\W\d_]", text)) >= 2


def literal_captions(prefabs):
    """(prefab, node, text) of every label of the prefabs that draws a word
    of its own instead of a text key's text."""
    found = []
    for prefab, scripts in prefabs:
        for path, script, fields in scripts:
            field = {"UITextWidget": "m_Text", "GameTextLabel": "text"}.get(script)
            value = fields.get(field, '""') if field else '""'
            try:
                value = json.loads(value)
            except ValueError:
                value = value.strip('"')
            if value and is_word(value):
                found.append((prefab, path, value))
    return found


class KitTexts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.registry = load_registry()
        cls.locales = load_locales()
        cls.scripts = Scripts(cls.registry)
        cls.reads = list(cls.scripts.reads())

    def test_the_scan_finds_the_readers_keys(self):
        # The scan itself: the launch screen's two keys are among the keys
        # found, so a scan that finds nothing fails.
        keys = {key for _, _, _, key in self.reads}
        self.assertGreater(len(keys), 100)
        for known in (self.registry["TextKeys"]["LaunchNetworkError"], self.registry["TextKeys"]["QuitQuestion"]):
            self.assertIn(known, keys)

    def test_every_key_the_scripts_read_has_a_text_in_every_locale(self):
        missing = set()
        for path, reader, _, key in self.reads:
            for locale, table in self.locales.items():
                if key not in table:
                    missing.add("%s: %s(%s) has no text in %s" % (os.path.relpath(path, SOURCE), reader, key, locale))
        self.assertEqual([], sorted(missing))

    def test_every_prefixed_key_the_scripts_build_has_a_text_in_every_locale(self):
        for constant, values in PREFIXED:
            if constant in self.scripts.constants:
                expression, aliases, local = self.scripts.constants[constant]
                prefix = self.scripts.resolve(expression, aliases, local)
            else:  # a registry row
                prefix = self.scripts.resolve("ProtocolNames." + constant, {}, {})
            self.assertTrue(prefix, constant)
            missing = ["%s in %s" % (prefix + value, locale) for value in values
                       for locale, table in sorted(self.locales.items()) if prefix + value not in table]
            self.assertEqual([], missing, constant)

    def test_no_popup_title_is_the_missing_text_title(self):
        english = self.locales["en"]
        for path, reader, index, key in self.reads:
            if reader == "SetTexts" and index == 1:
                self.assertNotEqual(MISSING_TITLE, english.get(key), "%s: SetTexts(..., %s)" % (path, key))

    def test_the_fallback_text_of_a_missing_key_reads_words_in_every_locale(self):
        # A key without a text (an account status the kit has no message
        # for) shows the fallback key's text: it tells the player something.
        expression, aliases, local = self.scripts.constants["TextTable.FallbackKey"]
        key = self.scripts.resolve(expression, aliases, local)
        self.assertTrue(key)
        for locale, table in sorted(self.locales.items()):
            text = table.get(key, "")
            self.assertTrue(sum(c.isalpha() for c in text) >= 4, "%s in %s: %r" % (key, locale, text))


class KitTables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.locales = load_locales()

    def test_every_key_has_a_text_in_all_five_locales(self):
        keys = set().union(*(set(table) for table in self.locales.values()))
        missing = ["%s in %s" % (key, locale) for key in sorted(keys)
                   for locale, table in sorted(self.locales.items()) if key not in table]
        self.assertEqual([], missing)

    def test_no_other_locale_keeps_the_english_text(self):
        english = self.locales["en"]
        left = ["%s in %s: %r" % (key, locale, text) for locale in EVERY_LOCALE
                for key, text in sorted(english.items())
                if self.locales[locale].get(key) == text and locale not in KEPT.get(text, ())]
        self.assertEqual([], left)

    def test_every_text_keeps_the_english_placeholders(self):
        # A translation carries the English text's placeholders, markup and
        # line breaks: a lost "$1" shows a sentence without its number.
        marks = re.compile(r"\$\d|\{\d\}|\[[^\]]*\]|\n|\|")
        english = self.locales["en"]
        lost = ["%s in %s: %r" % (key, locale, table[key]) for locale, table in sorted(self.locales.items())
                for key in sorted(english) if sorted(marks.findall(table[key])) != sorted(marks.findall(english[key]))]
        self.assertEqual([], lost)


def card_skills(card, registry):
    """The skill ids of a card's three skill lists (each joined by
    underscores, the empty text for none), as the game reads them."""
    member = registry["CardTemplate"]
    return [skill for name in ("M10", "M11", "M14")
            for skill in str(card.get(member[name], "")).split("_") if skill]


def skill_key_gaps(cards, skills, locales, registry):
    """What a card's skills lack: a skill the skill table has no row for, or
    a name or description key of its row that a locale has no text for."""
    rows = registry["DataTables"]["AnswerRows"]
    member = registry["SkillTemplate"]
    by_key = {str(row.get(member["Key"])): row for row in skills[rows]}
    gaps = []
    for card in cards[rows]:
        for skill in card_skills(card, registry):
            row = by_key.get(str(skill))
            if row is None:
                gaps.append("card %s: skill %s has no row" % (card.get("key"), skill))
                continue
            for name in ("M02", "M11"):
                key = row.get(member[name])
                gaps += ["card %s: skill %s: %s %r has no text in %s" % (card.get("key"), skill, member[name], key, locale)
                         for locale, table in sorted(locales.items()) if not isinstance(key, str) or key not in table]
    return sorted(set(gaps))


class KitSkills(unittest.TestCase):
    # The world answers the skill table with each skill's name and
    # description read in the request's locale from the keys the kit's
    # table keeps: every skill a card of the kit carries needs both texts.
    @classmethod
    def setUpClass(cls):
        cls.registry = load_registry()
        cls.locales = load_locales()
        with open(os.path.join(KIT, "Tables", "cards.json"), encoding="utf-8") as f:
            cls.cards = json.load(f)
        with open(os.path.join(KIT, "Tables", "skills.json"), encoding="utf-8") as f:
            cls.skills = json.load(f)

    def test_every_skill_of_the_kits_cards_has_a_name_and_a_description_in_every_locale(self):
        self.assertTrue(all(card_skills(card, self.registry) for card in self.cards["rows"]))
        self.assertEqual([], skill_key_gaps(self.cards, self.skills, self.locales, self.registry))

    def test_every_card_of_the_kit_has_a_name_and_a_kind_in_every_locale(self):
        # The world names the cards the same way, from the keys.
        template = self.registry["CardTemplate"]
        self.assertEqual([], ["card %s: %r has no text in %s" % (card.get("key"), card.get(template[m]), locale)
                              for card in self.cards["rows"] for m in ("Name", "M03")
                              for locale, table in sorted(self.locales.items()) if card.get(template[m]) not in table])

    def test_a_skill_key_without_a_text_or_a_skill_without_a_row_is_found(self):
        rows = self.registry["DataTables"]["AnswerRows"]
        member = self.registry["SkillTemplate"]
        card = self.registry["CardTemplate"]
        cards = {rows: [{"key": "1", card["M10"]: "1", card["M11"]: "", card["M14"]: "2"}]}
        skills = {rows: [{member["Key"]: "1", member["M02"]: "skill.unknown", member["M11"]: "skill.0.text"}]}
        self.assertEqual(["card 1: skill 1: %s 'skill.unknown' has no text in %s" % (member["M02"], locale) for locale in sorted(LOCALES)] +
                         ["card 1: skill 2 has no row"], skill_key_gaps(cards, skills, self.locales, self.registry))


class KitCaptions(unittest.TestCase):
    # Every label on every prefab the kit ships draws its words from a text
    # key, so a screen reads in the player's locale; a literal word is kept
    # only where the list below gives the reason (a text the screen fills at
    # run time, the game's name).
    @classmethod
    def setUpClass(cls):
        cls.locales = load_locales()
        cls.prefabs = {}
        for relative in kit_files():
            with open(os.path.join(KIT, relative), encoding="utf-8") as f:
                cls.prefabs[relative] = kit_prefabs(f.read())

    def test_every_prefab_draws_its_word_captions_from_keys(self):
        literal = ["%s: %s/%s: %r" % (relative, prefab, node, text) for relative, prefabs in sorted(self.prefabs.items())
                   for prefab, node, text in literal_captions(prefabs) if (prefab, node) not in KEPT_CAPTIONS]
        self.assertEqual([], literal)

    def test_every_kept_caption_is_still_a_literal_word(self):
        # A kept entry whose label now has a key (or is gone) leaves the list.
        found = {(prefab, node) for prefabs in self.prefabs.values() for prefab, node, _ in literal_captions(prefabs)}
        self.assertEqual([], sorted(set(KEPT_CAPTIONS) - found))

    def test_every_text_key_on_a_prefab_has_a_text_in_every_locale(self):
        keys = [(prefab, path, fields["textKey"].strip('"')) for prefabs in self.prefabs.values() for prefab, scripts in prefabs
                for path, script, fields in scripts if script == "GameTextLabel" and "textKey" in fields]
        self.assertGreater(len(keys), 400)
        unknown = ["%s/%s: %r in %s" % (prefab, path, key, locale) for prefab, path, key in keys
                   for locale, table in sorted(self.locales.items()) if not key or key not in table]
        self.assertEqual([], unknown)

    def test_the_scan_finds_a_literal_word_on_either_label(self):
        # A prefab with a literal word put back on a text widget and on a
        # game label, beside a keyed label, a number and a sign: the two
        # words are found, with their prefab and node.
        fixture = "\n".join([
            "prefab Sample 1", '  node "Sample"', "    node Back", "      node Label", "        script UITextWidget",
            '          m_Font = prefab "KitFont" UIFontAsset', '          m_Text = "Back"', "    node Title", "      script GameTextLabel",
            '        font = prefab "KitFont" UIFontAsset', '        text = "Close"', "    node Keyed", "      script GameTextLabel",
            '        textKey = "hub.caption.back"', "    node Count", "      script UITextWidget", '        m_Text = "12"',
            "    node Plus", "      script UITextWidget", '        m_Text = "+"', "end", ""])
        self.assertEqual([("Sample", "Back/Label", "Back"), ("Sample", "Title", "Close")], literal_captions(kit_prefabs(fixture)))


def guide_book_steps(text, keys):
    """The guide book's guides as (guide key, [(step number, end trigger,
    kind), ...]), read from its table rows: each guide's `Guide(G.KeyN, ...`
    and the `R(number, start, end, "kind"...)` rows after it."""
    guides = []
    for match in re.finditer(r'Guide\(G\.(Key\d+),(.*?)\)\)', strip_comments(text), re.S):
        rows = [(int(number), int(end), kind) for number, end, kind in re.findall(r'R\((\d+), \d+, (\d+), "(\w+)"', match.group(2))]
        guides.append((keys[match.group(1)], rows))
    return guides


def guide_text_gaps(guides, locales):
    """What a guide's texts lack in a locale: its title, or the own text of a
    step that shows one (a dialog: D, C, F; a hint or a note, H or N, that
    waits for its end: one that ends as it runs shows nothing)."""
    gaps = []
    for key, rows in guides:
        wanted = ["guide.%s.title" % key] + ["guide.%s.%d" % (key, number) for number, end, kind in rows
                                                if kind[0] in "DCF" or (kind[0] in "HN" and end != 0)]
        gaps += ["%s has no text in %s" % (name, locale) for name in wanted for locale, table in sorted(locales.items())
                 if not table.get(name)]
    return gaps


def guide_notice_keys(names):
    """The text keys of the guides' notice steps' notices: each part of the
    data's first and third lists after its prefix, the pair's name after
    its prefix and the scalar's key."""
    data = json.loads(names["NoticeData"])
    pair = data[names["NoticePair"]].split("_")
    return ([names["NoticePrefixA"] + part for part in data[names["NoticeListA"]].split("_")] +
            [names["NoticePrefixPair"] + pair[0]] +
            [names["NoticePrefixC"] + part for part in data[names["NoticeListC"]].split("_")] +
            [names["NoticeScalarKey"]])


class KitGuides(unittest.TestCase):
    # Every guide's dialogs have its title and each of its dialog and hint
    # steps its own text, which says what to do there: never the flow's
    # common texts or the player's name in place of a title.
    @classmethod
    def setUpClass(cls):
        registry = load_registry()
        cls.keys = {name: value for name, value in registry["Guides"].items() if re.match(r"Key\d+$", name)}
        cls.guides_names = registry["Guides"]
        cls.locales = load_locales()
        with open(os.path.join(SCRIPTS, "game", "guide", "GuideBook.cs"), encoding="utf-8") as f:
            cls.book = f.read()

    def test_every_guide_has_a_title_and_every_step_that_shows_a_text_its_own_in_every_locale(self):
        guides = guide_book_steps(self.book, self.keys)
        self.assertEqual(10, len(guides))
        self.assertEqual(109, sum(len(rows) for _, rows in guides))
        self.assertEqual([], guide_text_gaps(guides, self.locales))

    def test_every_notice_of_the_guides_notice_steps_has_a_text_in_every_locale(self):
        # A notice step's notices are text keys built from its data: the
        # player reads their texts, never the keys.
        keys = guide_notice_keys(self.guides_names)
        self.assertEqual(5, len(keys))
        self.assertEqual([], ["%s has no text in %s" % (key, locale) for key in keys
                              for locale, table in sorted(self.locales.items()) if not table.get(key)])

    def test_a_missing_title_or_step_text_is_found(self):
        locales = {"en": {"guide.g.title": "Title", "guide.g.1": "Tap Continue."}, "fr": {"guide.g.1": "Touchez Continuer.", "guide.g.2": ""}}
        self.assertEqual(["guide.g.title has no text in fr", "guide.g.2 has no text in en", "guide.g.2 has no text in fr"],
                         guide_text_gaps([("g", [(1, 1, "D"), (2, 9, "HS"), (3, 1, "X"), (4, 0, "H")])], locales))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
