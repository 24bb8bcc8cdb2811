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
- the CTest labels the build gives its tests against the labels the README
  names;
- the repository's folders (top level and Tools/) against the folders'
  table, and every folder the table names against the tree.

Run it from anywhere: python3 Tests/Project/test_readme.py
"""
import os
import re
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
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
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(suffixes):
                    yield os.path.join(base, name)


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
        labels = set()
        for path in walk_sources(["."], ("CMakeLists.txt", ".cmake")):
            if "/build" in os.path.relpath(path, ROOT).split(os.sep)[0][:6]:
                continue
            with open(path, encoding="utf-8") as f:
                for m in re.finditer(r"\bLABELS[\s;\"]+([a-z]+)", f.read()):
                    labels.add(m.group(1))
        self.assertTrue(labels, "no CTest label found: the pattern no longer reads the build files")
        opening = self.readme.split("## ")[0]
        named = set(re.findall(r"`([a-z]+)` \(", opening))
        self.assertEqual(sorted(labels - named), [], "CTest labels the README's opening does not name")
        self.assertEqual(sorted(named - labels), [], "labels the README names that no test carries")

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


if __name__ == "__main__":
    sys.exit(unittest.main())
