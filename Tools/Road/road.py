#!/usr/bin/env python3
"""Plays a road through the game: one headless player run on the playable
world with a road file's scripted input, every stage checked by its log
lines (in the road's order) and pixel probes of its screenshot; writes the
contact sheet of the stages' screenshots, the last frame and the run's sound.

  road.py --road FILE --world DIR --player EXE --bundle DIR --out DIR
          --protocol JSON [--sheet PNG] [--last PNG] [--wav WAV] [--start-world --kit DIR [--dead PEER] [--bundles DIR]]
          [--replay INPUT]

A road file is the player's scripted-input format (-input), with its
stages in comment lines the player skips:

  #stage NAME FRAME "caption" log "line" ... [seen "line"] ... [probe X Y light|dark|orange] ...
                                [sound music [NAME]] [sound tap FRAME] [sent "text"] [guide KEY VALUE] ...
  #later NAME "caption" why it cannot be reached yet
  #world hold NAME      the world's game server carries out the first request
                        of that registry path name and holds its answer back
                        (later ones are answered)
  #world guided         a new player of the world starts on no guide progress
                        and meets the guides from the first one (the world is
                        the road's own: --start-world)
  #world restart after STAGE   once the run wrote the stage's screenshot, the
                        player is paused (SIGSTOP), the world is stopped and
                        started again on its kept state, and the player goes
                        on (SIGCONT): a running player meets its restarted
                        world (a run that is not killed; --start-world)
  #time NAME FROM TO    the wall time a frame between two frames of a run
                        that is not killed ("road: time NAME: ..."), from the
                        frame before FROM to the frame before TO

Its "wait" lines hold the taps after them until the game printed a line
(after the tap before them): the taps never race the answers they need,
however slowly the world answers, and the frames of the later lines count
from the frame the wait passed (a stage's screenshot is the frame presented
before its frame, so counted). Each run ends by a quit line after its last
line; its frame limit leaves WAIT_FRAMES for the waits.

A road of more than one player run kills the player and starts it again:

  #kill after "log line" by FRAME     SIGKILL once the player printed it
  #kill request NAME by FRAME         SIGKILL once the game server recorded
                                      a request of that registry path name
  #restart                            the next run's lines, frames from 0

(the trigger must come before FRAME, the killed run's frame limit, and
counts once every stage of the run has its screenshot); the next run plays on the same world and device home, as a player started
again. Each run's stages are checked against that run's output.

A stage is reached when each of its log lines is printed, after the
previous stage's, and each seen line anywhere in its run, and each sent
text was in a line the world's socket channel sent the player in that run
(its game server's record), each guide part the progress the world keeps
for the road's player under that guide key once the run has ended, before its
screenshot (the frame presented before FRAME,
written to OUT/NAME.png); each probe is a pixel of that screenshot (x, y
from the top left, as the input's touches) of the colour named. With --wav
each sound part is checked in the run's sound, whose samples follow the
frames (one frame is 1/SOUND_FRAME_RATE s of sound): "sound music" is a
second before the screenshot whose loudness (RMS) is above MUSIC_FLOOR
("sound music NAME": and whose notes are the kit's clip NAME's, MUSIC_TONES),
"sound tap FRAME" the tap of the road's line at FRAME (a frame before the
stage's) heard as an effect at the frame the run took it, however far a
wait between moved it (a screenshot OUT/tap-NAME-FRAME.png is taken with
it and tells that frame): the kit's click (its note, TAP_TONE) starts
sounding just after it, its note at least TAP_TONE_FLOOR and TAP_TONE_RISE
times as strong as in the frames before it (the music holds none of it, so
the click is told however loud the music it plays over and however the
output's limiter turns the mix down).
Each is reported ("road: sound NAME: ...") and a stage whose
sound part is silent is not reached. A later
stage is listed on the sheet and in the report, never counted as reached.
${ACCOUNT} and ${PASSWORD} in the road stand for a new account the road
registers at the world's platform first, played on a device home of its
own (OUT/home, emptied first: a new player on a new device; the password is made fresh and
kept only in the input file written to OUT/road.input, mode 0600, which
replays the road with --replay below, as `scripts/run -replay
build/Road/road.input` does: the player's own -input on that file alone
plays on a world that already has its account and fails). A road that types
${VETERAN_PASSWORD} stands for the password of the world's own level-18
player (account "veteran"), drawn at the world's start. ${PICTURE_CODE}, the digits of the world's verification picture (read from
the world's picture record), registers that account itself, by taps on the
game's registration screen, and the road does not register it first; the
input file then starts with a "#picture DIGITS" line (a comment to the
player) naming the code it typed. --replay INPUT plays such a recorded
input file again in place of the road's lines, with --start-world on a new
world of its own whose picture shows the recorded code (the account the
input registers is new there), and checks the road's stages on it; the
screenshots go to OUT. --between says what happens between a killed run
and the next one: "restart" stops the world and starts it again on its kept
state (its peers on their kept ports); "other-player" has another player of
the world register, log in and confirm every purchase the platform holds,
each of which the world must refuse that player (one line each; a credit
to it fails the road). Exit 0 when every
stage that is not later was reached and the game met no bad world answer
(WORLD_FAULTS: a record refused for a missing member, a refused table
download, an unusable socket identity, asset base or banner address) and
answered no file the game asked for with 404.
"""
import argparse
import array
import json
import math
import os
import re
import secrets
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "Peers"))
import contact_sheet  # noqa: E402

# A peer this process starts ends with it, however it ends (the peers'
# KORVA_PEER_OWNER).
os.environ.setdefault("KORVA_PEER_OWNER", str(os.getpid()))

COLOURS = {
    "light": lambda r, g, b: r > 200 and g > 200 and b > 180,
    "dark": lambda r, g, b: r + g + b < 150,
    "orange": lambda r, g, b: r > 200 and 130 < g < 210 and b < 90,
    "teal": lambda r, g, b: r < 60 and 40 < g < 100 and 50 < b < 110,
    "blue": lambda r, g, b: r < 110 and g < 170 and b > 170,
    "green": lambda r, g, b: r < 120 and g > 170 and b < 120,
    "yellow": lambda r, g, b: r > 200 and g > 180 and b < 90,
    "red": lambda r, g, b: r > 180 and g < 110 and b < 90,
}


# Lines the game writes when a world answer lacks what it must carry or is
# refused: the world answers every request the road makes as the game
# expects, so any of them fails the road.
WORLD_FAULTS = (re.compile(r"PlayerSession: the .* answer (is refused|holds no data)"),
                re.compile(r"the download is refused"), re.compile(r"SocketClient: the connection cannot start"),
                re.compile(r"the asset base is refused"), re.compile(r"the banner address is refused"),
                re.compile(r"PlatformFront: the platform address"), re.compile(r"DralmLib: the request to .* failed"))


# The frames a run's waits may hold its lines in all, beyond its last line:
# a road whose awaited line never comes ends there (and fails its stage).
WAIT_FRAMES = 40000


def world_faults(output):
    """The distinct lines of the output that show a bad world answer."""
    found = []
    for line in output.splitlines():
        line = re.sub(r"^KorvaPlayer\[\d+\] ", "", line)
        if any(p.search(line) for p in WORLD_FAULTS) and line not in found:
            found.append(line)
    return found


class RoadError(Exception):
    pass


class Stage:
    def __init__(self, name, frame, caption, logs, probes, later=None):
        self.name, self.frame, self.caption, self.logs, self.probes, self.later = (name, frame, caption, logs, probes,
                                                                                   later)
        self.seen = []
        self.sent = []  # texts of lines the world's socket channel sent
        self.sounds = []  # ("music", None or the clip's name) or ("tap", road frame)
        self.guides = []  # (guide key, progress the world keeps for the road's player)


class Run:
    """One player run of a road: its input lines, stages and last frame, and
    how it ends: at its last frame, or killed (SIGKILL) once its trigger came
    (kill = ("after", log line) or ("request", game server request name),
    before the frame limit `by`)."""

    def __init__(self):
        self.lines, self.stages, self.last, self.kill, self.by, self.times = [], [], 0, None, None, []
        self.marks = {}  # screenshot path -> (frame, seconds) as the player wrote it
        self.walls = {}  # screenshot path -> the wall time it was written
        self.holds = []  # the world's held answers (the first run's)
        self.guided = False  # the world's new players start on no guide progress
        self.restart_after = None  # the stage after whose screenshot the world restarts


def parse_road(path):
    """The runs of a road file: one, or one more after each "#restart"."""
    runs = [Run()]
    holds = []
    guided = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (path, number)
            run = runs[-1]
            if line == "#restart":
                if run.kill is None:
                    raise RoadError("%s: a run before #restart ends with its #kill line" % where)
                runs.append(Run())
                continue
            if line.startswith("#kill "):
                try:
                    words = shlex.split(line[1:])
                except ValueError as e:
                    raise RoadError("%s: %s" % (where, e))
                if len(words) != 5 or words[1] not in ("after", "request") or words[3] != "by" or not words[4].isdigit():
                    raise RoadError("%s: a kill is '#kill after \"log line\" by FRAME' or '#kill request NAME by FRAME'"
                                    % where)
                run.kill, run.by = (words[1], words[2]), int(words[4])
                continue
            if line.startswith("#world "):
                words = line.split()
                if words[1:] == ["guided"]:
                    guided = True
                    continue
                if len(words) == 4 and words[1:3] == ["restart", "after"]:
                    run.restart_after = words[3]
                    continue
                if len(words) != 3 or words[1] != "hold":
                    raise RoadError("%s: a world line is '#world hold NAME', '#world guided' or "
                                    "'#world restart after STAGE'" % where)
                holds.append(words[2])
                continue
            if line.startswith("#time "):
                words = line.split()
                if len(words) != 4 or not words[2].isdigit() or not words[3].isdigit() or int(words[2]) >= int(words[3]):
                    raise RoadError("%s: a timed stretch is '#time NAME FROM TO' (frames, FROM before TO)" % where)
                run.times.append((words[1], int(words[2]), int(words[3])))
                run.last = max(run.last, int(words[3]))
                continue
            if line.startswith("#stage ") or line.startswith("#later "):
                if line.startswith("#later "):
                    later = re.match(r'#later (\S+) "([^"]*)" (.+)$', line)
                    if not later:
                        raise RoadError("%s: a later stage is '#later NAME \"caption\" why'" % where)
                    run.stages.append(Stage(later.group(1), None, later.group(2), [], [], later.group(3)))
                    continue
                try:
                    words = shlex.split(line[1:])
                except ValueError as e:
                    raise RoadError("%s: %s" % (where, e))
                if len(words) < 4 or not words[2].isdigit():
                    raise RoadError("%s: a stage is '#stage NAME FRAME \"caption\" log \"line\" ...'" % where)
                stage = Stage(words[1], int(words[2]), words[3], [], [])
                rest = words[4:]
                while rest:
                    if rest[0] == "log" and len(rest) >= 2:
                        stage.logs.append(rest[1])
                        rest = rest[2:]
                    elif rest[0] == "seen" and len(rest) >= 2:
                        stage.seen.append(rest[1])
                        rest = rest[2:]
                    elif rest[0] == "sent" and len(rest) >= 2:
                        stage.sent.append(rest[1])
                        rest = rest[2:]
                    elif rest[0] == "guide" and len(rest) >= 3 and rest[2].isdigit():
                        stage.guides.append((rest[1], rest[2]))
                        rest = rest[3:]
                    elif rest[0] == "probe" and len(rest) >= 4 and rest[3] in COLOURS:
                        stage.probes.append((int(rest[1]), int(rest[2]), rest[3]))
                        rest = rest[4:]
                    elif rest[:2] == ["sound", "music"] and len(rest) >= 3 and rest[2] in MUSIC_TONES:
                        stage.sounds.append(("music", rest[2]))
                        rest = rest[3:]
                    elif rest[:2] == ["sound", "music"]:
                        stage.sounds.append(("music", None))
                        rest = rest[2:]
                    elif rest[:2] == ["sound", "tap"] and len(rest) >= 3 and rest[2].isdigit():
                        stage.sounds.append(("tap", int(rest[2])))
                        stage.where = where
                        rest = rest[3:]
                    else:
                        raise RoadError("%s: unknown stage part %r (log \"line\", seen \"line\", probe X Y %s, sound music [%s], "
                                        "sound tap FRAME, sent \"text\", guide KEY VALUE)" % (where, rest[0], "|".join(COLOURS), "|".join(MUSIC_TONES)))
                run.stages.append(stage)
                run.last = max(run.last, stage.frame)
                continue
            run.lines.append(line)
            head = line.split(None, 2)
            if head and head[0].isdigit():
                run.last = max(run.last, int(head[0]))
    for run in runs:
        for stage in run.stages:
            if stage.sounds and run is not runs[-1]:
                raise RoadError("%s: a run's sound is written over by the next run: sound parts belong to the last run"
                                % path)
            for kind, tap in stage.sounds:
                if kind == "tap" and tap >= stage.frame:
                    raise RoadError("%s: a sound tap is a frame before the stage's" % stage.where)
    if runs[-1].kill is not None:
        raise RoadError("%s: the last run is not killed (a #kill line needs a #restart after it)" % path)
    names = [stage.name for run in runs for stage in run.stages]
    if len(set(names)) != len(names):
        raise RoadError("%s: two stages have one name" % path)
    runs[0].holds = holds
    runs[0].guided = guided
    return runs


def tap_shot(out, stage, frame):
    """The screenshot written with a stage's sound tap: the frame the run
    took the tap in, however far the waits before it moved it."""
    return os.path.join(out, "tap-%s-%d.png" % (stage.name, frame))


def time_shots(out, name):
    return [os.path.join(out, "time-%s-%d.png" % (name, end)) for end in (0, 1)]


def resolve(lines, stages, out, values, quit_at=None, times=()):
    """The player's input: the road's lines with the account filled in, a
    screenshot line for every stage and both ends of every timed stretch,
    and the quit line when given."""
    events = []
    for line in lines:
        for key, value in values.items():
            line = line.replace("${%s}" % key, value)
        head = line.split(None, 1)
        if head and head[0].isdigit():
            events.append((int(head[0]), line))
    for stage in stages:
        if stage.frame is not None:
            events.append((stage.frame, "%d screenshot %s" % (stage.frame, os.path.join(out, stage.name + ".png"))))
        for kind, tap in stage.sounds:
            if kind == "tap":
                events.append((tap, "%d screenshot %s" % (tap, tap_shot(out, stage, tap))))
    for name, start, end in times:
        for frame, shot in zip((start, end), time_shots(out, name)):
            events.append((frame, "%d screenshot %s" % (frame, shot)))
    if quit_at is not None:
        events.append((quit_at, "%d quit" % quit_at))
    # In frame order (a stable sort: one frame's events keep the road's order).
    events.sort(key=lambda event: event[0])
    return "".join(line + "\n" for _, line in events)


def shot_frame(output, shot):
    """The frame of a stage's screenshot as the player wrote it, or None."""
    found = re.search(r"-> wrote frame (\d+) to %s\n" % re.escape(shot), output)
    return int(found.group(1)) + 1 if found else None


# In a stage's log text, what the game shows in the player's language (a
# caption it logs with its figures): any text within one line.
ANY_TEXT = "${ANY}"


def find_log(output, text, start):
    """(where, end) of the first log text in output from start on, its
    ANY_TEXT parts matching any text of the same line; (-1, -1) if none."""
    pieces = text.split(ANY_TEXT)
    found = output.find(pieces[0], start)
    while found >= 0:
        end, line_end = found + len(pieces[0]), output.find("\n", found)
        line_end = len(output) if line_end < 0 else line_end
        for piece in pieces[1:]:
            at = output.find(piece, end, line_end)
            if at < 0:
                break
            end = at + len(piece)
        else:
            return found, end
        found = output.find(pieces[0], found + 1)
    return -1, -1


def through(runs, name):
    """A one-run road played only through its stage NAME: the stages after it,
    its input after that stage's frame and the stretches timed past it left
    out, so a shorter road plays the same road's first part."""
    if len(runs) != 1:
        raise RoadError("only a road of one run is played through one of its stages")
    run = runs[0]
    names = [stage.name for stage in run.stages]
    if name not in names or run.stages[names.index(name)].frame is None:
        raise RoadError("the road has no stage %r" % name)
    last = run.stages[names.index(name)].frame
    run.stages = run.stages[:names.index(name) + 1]
    run.lines = [line for line in run.lines if not (line.split(None, 1) or [""])[0].isdigit() or int(line.split(None, 1)[0]) <= last]
    run.times = [t for t in run.times if t[2] <= last]
    run.last = last
    return runs


def check(stages, output, out, sound=None, heard=None, sent=(), walls=None, guides=None, decoded=None):
    """[(stage, reached, why)] in the road's order; the stages' sound parts
    are checked in sound, each line said appended to heard; sent holds the
    (wall time, text) of the socket lines the world sent in the run, walls
    the wall time of each screenshot written (none known: any time), guides
    the guide progress the world keeps for the road's player (key: text);
    decoded keeps the screenshots read (contact_sheet.read_png_once)."""
    results, position = [], 0
    for stage in stages:
        if stage.later is not None:
            results.append((stage, False, "not yet reachable: " + stage.later))
            continue
        shot = os.path.join(out, stage.name + ".png")
        marker = output.find("to %s\n" % shot)
        why = None
        if marker < 0:
            why = "no screenshot at frame %d" % stage.frame
        for line in stage.logs:
            if why:
                break
            found, end = find_log(output, line, position)
            if found < 0 or found > marker:
                why = "no log line %r before frame %d" % (line, stage.frame)
            else:
                position = end
        for line in stage.seen:
            found, _ = find_log(output, line, 0)
            if not why and (found < 0 or found > marker):
                why = "no log line %r in the run before frame %d" % (line, stage.frame)
        for text in stage.sent:
            at = (walls or {}).get(shot)
            if not why and not any(text in line and (at is None or when <= at) for when, line in sent):
                why = "the world's socket channel sent no line with %r before frame %d" % (text, stage.frame)
        for key, value in stage.guides:
            kept = (guides or {}).get(key)
            if not why and kept != value:
                why = "the world keeps the guide %s at %s, not %s" % (key, kept if kept is not None else "no progress", value)
        if why is None:
            image = contact_sheet.read_png_once(shot, decoded)
            for x, y, colour in stage.probes:
                r, g, b = contact_sheet.pixel(image, x, image[1] - 1 - y)
                if not COLOURS[colour](r, g, b):
                    why = "the pixel at %d,%d is %d,%d,%d, not %s" % (x, y, r, g, b, colour)
                    break
        if why is None and stage.sounds and heard is not None:
            taps = {tap: shot_frame(output, tap_shot(out, stage, tap)) for kind, tap in stage.sounds if kind == "tap"}
            for ok, what in check_sound(stage, sound, shot_frame(output, shot) - stage.frame, taps):
                heard.append("road: sound %s: %s%s" % (stage.name, what, "" if ok else " (silent)"))
                if not ok and why is None:
                    why = "silent: " + what
        results.append((stage, why is None, why))
    return results


# The sound's frames: the player mixes 1/SOUND_FRAME_RATE s of sound a frame.
SOUND_FRAME_RATE = 60
# The loudness (RMS of full scale) under which a stretch counts as silent.
MUSIC_FLOOR = 0.02
# The note of the kit's click (its clip "Click", which every button's tap
# plays), far above the music's notes: a tap is heard when the note sounds
# in the frames just after it, TAP_TONE_FLOOR (its power in a click's length
# of TAP_FRAMES frames, of full scale) and TAP_TONE_RISE times its power in
# the frames before. A click plays it about ten thousand times as strongly
# as the music does, so neither the music's loudness nor a loaded machine's
# timing can bring the two together.
TAP_TONE = 1760
TAP_FRAMES = 3
TAP_TONE_FLOOR = 1e-4
TAP_TONE_RISE = 100
# The kit's music clips by the notes (Hz) each plays and the others do not:
# "sound music NAME" hears that clip's notes above the others' in the
# clip's length (MUSIC_SECONDS) before the stage's frame.
MUSIC_TONES = {"title": (196, 294, 349, 523), "home": (311, 415, 466, 622), "battle": (220, 247, 370)}
MUSIC_SECONDS = 4


class Sound:
    """The run's sound (a 16-bit PCM WAV file), read by the player's frames."""

    def __init__(self, path):
        with wave.open(path) as w:
            if w.getsampwidth() != 2:
                raise wave.Error("%d-byte samples (16-bit ones are read)" % w.getsampwidth())
            self.rate, self.channels = w.getframerate(), w.getnchannels()
            self.samples = array.array("h", w.readframes(w.getnframes()))
        if sys.byteorder != "little":
            self.samples.byteswap()

    def frame_rms(self, frame):
        """The loudness of one player frame's sound (0 past either end)."""
        a = max(0, round(frame * self.rate / SOUND_FRAME_RATE)) * self.channels
        b = max(0, round((frame + 1) * self.rate / SOUND_FRAME_RATE)) * self.channels
        part = self.samples[a:b]
        if not part:
            return 0.0
        return math.sqrt(sum(x * x for x in part) / len(part)) / 32768.0

    def stretch_rms(self, first, end):
        frames = [self.frame_rms(f) for f in range(first, end)]
        return math.sqrt(sum(r * r for r in frames) / len(frames)) if frames else 0.0

    def music(self, frame):
        """(heard, what): the second before the frame is not silent."""
        level = self.stretch_rms(frame - SOUND_FRAME_RATE, frame)
        return level >= MUSIC_FLOOR, "music %.3f rms in the second before frame %d" % (level, frame)

    def tone_power(self, first, end, hz, every=4):
        """The power of one tone in the sound of frames first..end (the
        channels mixed, every fourth sample by default: the music's notes lie
        far under an eighth of the rate)."""
        a = max(0, round(first * self.rate / SOUND_FRAME_RATE)) * self.channels
        b = max(0, round(end * self.rate / SOUND_FRAME_RATE)) * self.channels
        step = every * self.channels
        coefficient = 2 * math.cos(2 * math.pi * hz * every / self.rate)
        s1 = s2 = 0.0
        n = 0
        for i in range(a, min(b, len(self.samples) - self.channels + 1), step):
            x = sum(self.samples[i:i + self.channels]) / (32768.0 * self.channels)
            s1, s2 = x + coefficient * s1 - s2, s1
            n += 1
        return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / n / n if n else 0.0

    def which_music(self, frame):
        """The kit's clip whose own notes sound loudest in the clip's length
        before the frame, and the powers by clip."""
        first = frame - MUSIC_SECONDS * SOUND_FRAME_RATE
        powers = {name: sum(self.tone_power(first, frame, hz) for hz in tones) / len(tones)
                  for name, tones in MUSIC_TONES.items()}
        return max(powers, key=powers.get), powers

    def music_of(self, frame, name):
        """(heard, what): the second before the frame is not silent and the
        clip playing is the named one."""
        heard, what = self.music(frame)
        playing, powers = self.which_music(frame)
        shown = " ".join("%s %.2g" % (n, p) for n, p in sorted(powers.items()))
        return heard and playing == name, "%s; %s playing (notes: %s)" % (what, playing, shown)

    def click_power(self, first):
        """The power of the click's note in the click's length from a frame
        (every sample: the note lies above an eighth of the rate)."""
        return self.tone_power(first, first + TAP_FRAMES, TAP_TONE, every=1)

    def tap(self, frame):
        """(heard, what): the kit's click starts sounding at the tap at the
        frame (a frame or two either way), its note far stronger than in the
        frames before it."""
        before = sorted(self.click_power(f) for f in range(frame - 40, frame - 3, TAP_FRAMES))
        base = before[len(before) // 2]
        peak = max(self.click_power(f) for f in range(frame - 2, frame + 7))
        heard = peak >= TAP_TONE_FLOOR and peak >= base * TAP_TONE_RISE
        return heard, "tap at frame %d: the click's note %.2g over %.2g before" % (frame, peak, base)


def check_sound(stage, sound, shift, taps=None):
    """[(heard, what)] of the stage's sound parts; shift is the run's frame
    of the stage less its road frame, taps the run's frame of each sound
    tap by its road frame (None: the run never took it)."""
    found = []
    for kind, tap in stage.sounds:
        taken = (taps or {}).get(tap) if kind == "tap" else None
        if sound is None:
            found.append((False, "%s: no sound to check" % kind))
        elif kind == "music" and tap is not None:
            found.append(sound.music_of(stage.frame + shift, tap))
        elif kind == "music":
            found.append(sound.music(stage.frame + shift))
        elif taken is None:
            found.append((False, "tap at road frame %d: the run never took it" % tap))
        else:
            found.append(sound.tap(taken))
    return found


def sounding_seconds(path):
    """Seconds of the WAV file whose samples are not all zero."""
    try:
        with wave.open(path) as w:
            rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
            sounding = 0
            while True:
                block = w.readframes(rate // 10)
                if not block:
                    break
                if block.strip(b"\0"):
                    sounding += 1
            return sounding / 10.0
    except (OSError, EOFError, wave.Error):
        return 0.0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--road", required=True)
    ap.add_argument("--world", required=True)
    ap.add_argument("--player", required=True)
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--out", required=True, help="folder of the stages' screenshots and the input")
    ap.add_argument("--sheet")
    ap.add_argument("--last")
    ap.add_argument("--wav")
    ap.add_argument("--start-world", action="store_true", help="start a new world first and stop it after")
    ap.add_argument("--protocol", required=True, help="the registry's JSON table")
    ap.add_argument("--kit")
    ap.add_argument("--dead", help="with --start-world: the peer left out")
    ap.add_argument("--bundles", help="with --start-world: the game data's bundles, downloaded from the game server")
    ap.add_argument("--replay", help="with --start-world: a recorded input file (OUT/road.input of a road) played again")
    ap.add_argument("--between", choices=("restart", "other-player"),
                    help="between a killed run and the next: the world restarted, or another player logged in")
    ap.add_argument("--through", help="play the road only through this stage")
    ap.add_argument("--time-limit", type=float,
                    help="seconds from the road's start: a player still running then is killed and the road reports")
    args = ap.parse_args(argv)
    args.limit = TimeLimit(args.time_limit)
    out = os.path.abspath(args.out)
    world = os.path.abspath(args.world)
    os.makedirs(out, exist_ok=True)
    try:
        runs = parse_road(args.road)
        if args.through:
            runs = through(runs, args.through)
    except (OSError, RoadError) as e:
        print("road: %s" % e, file=sys.stderr)
        return 2
    recorded = picture_code = None
    if args.replay:
        try:
            recorded, picture_code = read_recorded(args.replay, runs, out)
        except (OSError, RoadError) as e:
            print("road: %s" % e, file=sys.stderr)
            return 2
        if not args.start_world:
            print("road: a replay plays on a new world of its own (--start-world)", file=sys.stderr)
            return 2
    import world as world_peers  # noqa: E402  (Tools/Peers)
    if (args.between == "restart" or any(run.restart_after for run in runs)) and not args.start_world:
        print("road: --between restart restarts a world of its own (--start-world)", file=sys.stderr)
        return 2
    # The world's start: the restart between runs starts it again on its
    # kept state, holding nothing back.
    args.world_start = argparse.Namespace(world=world, protocol=args.protocol, kit=args.kit, fresh=True,
                                          dead=args.dead, bundles=args.bundles, hold=runs[0].holds,
                                          guided=runs[0].guided, picture_code=picture_code)
    if args.start_world:
        try:
            StopSignals.holding(lambda: world_peers.start_world(args.world_start))
        except world_peers.WorldError as e:
            print("road: %s" % e, file=sys.stderr)
            return 1
    try:
        # A signal that came during the world's start ends the road here,
        # the world stopped.
        StopSignals.check()
        return play(args, out, world, runs, world_peers, recorded)
    finally:
        if args.start_world:
            world_peers.stop_world(world)


# The comment line a recorded input starts with when its road typed the
# world's picture code: the code it typed, for a replay's world.
PICTURE_LINE = "#picture "


def read_recorded(path, runs, out):
    """A recorded input of a one-run road, its screenshots moved to OUT:
    (its text, the picture code it typed or None)."""
    if len(runs) != 1:
        raise RoadError("%s: only a road of one player run replays" % path)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    code = None
    replayed = []
    for line in lines:
        if line.startswith(PICTURE_LINE):
            code = line[len(PICTURE_LINE):].strip()
        shot = re.match(r"^(\d+) screenshot (.+)$", line)
        if shot:
            line = "%s screenshot %s" % (shot.group(1), os.path.join(out, os.path.basename(shot.group(2))))
        replayed.append(line)
    if not any(re.match(r"^\d+ quit$", line) for line in replayed):
        raise RoadError("%s: a recorded input ends with its quit line" % path)
    if code is None and any("${PICTURE_CODE}" in line for line in runs[0].lines):
        raise RoadError("%s: the road types the world's picture code and the recording names none (a %s line): "
                        "play the road again to record it" % (path, PICTURE_LINE.strip()))
    return "".join(line + "\n" for line in replayed), code


class PlayerLog:
    """OUT/player.log written as the player prints, each run's output after
    the one before: a road stopped from outside (a time-out) leaves what its
    player printed up to then."""

    SEPARATOR = b"\n--- the player started again ---\n"

    def __init__(self, path):
        self.file = open(path, "wb")
        self.runs = 0

    def start_run(self):
        if self.runs:
            self.file.write(self.SEPARATOR)
        self.runs += 1

    def write(self, line):
        self.file.write(line)
        self.file.flush()

    def close(self):
        self.file.close()


class TimeLimit:
    """The road's time limit (--time-limit): a player still running when it
    is reached is killed (SIGKILL), so that the road reports what it reached
    before the test's own time-out ends it without a word."""

    def __init__(self, seconds):
        self.end = None if seconds is None else time.monotonic() + seconds
        self.seconds = seconds
        self.reached = False

    def watch(self, process):
        """A timer that kills the process at the limit (None: no limit)."""
        if self.end is None:
            return None

        def stop():
            if process.poll() is None:
                self.reached = True
                process.send_signal(signal.SIGKILL)

        timer = threading.Timer(max(0.0, self.end - time.monotonic()), stop)
        timer.daemon = True
        timer.start()
        return timer


class Stopped(Exception):
    """A SIGTERM or SIGINT ended the road (after its player, if one ran)."""

    def __init__(self, signum):
        Exception.__init__(self, signum)
        self.signum = signum


class StopSignals:
    """SIGTERM and SIGINT end the road at any moment. A player that runs is
    handed the signal (and let go on if the world's restart paused it, so it
    takes it), ends at its next frame, and the road ends after it; with no
    player running the road ends at once. A signal that comes while a
    player starts waits until the player has a pid, so no player is left
    running. The road then ends with the signal's status (143, 130), the
    world it started stopped."""

    signum = None
    player = None
    starting = False

    @classmethod
    def install(cls):
        signal.signal(signal.SIGTERM, cls.on_signal)
        signal.signal(signal.SIGINT, cls.on_signal)

    @classmethod
    def on_signal(cls, signum, frame):
        first = cls.signum is None
        if first:
            cls.signum = signum
        if cls.player is not None:
            cls.hand_on(cls.player, signum)
        elif first and not cls.starting:
            raise Stopped(signum)

    @staticmethod
    def hand_on(process, signum):
        if process.returncode is None:
            try:
                os.kill(process.pid, signum)
                os.kill(process.pid, signal.SIGCONT)
            except ProcessLookupError:
                pass

    @classmethod
    def start(cls, command, env):
        """The player started (its output on a pipe), handed a signal that
        came as it started."""
        cls.starting = True
        try:
            process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
            cls.player = process
        finally:
            cls.starting = False
        if cls.signum is not None:
            cls.hand_on(process, cls.signum)
        return process

    @classmethod
    def holding(cls, action):
        """Runs action with a signal held until it has ended: a world's start
        cut short could leave a peer it had not recorded yet. The caller
        stops what the action started, then calls check()."""
        cls.starting = True
        try:
            return action()
        finally:
            cls.starting = False

    @classmethod
    def check(cls):
        """A signal that came while no player ran ends the road now."""
        if cls.signum is not None and cls.player is None:
            raise Stopped(cls.signum)

    @classmethod
    def ended(cls):
        """The player has ended: a signal that came meanwhile ends the road."""
        cls.player = None
        if cls.signum is not None:
            raise Stopped(cls.signum)


def run_player(command, env, run, world, out, restart=None, log=None, limit=None):
    """Runs the player to its end, or kills it (SIGKILL) once the run's kill
    trigger came and every stage of the run has its screenshot: (output,
    exit status, seconds, what the kill saw or None). With the run's world
    restart, restart() runs while the player is paused after that stage's
    screenshot. Each line goes to log (a PlayerLog) as it comes; a player
    still running at limit (a TimeLimit) is killed there."""
    started = time.monotonic()
    if log is not None:
        log.start_run()
    if run.kill is None:
        # Each line is stamped as it comes: the timed stretches' ends.
        process = StopSignals.start(command, env)
        timer = limit.watch(process) if limit is not None else None
        lines = []
        pause_at = os.path.join(out, run.restart_after + ".png") if run.restart_after and restart else None
        for line in iter(process.stdout.readline, b""):
            lines.append(line)
            if log is not None:
                log.write(line)
            text = line.decode("utf-8", errors="replace")
            shot = re.match(r"-> wrote frame (\d+) to (\S+)$", text.strip())
            if shot:
                run.marks[shot.group(2)] = (int(shot.group(1)), time.monotonic())
                run.walls[shot.group(2)] = time.time()
                if pause_at is not None and shot.group(2) == pause_at:
                    pause_at = None
                    process.send_signal(signal.SIGSTOP)
                    try:
                        failure = restart()
                    finally:
                        process.send_signal(signal.SIGCONT)
                    run.restart_failure = failure or None
        process.wait()
        if timer is not None:
            timer.cancel()
        StopSignals.ended()
        return b"".join(lines).decode("utf-8", errors="replace"), process.returncode, time.monotonic() - started, None
    kind, what = run.kill
    requests = os.path.join(world, "game_server", "requests.jsonl")
    seen_requests = len(peer_records(requests))
    chunks = []
    process = StopSignals.start(command, env)
    timer = limit.watch(process) if limit is not None else None

    def read():
        for line in iter(process.stdout.readline, b""):
            chunks.append(line)
            if log is not None:
                log.write(line)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    killed = None
    shots = ["to %s\n" % os.path.join(out, stage.name + ".png") for stage in run.stages if stage.later is None]
    while process.poll() is None:
        text = b"".join(chunks).decode("utf-8", errors="replace")
        if not all(shot in text for shot in shots):
            pass
        elif kind == "after" and what in text:
            killed = "the log line %r" % what
        elif kind == "request" and any(r.get("name") == what for r in peer_records(requests)[seen_requests:]):
            killed = "the game server's %s request" % what
        if killed:
            process.send_signal(signal.SIGKILL)
            break
        time.sleep(0.02)
    process.wait()
    reader.join(5)
    if timer is not None:
        timer.cancel()
    StopSignals.ended()
    return b"".join(chunks).decode("utf-8", errors="replace"), process.returncode, time.monotonic() - started, killed


def socket_lines(records):
    """(wall time, text) of each line the world's socket channel sent a
    player, from its game server's records."""
    return [(r.get("at", 0), r["line"]) for r in records
            if r.get("channel") == "socket" and r.get("dir") == "S" and isinstance(r.get("line"), str)]


def peer_records(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except (OSError, ValueError):
        return []


def kept_guides(world, account, member):
    """The guide progress (key: text) the world keeps in the player record of
    the account (its member of that name), {} when it keeps none."""
    path = os.path.join(world, "game_server", "players.json")
    try:
        with open(path, encoding="utf-8") as f:
            record = json.load(f).get(account or "", {}).get("record", {})
    except (OSError, ValueError, AttributeError):
        return {}
    kept = record.get(member) if isinstance(record, dict) else None
    return {str(k): str(v) for k, v in kept.items()} if isinstance(kept, dict) else {}


def between_runs(args, world, world_peers):
    """What --between does after a killed run; a text saying what went
    wrong, or None."""
    if args.between == "restart":
        world_peers.stop_world(world)
        try:
            StopSignals.holding(lambda: world_peers.start_world(
                argparse.Namespace(**dict(vars(args.world_start), fresh=False, hold=None, picture_code=None))))
        except world_peers.WorldError as e:
            return "the world did not start again: %s" % e
        StopSignals.check()
        print("road: the world was stopped and started again between the runs")
        return None
    return other_player(args, world, world_peers)


def other_player(args, world, world_peers):
    """Another player registers at the world's platform, logs in to the game
    server, creates a role and confirms every purchase the platform
    confirmed (a program that read the transaction ids): each confirmation
    must be refused."""
    import http.client
    import http.cookies
    import urllib.parse
    peerlib, p = world_peers.peerlib, world_peers.peerlib.load_protocol(args.protocol)
    with open(os.path.join(world, "deployment.json"), encoding="utf-8") as f:
        deployment = json.load(f)
    names, calls, lg = p["Deployment"], p["PlatformCalls"], p["Login"]
    context = peerlib.client_context(deployment[names["CaFile"]])
    cookie = {}

    def post(key, path, body, content_type):
        address = urllib.parse.urlsplit(deployment[names[key]])
        connection = http.client.HTTPSConnection(address.hostname, address.port, context=context, timeout=30)
        headers = {"Content-Type": content_type}
        if key == "ServerAddress" and cookie:
            headers["Cookie"] = "%s=%s" % (world_peers.game_world.SESSION_COOKIE, cookie["value"])
        connection.request("POST", path, body=body, headers=headers)
        answer = connection.getresponse()
        jar = http.cookies.SimpleCookie(answer.getheader("Set-Cookie") or "")
        if world_peers.game_world.SESSION_COOKIE in jar:
            cookie["value"] = jar[world_peers.game_world.SESSION_COOKIE].value
        doc = json.loads(answer.read())
        connection.close()
        return doc

    # The other player's game speaks a locale other than the default, whose
    # texts its refusals must show.
    locales = sorted(set(p["Locales"].values()) - {p["Locales"]["Default"]}) or [p["Locales"]["Default"]]
    locale = locales[0]
    with open(os.path.join(args.kit, "Texts", "strings_%s.json" % locale), encoding="utf-8") as f:
        texts = set(v for v in json.load(f).values() if isinstance(v, str))

    def game(name, form):
        doc = post("ServerAddress", p["Paths"][name] + p["Query"]["RequestNumberPrefix"] + "1" +
                   p["Query"]["LocalePart"] + locale, urllib.parse.urlencode(form), "application/x-www-form-urlencoded")
        return doc.get(p["Members"]["Code"]), doc

    name, password = "other" + secrets.token_hex(3), secrets.token_urlsafe(9)
    store = world_peers.world_accounts.PlatformAccounts(p, os.path.join(world, "accounts.json"))
    if store.register(name, password)[0] != "0":
        return "the other player cannot be registered"
    s = p["PlatformService"]
    account = post("PlatformAddress", s["CallPath"], json.dumps({s["ServiceMember"]: calls["Login"], s["ParameterMember"]: {
        calls["User"]: name, calls["Password"]: password}}), "application/x-www-form-urlencoded")[s["ResultObjects"]]
    code, doc = game("AccountLogin", [(lg["FieldUid"], account[lg["AccountRequired"]]),
                                      (lg["FieldSession"], account[lg["AccountSecond"]]),
                                      (lg["FieldSign"], account[lg["AccountThird"]])])
    if code != 1 or not cookie:
        return "the other player's game log-in failed: %s" % doc
    game("RoleCreate", [(p["Role"]["NameField"], "Other")])
    print("road: another player (%s) logged in between the runs" % name)
    try:
        with open(os.path.join(world, "payment", "confirmed.json"), encoding="utf-8") as f:
            confirmed = json.load(f)
    except (OSError, ValueError):
        confirmed = {}
    sh = p["Shops"]
    for transaction, record in sorted(confirmed.items()):
        code, doc = game("ConfirmedPath", [(sh["ConfirmedProduct"], str(record.get("product", ""))),
                                           (sh["ConfirmedTransaction"], transaction)])
        print("road: the other player's confirmation of %s: code %s %s" % (transaction, code,
                                                                         doc.get(p["Members"]["Message"], "")))
        if code == 1:
            return "the other player was answered a confirmation of %s as credited" % transaction
        # The refusal the other player's game shows is the kit's own text in
        # its locale, not the world's reason.
        if doc.get(p["Members"]["Message"]) not in texts:
            return "the other player's refusal of %s is no kit text of %s: %r" % (
                transaction, locale, doc.get(p["Members"]["Message"]))
    if not confirmed:
        return "the platform confirmed no purchase for the other player to take"
    return None


def play(args, out, world, runs, world_peers, recorded=None):
    values = {"ACCOUNT": "walker" + secrets.token_hex(3), "PASSWORD": secrets.token_urlsafe(9)}
    by_taps = any("${PICTURE_CODE}" in line for run in runs for line in run.lines)
    if recorded is not None:
        # The recorded input carries its own account and code.
        values = {"PASSWORD": None}
    elif by_taps:
        picture = world_peers.world_accounts.read_picture(os.path.join(world, "accounts.json"))
        if picture is None:
            print("road: the world has no verification picture to type", file=sys.stderr)
            return 1
        values["PICTURE_CODE"] = picture["code"]
    elif any("${ACCOUNT}" in line for run in runs for line in run.lines):
        protocol = world_peers.peerlib.load_protocol(args.protocol)
        store = world_peers.world_accounts.PlatformAccounts(protocol, os.path.join(world, "accounts.json"))
        code, _ = store.register(values["ACCOUNT"], values["PASSWORD"])
        if code != "0":
            print("road: the road's account cannot be registered (code %s)" % code, file=sys.stderr)
            return 1
        print("road: a new account %s at the world's platform" % values["ACCOUNT"])
    if recorded is None and any("${VETERAN_PASSWORD}" in line for run in runs for line in run.lines):
        # The world's own level-18 player, whose password the world drew at
        # its start: a road that logs in as that player after its own.
        try:
            with open(os.path.join(world, world_peers.VETERANS_FILE), encoding="utf-8") as f:
                values["VETERAN_PASSWORD"] = json.load(f)["veteran"]["password"]
        except (OSError, ValueError, KeyError) as e:
            print("road: the world's own player has no password to type (%s)" % e, file=sys.stderr)
            return 1
    for stage in (stage for run in runs for stage in run.stages):
        stale = os.path.join(out, stage.name + ".png")
        if os.path.exists(stale):
            os.remove(stale)
    # The road is a new player on a new device: a home of its own, emptied
    # first (no saved login of an earlier road logs in by itself); a run
    # after a kill starts again on the same home and world.
    home = os.path.join(out, "home")
    if os.path.isdir(home):
        shutil.rmtree(home)
    env = dict(os.environ)
    env.update(KORVA_BUNDLE_PATH=os.path.abspath(args.bundle), KORVA_HOME=home,
               KORVA_DEPLOYMENT_FILE=os.path.join(world, "deployment.json"),
               XDG_CONFIG_HOME=world_peers.config_home(world))
    store = os.path.join(world, world_peers.STORE_SCRIPT)
    if os.path.exists(store):
        env.setdefault("KORVA_STORE_SCRIPT", store)
    if args.wav:
        env["KORVA_AUDIO_OUTPUT"] = "wav:" + os.path.abspath(args.wav)
    results, logs, failed_runs = [], [], []
    player_log = PlayerLog(os.path.join(out, "player.log"))
    limit = args.limit
    # The screenshots checked, kept for the contact sheet.
    decoded = {}
    # The player record's member of the guides' progress (read when a stage
    # asks for a guide's).
    guide_member = (world_peers.peerlib.load_protocol(args.protocol)["Player"]["Map"]
                    if any(stage.guides for run in runs for stage in run.stages) else None)
    first_request = len(peer_records(os.path.join(world, "game_server", "requests.jsonl")))
    for number, run in enumerate(runs, 1):
        run_first = len(peer_records(os.path.join(world, "game_server", "requests.jsonl")))
        input_file = os.path.join(out, "road.input" if number == 1 else "road-%d.input" % number)
        if recorded is not None:
            input_file = os.path.join(out, "replay.input")
        with open(os.open(input_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            if recorded is not None:
                f.write(recorded)
            else:
                if "PICTURE_CODE" in values and number == 1:
                    f.write("%s%s\n" % (PICTURE_LINE, values["PICTURE_CODE"]))
                f.write(resolve(run.lines, run.stages, out, values, None if run.kill is not None else run.last + 10,
                                run.times))
        frames = run.by if run.kill is not None else run.last + 10 + WAIT_FRAMES
        command = [args.player, "-frames", str(frames), "-input", input_file]
        if args.last and number == len(runs):
            command += ["-screenshot", os.path.abspath(args.last)]
        restart = None
        if run.restart_after:
            restart = lambda: between_runs(argparse.Namespace(**dict(vars(args), between="restart")), world, world_peers)
        output, status, seconds, killed = run_player(command, env, run, world, out, restart, player_log, limit)
        logs.append(output)
        if limit.reached:
            print("road: the road's time limit of %g s was reached: run %d's player was killed (SIGKILL)"
                  % (limit.seconds, number))
            killed = None
        if run.restart_after:
            failure = getattr(run, "restart_failure", "the world was never restarted: no screenshot of stage %s"
                              % run.restart_after)
            if failure:
                results.append((Stage("restart", None, "", [], []), False, failure))
        if killed and args.between and number < len(runs):
            failure = between_runs(args, world, world_peers)
            if failure:
                results.append((Stage("between", None, "", [], []), False, failure))
        ran = re.findall(r"-> player loop ran (\d+) frames", output)
        print("road: the player ran %d frames in %.2f s" % (int(ran[-1]) if ran else frames, seconds) if run.kill is None else
              "road: run %d: the player was killed (SIGKILL) after %.2f s, at %s" % (number, seconds, killed)
              if killed else "road: run %d: the kill's trigger %s %r never came" % (number, run.kill[0], run.kill[1]))
        for name, _, _ in run.times:
            ends = [run.marks.get(shot) for shot in time_shots(out, name)]
            if None in ends or ends[1][0] <= ends[0][0]:
                print("road: time %s: not measured (a screenshot of its ends is missing)" % name)
                continue
            frames_between, seconds_between = ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]
            print("road: time %s: %d frames in %.3f s, %.3f ms a frame" % (
                name, frames_between, seconds_between, 1000.0 * seconds_between / frames_between))
        if (run.kill is None and status != 0) or (run.kill is not None and not killed):
            failed_runs.append((number, status, output))
        sound, heard = None, ([] if args.wav else None)
        if not args.wav and any(stage.sounds for stage in run.stages):
            print("road: the stages' sound is not checked (no --wav)")
        elif number == len(runs) and any(stage.sounds for stage in run.stages):
            try:
                sound = Sound(os.path.abspath(args.wav))
            except (OSError, EOFError, wave.Error) as e:
                heard.append("road: the sound %s cannot be read (%s)" % (args.wav, e))
        requests = peer_records(os.path.join(world, "game_server", "requests.jsonl"))
        results += check(run.stages, output, out, sound, heard, socket_lines(requests[run_first:]), run.walls,
                         kept_guides(world, values.get("ACCOUNT"), guide_member) if guide_member else None, decoded)
        for line in heard or ():
            print(line)
        if limit.reached:
            break
    player_log.close()
    output = "".join(logs)
    faults = world_faults(output)
    # A file the game's screens asked the world for and did not get.
    missing = sorted({r.get("path") for r in peer_records(os.path.join(world, "game_server", "requests.jsonl"))[first_request:]
                      if r.get("method") == "GET" and r.get("status") == 404})
    if missing:
        results.append((Stage("files", None, "", [], []), False, "the world has no file at " + ", ".join(missing)))
    if faults:
        results.append((Stage("world", None, "", [], []), False, "bad world answers: " + " | ".join(faults)))
    # A request the world refused for want of a session (or for the peers'
    # test header): the game sent a player's request outside its session.
    refused = sorted({"%s (%s)" % (r.get("name"), r.get("refused")) for r in
                      peer_records(os.path.join(world, "game_server", "requests.jsonl"))[first_request:] if r.get("refused")})
    if refused:
        results.append((Stage("session", None, "", [], []), False, "requests refused without a session: " + ", ".join(refused)))
    for secret in (values["PASSWORD"], values.get("VETERAN_PASSWORD")):
        if secret and secret in output:
            results.append((Stage("secrets", None, "", [], []), False, "the password is in the player's output"))
    reached = 0
    cells = []
    for stage, ok, why in results:
        shot = os.path.join(out, stage.name + ".png")
        if stage.later is not None:
            print("road: %s: not yet reachable (%s)" % (stage.name, stage.later))
            cells.append((None, [stage.caption, "not yet reachable"]))
            continue
        frame = shot_frame(output, shot) or stage.frame
        print("road: %s: %s" % (stage.name, "reached at frame %d" % frame if ok else "NOT reached: " + why))
        reached += ok
        cells.append((shot if os.path.exists(shot) else None,
                      [stage.caption, "frame %d" % (frame - 1) if ok else "not reached"]))
    if args.sheet:
        contact_sheet.contact_sheet(os.path.abspath(args.sheet), cells, decoded=decoded)
        print("road: contact sheet %s" % args.sheet)
    if args.wav:
        print("road: the sound has %.1f s that is not silent" % sounding_seconds(args.wav))
    counted = [r for r in results if r[0].later is None]
    print("road: %d of %d stages reached (%s)" % (reached, len(counted), "every run ended as planned" if not failed_runs
                                                   else "run %d did not end as planned, exit status %d" % failed_runs[0][:2]))
    for _, _, log in failed_runs:
        print(log[-4000:])
    return 0 if reached == len(counted) and not failed_runs else 1

if __name__ == "__main__":
    StopSignals.install()
    try:
        sys.exit(main(sys.argv[1:]))
    except (Stopped, KeyboardInterrupt) as e:
        # Ctrl-C or SIGTERM: the world it started is stopped by main's
        # finally; one line and the shell's status of the signal, no
        # traceback. (A Ctrl-C before the road took the signal is Python's
        # KeyboardInterrupt.)
        signum = e.signum if isinstance(e, Stopped) else signal.SIGINT
        print("road: interrupted" if signum == signal.SIGINT else "road: SIGTERM received; the road ends",
              file=sys.stderr)
        sys.exit(128 + signum)
