#!/usr/bin/env python3
"""Checks every include of the engine, the platform layers and the shell
against the layer order: a file of one library may include the headers of
its own library and of the libraries it links, directly or through them,
and no other. The order is the table at the head of Runtime/CMakeLists.txt; this
check reads it, compares it with the links of the build's code model
(CMake's file API) and checks the sources' includes against it.

  check_layers.py --build BUILD_DIR

A header belongs to the library that compiles the source of the same name
beside it; a header with no such source to the library that compiles most
sources of its folder (or of the nearest folder above that has any). The
run prints each include against the order (the including file and line,
the header and both libraries) and fails when there is one; it also fails
when the code model cannot be read, so a build without it cannot pass.
"""
import argparse
import collections
import glob
import json
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECKED = ("Runtime/", "Platform/", "Classes/", "Assets/", "iPhonePlayer-armv7Generated/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".cpp", ".c", ".mm", ".cc")
HEADER_SUFFIXES = (".h", ".hpp", ".inl")


class LayerError(Exception):
    pass


def code_model(build):
    replies = sorted(glob.glob(os.path.join(build, ".cmake", "api", "v1", "reply", "index-*.json")))
    if not replies:
        raise LayerError("no code model in %s: configure the build again (it asks CMake for one)" % build)
    reply_dir = os.path.dirname(replies[-1])
    with open(replies[-1]) as f:
        index = json.load(f)
    model = next((o for o in index["objects"] if o["kind"] == "codemodel"), None)
    if model is None:
        raise LayerError("the build's file-API reply has no code model")
    with open(os.path.join(reply_dir, model["jsonFile"])) as f:
        codemodel = json.load(f)
    targets = {}
    for entry in codemodel["configurations"][0]["targets"]:
        with open(os.path.join(reply_dir, entry["jsonFile"])) as f:
            targets[entry["id"]] = json.load(f)
    return targets


def target_sources(target, build):
    """The sources a target compiles, relative to the root; a generated
    batch stands for the sources it includes."""
    out = []
    for source in target.get("sources", []):
        path = source["path"]
        full = path if os.path.isabs(path) else os.path.join(ROOT, path)
        if full.startswith(os.path.abspath(build) + os.sep) and ".batches" in full:
            with open(full, encoding="utf-8") as f:
                out.extend(INCLUDE.findall(f.read()))
            continue
        rel = os.path.relpath(full, ROOT)
        if not rel.startswith(".."):
            out.append(rel)
    return [s for s in out if s.endswith(SOURCE_SUFFIXES)]


def libraries(build):
    targets = code_model(build)
    names = {tid: t["name"] for tid, t in targets.items()}
    sources = {}
    links = {}
    for tid, t in targets.items():
        if t["type"] not in ("STATIC_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"):
            continue
        srcs = [s for s in target_sources(t, build) if s.startswith(CHECKED)]
        if not srcs and t["type"] != "INTERFACE_LIBRARY":
            continue
        sources[t["name"]] = srcs
        links[t["name"]] = {names[d["id"]] for d in t.get("dependencies", []) if d["id"] in names}
    if "korva_core" not in sources:
        raise LayerError("the code model has no korva_core: not this project's build?")
    closure = {}

    def reach(name, seen=()):
        if name in closure:
            return closure[name]
        out = set()
        for dep in links.get(name, ()):
            if dep in sources and dep not in seen:
                out.add(dep)
                out |= reach(dep, seen + (name,))
        closure[name] = out
        return out

    for name in sources:
        reach(name)
    return sources, closure


def owners(sources):
    by_file = {}
    by_dir = collections.defaultdict(collections.Counter)
    for lib, files in sources.items():
        for f in files:
            by_file[os.path.splitext(f)[0]] = lib
            by_dir[os.path.dirname(f)][lib] += 1

    def owner(header):
        stem = os.path.splitext(header)[0]
        if stem in by_file:
            return by_file[stem]
        folder = os.path.dirname(header)
        while folder:
            if by_dir.get(folder):
                return by_dir[folder].most_common(1)[0][0]
            folder = os.path.dirname(folder)
        return None

    return owner


def resolve(include, including):
    for base in (ROOT, os.path.join(ROOT, os.path.dirname(including))):
        full = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(full):
            rel = os.path.relpath(full, ROOT)
            return rel if rel.startswith(CHECKED) else None
    return None


TABLE_ROW = re.compile(r"^#\s+(korva_\w+) <- ([^:]*):", re.M)


def written_order():
    """The layer table at the head of Runtime/CMakeLists.txt: each library
    and the libraries it links, and what each reaches through them."""
    with open(os.path.join(ROOT, "Runtime", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    links = {}
    for m in TABLE_ROW.finditer(text):
        deps = m.group(2).strip()
        links[m.group(1)] = set() if deps == "nothing" else {d.strip() for d in deps.split(",")}
    if not links:
        raise LayerError("Runtime/CMakeLists.txt has no layer table at its head")
    reached = {}

    def reach(name, path=()):
        if name in path:
            raise LayerError("the layer table has a cycle: %s" % " <- ".join(path + (name,)))
        if name not in reached:
            out = set()
            for dep in links.get(name, ()):
                if dep not in links:
                    raise LayerError("the layer table's %s names %s, which has no row" % (name, dep))
                out |= {dep} | reach(dep, path + (name,))
            reached[name] = out
        return reached[name]

    for name in links:
        reach(name)
    return reached


def table_faults(closure):
    """Where the build's links and the written order differ."""
    written = written_order()
    faults = []
    for lib in sorted(set(closure) | set(written)):
        if lib not in written:
            faults.append("the library %s has no row in the layer table" % lib)
        elif lib not in closure:
            faults.append("the layer table's %s is no library of the build" % lib)
        elif closure[lib] != written[lib]:
            more = sorted(closure[lib] - written[lib])
            fewer = sorted(written[lib] - closure[lib])
            faults.append("%s links %s%s%s against the layer table" % (
                lib, "also " + ", ".join(more) if more else "", "; " if more and fewer else "",
                "not " + ", ".join(fewer) if fewer else ""))
    return faults


def check(build):
    sources, closure = libraries(build)
    owner = owners(sources)
    files = {}
    for lib, srcs in sources.items():
        for s in srcs:
            files[s] = lib
    for top in CHECKED:
        for base, dirs, names in os.walk(os.path.join(ROOT, top)):
            for n in names:
                if n.endswith(HEADER_SUFFIXES):
                    rel = os.path.relpath(os.path.join(base, n), ROOT)
                    lib = owner(rel)
                    if lib:
                        files.setdefault(rel, lib)
    faults = table_faults(closure)
    for path, lib in sorted(files.items()):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            header = resolve(m.group(1), path)
            if not header:
                continue
            other = owner(header)
            if other is None or other == lib or other in closure[lib]:
                continue
            line = text.count("\n", 0, m.start()) + 1
            faults.append("%s:%d includes %s: %s does not link %s" % (path, line, header, lib, other))
    return faults, len(files)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args(argv)
    try:
        faults, count = check(args.build)
    except LayerError as e:
        print("layers: %s" % e)
        return 1
    for fault in faults:
        print("layers: " + fault)
    print("layers: %d files checked, %d includes against the order" % (count, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
