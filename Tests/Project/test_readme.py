#!/usr/bin/env python3
"""Checks the README's tables against the code they describe, so that a
new variable, option, label or folder cannot be left out of it and a
removed one cannot stay in it:

- the environment variables the player reads (every "KORVA_..." name in the
  shell, engine, platform, plug-in, binding and managed sources) against the
  variables' table;
- the run command's options (its own and the player's) against the options'
  table;
- the build's KORVA_ options against the build options' table;
- the CTest labels the build gives its tests (every label of a LABELS list,
  and those set through a variable) against the labels the README names,
  and the labels of the configured build's tests against both;
- the repository's folders (top level and Tools/) against the folders'
  table, and every folder the table names against the tree;
- the variables each script reads against the docs;
- the roads' table (Tools/Road/README.md) against the road files and the
  configured build's road tests, and the peers' file table
  (Tools/Peers/README.md) against Tools/Peers/*.py;
- the files the registries' rows (NAMES.md, PROTOCOL.md) name against the
  tree.

Run it from anywhere: python3 Tests/Project/test_readme.py [--build BUILD_DIR]
(the checks against the configured build's tests are skipped without one:
BUILD_DIR defaults to build/ of the clone).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.join(ROOT, "build")
PRODUCT = ["Classes", "Runtime", "Platform", "Assets", "Managed", "iPhonePlayer-armv7Generated"]
SOURCE_SUFFIXES = (".cpp", ".h", ".mm", ".c", ".cs")


def read(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def section(text, heading):
    """The text under a level-2 heading, up to the next one."""
    m = re.search(r"^## %s\s*$(.*?)(?=^## |\Z)" % re.escape(heading), text, re.M | re.S)
    if not m:
        raise AssertionError("the README has no section %r" % heading)
    return m.group(1)


def first_cells(table_text):
    """The code names in the first cell of each row of the tables in a text."""
    names = []
    for line in table_text.splitlines():
        if not line.startswith("|") or line.startswith("|---"):
            continue
        cell = line.split("|")[1]
        names.extend(re.findall(r"`([^`]+)`", cell))
    return names


def walk_sources(folders, suffixes):
    for top in folders:
        for base, dirs, files in os.walk(os.path.join(ROOT, top)):
            # Build folders (build/, build-asan/, ...) hold generated copies.
            dirs[:] = [d for d in dirs if not d.startswith(".")
                       and not (os.path.samefile(base, ROOT) and d.startswith("build"))]
            for name in files:
                if name.endswith(suffixes):
                    yield os.path.join(base, name)


def cmake_words(args):
    """The words of CMake arguments: quotes and bracket quotes taken off,
    lists split at their semicolons."""
    words = []
    for token in re.findall(r'\[=*\[.*?\]=*\]|"[^"]*"|[^\s"]+', args, re.S):
        token = re.sub(r'^\[=*\[|\]=*\]$|^"|"$', "", token)
        words.extend(w for w in token.split(";") if w)
    return words


def cmake_labels():
    """Every CTest label the build files give a test, with the labels held
    in variables resolved by the set() and list(APPEND) calls that fill
    them (in any build file: a function's list is read where it is built)."""
    values = {}
    uses = []
    for path in walk_sources(["."], ("CMakeLists.txt", ".cmake")):
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for m in re.finditer(r"\b(?:set\s*\(|list\s*\(\s*APPEND\s)\s*([A-Za-z_]\w*)\b([^)]*)\)", text):
            values.setdefault(m.group(1), []).extend(cmake_words(m.group(2)))
        # A property takes one argument: several labels are one ";" list.
        uses.extend(m.group(1) for m in re.finditer(r'\bLABELS\s+("[^"]*"|[^\s)]+)', text))

    def resolve(words, seen):
        for word in words:
            ref = re.fullmatch(r"\$\{(\w+)\}", word)
            if ref and ref.group(1) not in seen:
                yield from resolve(values.get(ref.group(1), []), seen | {ref.group(1)})
            elif re.fullmatch(r"[a-z]+", word):
                yield word

    return set(resolve([w for use in uses for w in cmake_words(use)], frozenset()))


def configured_build():
    """The build folder the checks against CTest's own listing read."""
    if not os.path.isfile(os.path.join(BUILD, "CTestTestfile.cmake")):
        raise unittest.SkipTest("no configured build folder at %s (--build BUILD_DIR)" % BUILD)
    return BUILD


def ctest(*args):
    """CTest's listing of the build's tests. CTest writes the log of every
    call, a listing too, into the build folder's Testing/Temporary, where a
    suite running meanwhile (this check is one of its tests) keeps the log
    its closing summary reads: so it lists a copy of the build's test files
    (their commands and the files they include name absolute paths) in a
    folder of its own."""
    build = configured_build()
    with tempfile.TemporaryDirectory() as copy:
        for folder, _, files in os.walk(build):
            for name in files:
                if name == "CTestTestfile.cmake":
                    target = os.path.join(copy, os.path.relpath(folder, build))
                    os.makedirs(target, exist_ok=True)
                    shutil.copy2(os.path.join(folder, name), target)
        return subprocess.run(["ctest", "--test-dir", copy] + list(args), check=True,
                              capture_output=True, text=True).stdout


class ReadmeTables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.readme = read("README.md")

    def test_the_variables_table_names_every_variable_the_player_reads(self):
        read_names = set()
        for path in walk_sources(PRODUCT, SOURCE_SUFFIXES):
            with open(path, encoding="utf-8", errors="replace") as f:
                read_names.update(re.findall(r'"(KORVA_[A-Z0-9_]+)"', f.read()))
        table = {n for n in first_cells(section(self.readme, "Running")) if n.startswith("KORVA_")}
        self.assertEqual(sorted(read_names - table), [], "read by the player but not in the README's variables")
        self.assertEqual(sorted(table - read_names), [], "in the README's variables but read nowhere")

    def test_the_options_table_names_every_option_of_the_run_command(self):
        run = read("scripts", "run")
        own = set(re.findall(r"^\s*(-[a-z]+)\)", run, re.M))
        app = read("Platform", "Application", "Application.cpp")
        player = set(re.findall(r'strcmp\(arg, "(-[a-z]+)"\)', app))
        table = set()
        for name in first_cells(section(self.readme, "Running")):
            table.update(re.findall(r"^(-[a-z]+)", name))
        self.assertEqual(sorted(own - table), [], "options of scripts/run missing from the README")
        self.assertEqual(sorted(table - own - player), [], "options in the README that neither scripts/run nor the player takes")
        for name in ("KORVA_BUILD_DIR", "KORVA_WORLD_DIR", "KORVA_RUN_BUILT"):
            self.assertIn(name, run)
            self.assertIn("`%s" % name, self.readme)

    def test_the_build_options_table_names_every_build_option(self):
        options = set()
        for path in [os.path.join(ROOT, "CMakeLists.txt")] + list(walk_sources(["cmake"], (".cmake",))):
            with open(path, encoding="utf-8") as f:
                options.update(re.findall(r"^\s*option\((KORVA_[A-Z0-9_]+)", f.read(), re.M))
        table = {re.sub(r"^-D|=.*$", "", n) for n in first_cells(section(self.readme, "Building"))}
        self.assertEqual(sorted(options - table), [], "build options missing from the README")
        self.assertEqual(sorted(table - options), [], "build options in the README that the build lacks")

    def test_the_readme_names_every_ctest_label(self):
        labels = cmake_labels()
        self.assertTrue({"whole", "asan", "tsan"} <= labels,
                        "the labels set through variables were not read: %s" % sorted(labels))
        # One label (or a pair) a line in the opening's list: "  - `road` (...".
        opening = self.readme.split("## ")[0]
        named = set()
        for line in re.findall(r"^\s+- ((?:`[a-z]+`,? )+)\(", opening, re.M):
            named.update(re.findall(r"`([a-z]+)`", line))
        self.assertEqual(sorted(labels - named), [], "CTest labels the README's opening does not name")
        self.assertEqual(sorted(named - labels), [], "labels the README names that no test carries")

    def test_the_configured_build_has_no_label_the_build_files_do_not_give(self):
        listed = set(re.findall(r"^  (\S+)$", ctest("--print-labels"), re.M))
        self.assertTrue(listed, "CTest listed no label")
        self.assertEqual(sorted(listed - cmake_labels()), [], "labels CTest lists that the build files were not read to give")

    def test_every_variable_a_script_reads_is_in_the_docs(self):
        docs = "".join(read(*p.split("/")) for p in
                       ("README.md", "Tests/README.md", "Tests/Fuzz/README.md", "Tools/Road/README.md", "Tools/Peers/README.md"))
        for name in sorted(os.listdir(os.path.join(ROOT, "scripts"))):
            text = read("scripts", name)
            # A variable the script sets for its own second run is not a user's.
            own = set(re.findall(r'\b(KORVA_[A-Z0-9_]+)=\S+ [^\n]*"\$0"', text))
            for var in sorted(set(re.findall(r"\$\{(KORVA_[A-Z0-9_]+)", text)) - own):
                self.assertTrue("`%s" % var in docs, "scripts/%s reads %s, which no doc names" % (name, var))

    def test_the_folders_table_matches_the_tree(self):
        table = first_cells(section(self.readme, "Folders"))
        for name in table:
            path = re.sub(r"<[^>]+>/?$", "", name)
            self.assertTrue(os.path.exists(os.path.join(ROOT, path)), "the folders table names %s, which is not there" % name)
        named = {n.rstrip("/") for n in table}
        tops = {d for d in os.listdir(ROOT) if os.path.isdir(os.path.join(ROOT, d))
                and not d.startswith(".") and not d.startswith("build")}
        self.assertEqual(sorted(d for d in tops if not any(n == d or n.startswith(d + "/") for n in named)), [],
                         "top-level folders missing from the folders table")
        tools = {"Tools/" + d for d in os.listdir(os.path.join(ROOT, "Tools")) if os.path.isdir(os.path.join(ROOT, "Tools", d))}
        self.assertEqual(sorted(tools - named), [], "Tools/ folders missing from the folders table")
        scripts = set(os.listdir(os.path.join(ROOT, "scripts")))
        row = [line for line in section(self.readme, "Folders").splitlines() if line.startswith("| `scripts/`")]
        self.assertEqual(len(row), 1)
        self.assertEqual(sorted(s for s in scripts if "`%s`" % s not in row[0]), [], "scripts missing from the scripts row")

    def test_the_docs_the_readme_points_to_exist(self):
        for path in re.findall(r"`([A-Za-z][\w./-]*\.md)`", self.readme):
            self.assertTrue(os.path.isfile(os.path.join(ROOT, path)), "the README points to %s, which is not there" % path)


class ToolDocs(unittest.TestCase):
    def test_the_road_table_names_every_road_and_road_test(self):
        doc = read("Tools", "Road", "README.md")
        roads = {f for f in os.listdir(os.path.join(ROOT, "Tools", "Road")) if f.endswith(".road")}
        table = {n for n in first_cells(doc) if n.endswith(".road")}
        self.assertEqual(sorted(roads - table), [], "road files the roads' table leaves out")
        self.assertEqual(sorted(table - roads), [], "roads in the table that Tools/Road lacks")
        tests = set(re.findall(r"^\s*Test\s+#\d+: (road\.\S+)$", ctest("-N"), re.M))
        self.assertTrue(tests, "CTest listed no road test")
        named = {n for n in re.findall(r"`(road\.[\w.-]+)`", doc)
                 if not os.path.exists(os.path.join(ROOT, "Tools", "Road", n))}
        self.assertEqual(sorted(tests - named), [], "road tests Tools/Road/README.md does not name")
        self.assertEqual(sorted(named - tests), [], "road tests Tools/Road/README.md names that CTest lacks")

    def test_the_peers_table_names_every_peer_file(self):
        doc = read("Tools", "Peers", "README.md")
        rows = "\n".join(line for line in doc.splitlines() if line.startswith("| `"))
        named = set(re.findall(r"`([\w<>]+\.py)`", rows))
        for features in re.findall(r"`game_<feature>\.py` \(([^)]*)\)", rows):
            named.update("game_%s.py" % f.strip() for f in features.split(","))
        named.discard("game_<feature>.py")
        files = {f for f in os.listdir(os.path.join(ROOT, "Tools", "Peers")) if f.endswith(".py")}
        self.assertEqual(sorted(files - named), [], "peer files the peers' file table leaves out")
        self.assertEqual(sorted(named - files), [], "files in the peers' table that Tools/Peers lacks")


class Registries(unittest.TestCase):
    def test_every_file_a_registry_row_names_is_there(self):
        """The last cell of a registry row names where the names live; a
        file moved or removed leaves a row that sends a reader nowhere."""
        tops = "|".join(re.escape(d) for d in PRODUCT + ["Tools", "Tests", "scripts"])
        registries = ["Managed/Assembly-CSharp/PROTOCOL.md"] + sorted(
            "Managed/%s/NAMES.md" % d for d in os.listdir(os.path.join(ROOT, "Managed"))
            if os.path.isfile(os.path.join(ROOT, "Managed", d, "NAMES.md")))
        gone = []
        for registry in registries:
            for number, line in enumerate(read(*registry.split("/")).splitlines(), 1):
                if not line.startswith("|") or line.startswith("|---"):
                    continue
                where = line.strip().strip("|").split("|")[-1]
                for path in re.findall(r"\b((?:%s)/[\w./-]+)" % tops, where):
                    path = path.rstrip(".")
                    # A row may name a file without its extension (a header and its source).
                    folder = os.path.join(ROOT, os.path.dirname(path))
                    if not os.path.exists(os.path.join(ROOT, path)) and not (os.path.isdir(folder) and any(
                            n.startswith(os.path.basename(path) + ".") for n in os.listdir(folder))):
                        gone.append("%s:%d %s" % (registry, number, path))
        self.assertEqual(gone, [], "registry rows naming files that are not there")


if __name__ == "__main__":
    if "--build" in sys.argv:
        at = sys.argv.index("--build")
        BUILD = os.path.abspath(sys.argv[at + 1])
        del sys.argv[at:at + 2]
    sys.exit(unittest.main())
