#!/usr/bin/env python3
"""The sheet of every screen of the content kit, for a maintainer: each
screen the kit's registry names shown in turn in the running player, on a
playable world of its own, logged in as one of the world's players, its
screenshot taken and the screenshots laid out in a grid, each screen's name
and what it showed under it.

  screen_sheet.py --build DIR --kit DIR --out DIR --sheet PNG [--player ACCOUNT] [--only NAME,...]

The screens are the kit's registry of screen paths (its description and
Screens/*.txt, the entries ["screens/<path>", prefab "<Prefab>"]), one a
name (the path's last part, as the screen stack names the screen it
opens), under the first path of that name. The game's bundle is built again
with the screen sheet's probe in its start scene (OUT/Bundle); the probe
(Tests/Shell/ScreensScripts/ScreenSheetProbe.cs) logs the player in, opens
home and then opens each screen through the screen stack, and the player's
own screenshot of the input file takes each once it has settled
(OUT/<name>.png). OUT/screens.txt says per screen whether it shows content,
is black or nearly one colour (empty), is bare (one text at most: the
frame without what its opener fills in), is held hidden by the stack (its
opening waits for its own answer), left at once, failed to be placed, or
was never shot; the sheet (--sheet) shows them all. Exit 0 when the player went through every
screen; a screen that shows nothing is a finding, not a failure.
"""
import argparse
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "Peers"))
import contact_sheet  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
ENTRY = re.compile(r'\["screens/([^"]+)", prefab "([^"]+)"\]')
# The parts of the kit's description whose screen entries count, as the
# crawler's check counts them.
SCREEN_PARTS = ("Cards", "Dialogs", "Frame", "Shops", "Social")
# The probe's scene object, put into the kit's start scene.
PROBE_PREFAB = 'prefab ScreenSheetProbe 1100\n  node "Screen Sheet"\n    script ScreenSheetProbe ScreensProbe.dll\nend\n'
ASSEMBLIES_END = '"Assembly-CSharp.dll"]'
START_SCENE_END = "\nfile sharedassets0.assets\n"
# Frames the player may run for each screen (its settling, its hold and the
# clearing after it), and for the log-in before them.
FRAMES_PER_SCREEN = 800
FRAMES_FIRST = 20000
# A screenshot whose pixels are this share dark (each channel at most DARK)
# or of one colour (after QUANT bits of each channel) shows nothing: the
# screen's own background alone, or nothing over the camera's clear colour
# (a dialog's few words over a background still count, at 98 %).
DARK = 24
QUANT = 4
EMPTY_SHARE = 0.995
# The characters of a caption line under a cell (a 640-pixel shot reduced
# four times, six pixels a character).
CAPTION_CHARACTERS = 26


def kit_screens(kit):
    """[(name, path, prefab)] in the registry's order, one a name."""
    text = open(os.path.join(kit, "GameData.txt"), encoding="utf-8").read()
    for part in SCREEN_PARTS:
        with open(os.path.join(kit, "Screens", part + ".txt"), encoding="utf-8") as f:
            text += f.read()
    screens, seen = [], set()
    for path, prefab in ENTRY.findall(text):
        name = path.rsplit("/", 1)[-1]
        if name not in seen:
            seen.add(name)
            screens.append((name, path, prefab))
    return screens


def build_bundle(build, kit, out):
    """The game bundle with the probe in its start scene, in OUT/Bundle: the
    kit's description with the probe added, its start scene written again
    by the data builder over a copy of the build's game data."""
    bundle = os.path.join(out, "Bundle")
    if os.path.isdir(bundle):
        shutil.rmtree(bundle)
    probe = os.path.join(build, "Tests", "Shell", "ScreensScripts", "ScreensProbe.dll")
    if not os.path.exists(probe):
        raise RuntimeError("the screen sheet's probe %s is not built (cmake --build %s)" % (probe, build))
    shutil.copytree(kit, os.path.join(bundle, "kit"))
    description = os.path.join(bundle, "kit", "GameData.txt")
    with open(description, encoding="utf-8") as f:
        text = f.read()
    names, scene = text.find(ASSEMBLIES_END), text.find(START_SCENE_END)
    if names < 0 or scene < 0:
        raise RuntimeError("the kit's description has no assembly list or no start scene")
    text = text[:scene + 1] + PROBE_PREFAB + text[scene + 1:]
    text = text[:names + len(ASSEMBLIES_END) - 1] + ', "ScreensProbe.dll"' + text[names + len(ASSEMBLIES_END) - 1:]
    with open(description, "w", encoding="utf-8") as f:
        f.write(text)
    managed = os.path.join(bundle, "assemblies", "Managed")
    os.makedirs(managed)
    game_managed = os.path.join(build, "GameBundle", "Data", "Managed")
    for name in os.listdir(game_managed):
        if name.endswith(".dll"):
            shutil.copy(os.path.join(game_managed, name), managed)
    shutil.copy(probe, managed)
    data = os.path.join(bundle, "Data")
    game_data = os.path.join(build, "GameData")
    os.makedirs(data)
    for name in os.listdir(game_data):
        if name != "Managed":
            source = os.path.join(game_data, name)
            (shutil.copytree if os.path.isdir(source) else shutil.copy)(source, os.path.join(data, name))
    with open(os.path.join(bundle, "build.log"), "w") as log:
        status = subprocess.call([os.path.join(build, "Tools", "DataBuilder", "KorvaDataBuilder"), "-registry",
                                  os.path.join(ROOT, "Managed", "Assembly-CSharp", "PROTOCOL.md"), "-only", "mainData",
                                  description, data, os.path.join(bundle, "assemblies")], stdout=log, stderr=log)
    if status != 0:
        raise RuntimeError("the data builder failed (%s):\n%s" % (status, open(os.path.join(bundle, "build.log")).read()[-3000:]))
    shutil.copytree(managed, os.path.join(data, "Managed"), dirs_exist_ok=True)
    return bundle


def input_lines(screens, out):
    """The player's input: each screen's screenshot a frame after the
    probe's line that it has settled, then the end of the run."""
    lines, frame = [], 10
    for n, (name, _, _) in enumerate(screens):
        lines.append("%d wait ScreenSheet shot %d." % (frame, n))
        lines.append("%d screenshot %s" % (frame + 1, os.path.join(out, name + ".png")))
        frame += 2
    lines.append("%d wait ScreenSheet done " % frame)
    lines.append("%d quit" % (frame + 5))
    return "\n".join(lines) + "\n"


def looks(path):
    """(dark share, largest colour's share) of a screenshot."""
    width, height, rgba = contact_sheet.read_png(path)
    colours, dark, total = {}, 0, width * height
    shift = 8 - QUANT
    for i in range(0, len(rgba), 4 * 3):
        r, g, b = rgba[i], rgba[i + 1], rgba[i + 2]
        dark += r <= DARK and g <= DARK and b <= DARK
        key = (r >> shift, g >> shift, b >> shift)
        colours[key] = colours.get(key, 0) + 1
    sampled = (len(rgba) + 11) // 12
    return dark / sampled, max(colours.values()) / sampled if colours else 1.0


def verdicts(screens, output, out):
    """[(name, verdict, detail)] from the probe's lines and the shots."""
    described = {}
    for m in re.finditer(r"^ScreenSheet screen (\d+) (\S+) (placed|failed (.*?)) top (\S+) popups (\d+) texts (\d+) widgets (\d+)"
                         r" exceptions (\d+) it (\S+) unsettled (\S+) ?(.*)$", output, re.M):
        described[int(m.group(1))] = m
    rows = []
    for n, (name, path, prefab) in enumerate(screens):
        m = described.get(n)
        shot = os.path.join(out, name + ".png")
        if m is None:
            rows.append((name, "not shown", "the probe never came to it"))
            continue
        top, texts, widgets, exceptions = m.group(5), int(m.group(7)), int(m.group(8)), int(m.group(9))
        extra = (" exceptions %d" % exceptions) if exceptions else ""
        if m.group(4) is not None:
            rows.append((name, "fails to place", m.group(4) + extra))
            if os.path.exists(shot):
                os.remove(shot)
            continue
        if not os.path.exists(shot):
            rows.append((name, "not shot", "placed, no screenshot written"))
            continue
        dark, one = looks(shot)
        front = "%s %s in front, %d texts, %d widgets" % ("screen" if int(m.group(6)) == 0 else "popup", top, texts, widgets)
        held, unsettled = m.group(10), m.group(11)
        if unsettled != "no":
            extra += "; still unsettled (%s)" % unsettled
        if held == "gone":
            verdict = "leaves"
            front = "it left at once; " + front
        elif held == "hidden":
            # The stack shows a screen whose opening animates once the
            # screen's own answer is in: it never came, or failed.
            verdict = "hidden"
            front = "the stack holds it hidden (its opening waits for its own answer or its opener), shown alone for its shot; " + front
        elif dark >= EMPTY_SHARE:
            verdict = "black"
        elif one >= EMPTY_SHARE or (texts == 0 and widgets <= 1):
            verdict = "empty"
        elif texts <= 1:
            # A frame with a button's caption at most: what its opener fills
            # in (a message, a list, a page) is not there.
            verdict = "bare"
        else:
            verdict = "content"
        rows.append((name, verdict, "%s; dark %.0f%%, one colour %.0f%%%s; prefab %s at %s" % (
            front, dark * 100, one * 100, extra, prefab, path)))
    return rows


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", required=True, help="the build folder (its player, game data and probe)")
    ap.add_argument("--kit", required=True, help="the content kit")
    ap.add_argument("--out", required=True, help="folder of the screenshots, the table and the run's files")
    ap.add_argument("--sheet", required=True)
    ap.add_argument("--player", default="elder", help="the world's player logged in (its account; the world's richest, by default)")
    ap.add_argument("--only", help="only these screen names, comma separated")
    ap.add_argument("--columns", type=int, default=12)
    args = ap.parse_args(argv)
    build, kit, out = os.path.abspath(args.build), os.path.abspath(args.kit), os.path.abspath(args.out)
    screens = kit_screens(kit)
    if args.only:
        wanted = set(args.only.split(","))
        unknown = wanted - {s[0] for s in screens}
        if unknown:
            print("screens: the kit has no screen %s" % ", ".join(sorted(unknown)), file=sys.stderr)
            return 2
        screens = [s for s in screens if s[0] in wanted]
    os.makedirs(out, exist_ok=True)
    # One sheet at a time in a folder: a second run would stop the first
    # one's world and write over its screenshots. The lock goes with the
    # process however it ends.
    lock = open(os.path.join(out, "sheet.lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        print("screens: another sheet is being made in %s; wait for it to end" % out, file=sys.stderr)
        return 75
    for name in os.listdir(out):
        if name.endswith(".png"):
            os.remove(os.path.join(out, name))
    try:
        bundle = build_bundle(build, kit, out)
    except (OSError, RuntimeError) as e:
        print("screens: %s" % e, file=sys.stderr)
        return 1
    print("screens: %d kit screens, the bundle with the probe in %s" % (len(screens), bundle))
    import world as world_peers  # noqa: E402  (Tools/Peers)
    world = os.path.join(out, "World")
    protocol = os.path.join(build, "Generated", "protocol.json")
    try:
        world_peers.start_world(argparse.Namespace(world=world, protocol=protocol, kit=kit, fresh=True, dead=None,
                                                   bundles=os.path.join(build, "GameData", "bundles"), hold=None,
                                                   guided=False, picture_code=None))
    except world_peers.WorldError as e:
        print("screens: %s" % e, file=sys.stderr)
        return 1
    try:
        with open(os.path.join(world, world_peers.VETERANS_FILE), encoding="utf-8") as f:
            veteran = json.load(f).get(args.player)
        if veteran is None:
            print("screens: the world has no player %r" % args.player, file=sys.stderr)
            return 2
        listing = os.path.join(out, "screens.list")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("".join("%s %s\n" % (name, path) for name, path, _ in screens))
        input_file = os.path.join(out, "screens.input")
        with open(input_file, "w", encoding="utf-8") as f:
            f.write(input_lines(screens, out))
        home = os.path.join(out, "home")
        if os.path.isdir(home):
            shutil.rmtree(home)
        env = dict(os.environ)
        # The player's password goes to the probe alone, never to a file or
        # the output.
        env.update(KORVA_BUNDLE_PATH=os.path.join(bundle), KORVA_HOME=home, KORVA_SCREEN_SHEET=listing,
                   KORVA_SHEET_PLAYER="%s %s %s" % (args.player, veteran["password"], veteran["role"]),
                   KORVA_DEPLOYMENT_FILE=os.path.join(world, "deployment.json"),
                   XDG_CONFIG_HOME=world_peers.config_home(world), LP_NUM_THREADS=env.get("LP_NUM_THREADS", "0"))
        env.setdefault("KORVA_AUDIO_OUTPUT", "none")
        store = os.path.join(world, world_peers.STORE_SCRIPT)
        if os.path.exists(store):
            env.setdefault("KORVA_STORE_SCRIPT", store)
        frames = FRAMES_FIRST + FRAMES_PER_SCREEN * len(screens)
        player = os.path.join(build, "Classes", "KorvaPlayer")
        print("screens: the player shows them, at most %d frames" % frames)
        run = subprocess.run([player, "-frames", str(frames), "-input", input_file], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, universal_newlines=True, errors="replace")
        output = run.stdout.replace(veteran["password"], "<password>")
    finally:
        world_peers.stop_world(world)
    with open(os.path.join(out, "player.log"), "w", encoding="utf-8") as f:
        f.write(output)
    rows = verdicts(screens, output, out)
    with open(os.path.join(out, "screens.txt"), "w", encoding="utf-8") as f:
        for name, verdict, detail in rows:
            f.write("%s\t%s\t%s\n" % (name, verdict, detail))
    # A long name goes on over a second line; the verdict is the last.
    width = CAPTION_CHARACTERS
    cells = [(os.path.join(out, name + ".png") if os.path.exists(os.path.join(out, name + ".png")) else None,
              [name[:width], name[width:2 * width], verdict] if len(name) > width else [name, verdict])
             for name, verdict, _ in rows]
    contact_sheet.contact_sheet(os.path.abspath(args.sheet), cells, columns=args.columns, caption_lines=3)
    counts = {}
    for _, verdict, _ in rows:
        counts[verdict] = counts.get(verdict, 0) + 1
    print("screens: %s" % ", ".join("%d %s" % (n, v) for v, n in sorted(counts.items())))
    print("screens: the table %s, the sheet %s" % (os.path.join(out, "screens.txt"), args.sheet))
    done = re.search(r"^ScreenSheet done (\d+) screens", output, re.M)
    if not done:
        print("screens: the player ended before the last screen (exit status %d); its output: %s"
              % (run.returncode, os.path.join(out, "player.log")), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except KeyboardInterrupt:
        print("screens: interrupted", file=sys.stderr)
        sys.exit(130)
