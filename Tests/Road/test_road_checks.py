#!/usr/bin/env python3
"""The road's own checks (Tools/Road/road.py). Its sound, on small WAV files
made here: music is heard in the second before a stage's frame and silence
is not, and a named clip is told from the kit's others by its notes; a tap's effect (the kit's click) is heard over the music, however loud,
by its note and a tap that makes no sound is not; a tap is heard at the frame the run took it, a wait before
it moving it, and one at or after its stage's frame is refused.
Its recorded input: a replay takes the code it typed and writes its
screenshots to its own folder; a recording without its quit line, or
without the code its road typed, is refused. Ctrl-C ends it with the
shell's interrupt status and one line, a SIGTERM during its own world's
start once the start has ended, the world stopped; its time limit kills a player that
runs on and reports, the player's log kept as it was printed. Its PNG reader undoes each of the
five row filters, and the contact sheet's cells are the averages of the
screenshots' blocks. The screen sheet's verdicts: a screen shown with
content, one black or of one colour, a bare frame, one the stack holds
hidden, one that left, one that failed to be placed (its shot dropped) and
one never come to are each told apart."""
import json
import math
import os
import random
import struct
import sys
import tempfile
import unittest
import wave
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Road"))
import contact_sheet  # noqa: E402
import road  # noqa: E402
import screen_sheet  # noqa: E402

RATE = 8000


def write_wav(path, seconds, level=0.0, clicks=(), click=0.4, limit=1.0):
    """A stereo 16-bit WAV: a 220 Hz tone of `level` (0: silence), and a
    burst of the kit's click note (of `click`) of a twentieth of a second
    from each frame in clicks, the mix turned down to stay under `limit`
    (as the output's limiter does)."""
    frames = int(seconds * RATE)
    starts = [round(f * RATE / road.SOUND_FRAME_RATE) for f in clicks]
    data = bytearray()
    for i in range(frames):
        v = level * math.sin(2 * math.pi * 220 * i / RATE)
        if any(0 <= i - s < RATE // 20 for s in starts):
            v = (v + click * math.sin(2 * math.pi * road.TAP_TONE * i / RATE)) * limit / (level + click)
        sample = int(max(-1.0, min(1.0, v)) * 32767)
        data += struct.pack("<hh", sample, sample)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


def write_notes(path, seconds, notes, level=0.3):
    """A stereo 16-bit WAV of the notes (Hz) in turn, a quarter second each,
    over and over."""
    data = bytearray()
    for i in range(int(seconds * RATE)):
        hz = notes[(i * 4 // RATE) % len(notes)]
        sample = int(level * math.sin(2 * math.pi * hz * i / RATE) * 32767)
        data += struct.pack("<hh", sample, sample)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


class RoadSound(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def sound(self, **wav):
        path = os.path.join(self.folder.name, "sound.wav")
        write_wav(path, 6, **wav)
        return road.Sound(path)

    def test_music_is_heard_and_silence_is_not(self):
        for level, heard in ((0.3, True), (0.0, False), (0.005, False)):
            with self.subTest(level=level):
                self.assertEqual(heard, self.sound(level=level).music(200)[0])
        # Music that stopped before the stage's second is silence there.
        path = os.path.join(self.folder.name, "short.wav")
        write_wav(path, 2, level=0.3)
        self.assertFalse(road.Sound(path).music(240)[0])

    def test_the_named_music_is_told_from_the_kits_other_clips_by_its_notes(self):
        # Each clip's melody as the kit plays it: its notes a quarter second
        # each, over the clip's four seconds before the stage's frame.
        for playing in road.MUSIC_TONES:
            path = os.path.join(self.folder.name, playing + ".wav")
            notes = list(road.MUSIC_TONES[playing]) + [262, 330, 392]
            write_notes(path, 6, notes)
            sound = road.Sound(path)
            for named in road.MUSIC_TONES:
                with self.subTest(playing=playing, named=named):
                    heard, what = sound.music_of(300, named)
                    self.assertEqual(playing == named, heard, what)
        # Silence is no clip at all.
        path = os.path.join(self.folder.name, "silent.wav")
        write_wav(path, 6)
        self.assertFalse(road.Sound(path).music_of(300, "home")[0])

    def test_a_taps_effect_is_heard_over_the_music_and_a_soundless_tap_is_not(self):
        with_click = self.sound(level=0.3, clicks=(180,))
        self.assertTrue(with_click.tap(180)[0])
        self.assertTrue(with_click.tap(178)[0], "the effect a frame or two late still counts")
        self.assertFalse(with_click.tap(260)[0], "no effect at this tap")
        self.assertFalse(self.sound(level=0.3).tap(180)[0])
        self.assertTrue(self.sound(clicks=(180,)).tap(180)[0], "an effect over silence")
        self.assertFalse(self.sound().tap(180)[0])
        # Over music at the output's ceiling the limiter turns the click
        # and the music down together: the mix grows no louder, and the
        # click is still heard by its note.
        loud = self.sound(level=0.9, clicks=(180,), click=0.2, limit=0.9)
        self.assertLess(loud.frame_rms(181), loud.frame_rms(170) * 1.05)
        self.assertTrue(loud.tap(180)[0], loud.tap(180)[1])
        self.assertFalse(loud.tap(260)[0])

    def test_a_stages_sound_is_checked_at_the_frames_the_run_took(self):
        # The run reached the stage 50 frames after the road's frame and
        # took its tap 50 frames late too: the tap is heard there, not at
        # its road frame; a tap the run never took is not heard.
        stage = road.Stage("main", 150, "home", [], [])
        stage.sounds = [("music", None), ("tap", 130)]
        found = road.check_sound(stage, self.sound(level=0.3, clicks=(180,)), 50, {130: 180})
        self.assertEqual([True, True], [ok for ok, _ in found], found)
        found = road.check_sound(stage, self.sound(level=0.3, clicks=(130,)), 50, {130: 180})
        self.assertEqual([True, False], [ok for ok, _ in found], found)
        found = road.check_sound(stage, self.sound(level=0.3, clicks=(180,)), 50, {130: None})
        self.assertEqual([True, False], [ok for ok, _ in found], found)

    def test_a_tap_across_a_wait_is_found_by_the_screenshot_taken_with_it(self):
        # A wait between the tap and the stage held the stage back 300
        # frames and the tap only 4: the tap's own screenshot tells its
        # frame.
        path = os.path.join(self.folder.name, "wait.road")
        with open(path, "w") as f:
            f.write("100 touch 1 began 1 1\n101 touch 1 ended 1 1\n120 wait Screen: up\n"
                    "#stage s 200 \"s\" sound tap 100\n")
        run = road.parse_road(path)[0]
        shot = road.tap_shot("/out", run.stages[0], 100)
        lines = road.resolve(run.lines, run.stages, "/out", {}).splitlines()
        self.assertEqual(lines.index("100 touch 1 began 1 1") + 1, lines.index("100 screenshot " + shot), lines)
        output = "-> wrote frame 103 to %s\n-> wrote frame 499 to /out/s.png\n" % shot
        stage = run.stages[0]
        self.assertEqual(104, road.shot_frame(output, shot))
        found = road.check_sound(stage, self.sound(level=0.3, clicks=(104,)), road.shot_frame(output, "/out/s.png") - 200,
                                 {100: road.shot_frame(output, shot)})
        self.assertEqual([True], [ok for ok, _ in found], found)

    def test_a_sound_tap_at_or_after_its_stage_is_refused(self):
        for lines in (["#stage s 200 \"s\" sound tap 250", "250 touch 1 began 1 1"],
                      ["#stage s 200 \"s\" sound tap 200", "200 touch 1 began 1 1"],
                      ["#stage s 200 \"s\" sound loud"]):
            with self.subTest(lines=lines):
                path = os.path.join(self.folder.name, "bad.road")
                with open(path, "w") as f:
                    f.write("\n".join(lines) + "\n")
                with self.assertRaises(road.RoadError):
                    road.parse_road(path)
        path = os.path.join(self.folder.name, "good.road")
        with open(path, "w") as f:
            f.write("120 wait Screen: up\n150 touch 1 began 1 1\n#stage s 200 \"s\" sound music sound tap 150\n")
        self.assertEqual([("music", None), ("tap", 150)], road.parse_road(path)[0].stages[0].sounds)


class RecordedInput(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.road = self.write("game.road", "100 keyboard text ${PICTURE_CODE}\n#stage s 200 \"s\"\n")

    def write(self, name, text):
        path = os.path.join(self.folder.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_a_replay_takes_the_recorded_code_and_writes_its_screenshots_to_its_own_folder(self):
        recorded = self.write("road.input", "#picture 0427\n100 keyboard text 0427\n"
                                            "200 screenshot /elsewhere/Shots/s.png\n210 quit\n")
        text, code = road.read_recorded(recorded, road.parse_road(self.road), "/replay/Shots")
        self.assertEqual("0427", code)
        self.assertIn("200 screenshot /replay/Shots/s.png\n", text)
        self.assertNotIn("/elsewhere/", text)
        self.assertIn("100 keyboard text 0427\n", text)

    def test_a_recording_without_its_quit_line_or_its_code_is_refused(self):
        for text in ("#picture 0427\n100 keyboard text 0427\n", "100 keyboard text 0427\n210 quit\n"):
            with self.subTest(text=text):
                with self.assertRaises(road.RoadError):
                    road.read_recorded(self.write("road.input", text), road.parse_road(self.road), "/replay")


class RoadSocketLines(unittest.TestCase):
    def test_a_stage_needs_its_text_in_a_line_the_world_sent_before_its_screenshot(self):
        import contact_sheet
        with tempfile.TemporaryDirectory() as out:
            road_file = os.path.join(out, "game.road")
            with open(road_file, "w") as f:
                f.write('#stage chat 200 "chat" sent "Hello from the road"\n')
            stage = road.parse_road(road_file)[0].stages[0]
            shot = os.path.join(out, "chat.png")
            contact_sheet.write_png(shot, 2, 2, bytes(16))
            output = "-> wrote frame 199 to %s\n" % shot
            records = [{"channel": "socket", "dir": "C", "id": 110, "text": "Hello from the road", "at": 5.0},
                       {"channel": "socket", "dir": "S", "id": 112, "line": "Hello from the road", "at": 9.0},
                       {"channel": "socket", "dir": "S", "id": 112, "line": "another line", "at": 4.0}]
            cases = (("sent before the screenshot", records, 10.0, True),
                     ("sent after it", records, 8.0, False),
                     ("only the player's own line", records[:1], 10.0, False),
                     ("another text", records[2:], 10.0, False))
            for name, kept, at, reached in cases:
                with self.subTest(name):
                    (_, ok, why), = road.check([stage], output, out, sent=road.socket_lines(kept), walls={shot: at})
                    self.assertEqual(reached, ok, why)


class RoadLocaleParts(unittest.TestCase):
    def test_a_log_text_takes_any_shown_caption_within_one_line(self):
        text = "Bar: shows [5][${ANY}][6]"
        cases = (("English caption", "x\nBar: shows [5][Lineup 1][6]\n", True),
                 ("shaped Hebrew caption", "Bar: shows [5][\u200f1 \u05d1\u05db\u05e8\u05d4\u200f][6]\n", True),
                 ("another figure", "Bar: shows [5][Lineup 1][11]\n", False),
                 ("the rest on the next line", "Bar: shows [5][Lineup 1]\n[6]\n", False),
                 ("a later line that matches", "Bar: shows [5][a][7]\nBar: shows [5][b][6]\n", True))
        for name, output, found in cases:
            with self.subTest(name):
                at, end = road.find_log(output, text, 0)
                self.assertEqual(found, at >= 0, output)
                if found:
                    self.assertTrue(output[at:end].startswith("Bar: shows [5]") and output[at:end].endswith("[6]"))

    def test_a_road_played_through_a_stage_leaves_out_what_comes_after_it(self):
        with tempfile.TemporaryDirectory() as out:
            road_file = os.path.join(out, "game.road")
            with open(road_file, "w") as f:
                f.write('10 touch 1 began 1 1\n#stage one 50 "one" log "a"\n60 wait A line\n#time t 70 80\n'
                        '90 touch 2 began 1 1\n#stage two 100 "two" log "b"\n')
            run, = road.through(road.parse_road(road_file), "one")
            self.assertEqual(["one"], [stage.name for stage in run.stages])
            self.assertEqual(["10 touch 1 began 1 1"], run.lines)
            self.assertEqual(([], 50), (run.times, run.last))
            with self.assertRaises(road.RoadError):
                road.through(road.parse_road(road_file), "three")


class RoadKeptGuides(unittest.TestCase):
    def test_a_stage_needs_the_guide_progress_the_world_keeps_for_the_roads_player(self):
        import contact_sheet
        with tempfile.TemporaryDirectory() as out:
            road_file = os.path.join(out, "guide.road")
            with open(road_file, "w") as f:
                f.write('#world guided\n#stage done 200 "done" guide guide_first 21\n')
            run = road.parse_road(road_file)[0]
            self.assertTrue(run.guided)
            shot = os.path.join(out, "done.png")
            contact_sheet.write_png(shot, 2, 2, bytes(16))
            output = "-> wrote frame 199 to %s\n" % shot
            world = os.path.join(out, "World")
            os.makedirs(os.path.join(world, "game_server"))
            cases = (("finished", {"walker1": {"record": {"map": {"guide_first": "21"}}}}, True),
                     ("stopped in the middle", {"walker1": {"record": {"map": {"guide_first": "3"}}}}, False),
                     ("no progress kept", {"walker1": {"record": {}}}, False),
                     ("another player's", {"walker2": {"record": {"map": {"guide_first": "21"}}}}, False))
            for name, players, reached in cases:
                with self.subTest(name):
                    with open(os.path.join(world, "game_server", "players.json"), "w") as f:
                        json.dump(players, f)
                    kept = road.kept_guides(world, "walker1", "map")
                    (_, ok, why), = road.check(run.stages, output, out, guides=kept)
                    self.assertEqual(reached, ok, why)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered_png(path, width, height, channels, pixels, kinds):
    """A PNG of the pixels (rows of bytes, top first) whose row y is stored
    with the filter kinds[y % len(kinds)], filtered as the PNG format
    defines each of them."""
    stride = width * channels
    raw = bytearray()
    above = bytes(stride)
    for y, row in enumerate(pixels):
        kind = kinds[y % len(kinds)]
        raw.append(kind)
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = above[i]
            c = above[i - channels] if i >= channels else 0
            predictor = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
            raw.append((row[i] - predictor) & 255)
        above = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if channels == 4 else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


class ContactSheetPng(unittest.TestCase):
    def test_each_row_filter_is_undone_in_rgb_and_rgba(self):
        rnd = random.Random(7)
        with tempfile.TemporaryDirectory() as folder:
            # Bytes near 0 and 255 make the sums wrap; a one-pixel row has no
            # left neighbour at all.
            for width, height, channels in ((9, 10, 4), (7, 10, 3), (1, 5, 4)):
                with self.subTest(width=width, channels=channels):
                    pixels = [bytes(rnd.choice((0, 1, 127, 128, 254, 255, rnd.randrange(256)))
                                    for _ in range(width * channels)) for _ in range(height)]
                    path = os.path.join(folder, "f.png")
                    filtered_png(path, width, height, channels, pixels, [0, 1, 2, 3, 4, 4, 2, 3, 1, 2])
                    expected = b"".join(row if channels == 4 else
                                        b"".join(row[x * 3:x * 3 + 3] + b"\xff" for x in range(width))
                                        for row in pixels)
                    self.assertEqual((width, height, expected), contact_sheet.read_png(path))

    def test_a_cell_is_the_average_of_each_block_and_a_missing_shot_is_grey(self):
        with tempfile.TemporaryDirectory() as folder:
            # 8 x 4 pixels: the left 4 x 4 block holds 0..15 in red, the
            # right one a constant; scale 4 makes a cell of 2 x 1 pixels.
            rows = [bytes(v for x in range(8) for v in ((y * 4 + x, 10, 200, 255) if x < 4 else (250, 251, 3, 255)))
                    for y in range(4)]
            shot = os.path.join(folder, "shot.png")
            filtered_png(shot, 8, 4, 4, rows, [4, 2, 1, 3])
            sheet = os.path.join(folder, "sheet.png")
            contact_sheet.contact_sheet(sheet, [(shot, ["a"]), (None, ["b"])], columns=2, scale=4, caption_lines=0)
            width, _, rgba = contact_sheet.read_png(sheet)

            def at(x, y):
                i = (y * width + x) * 4
                return tuple(rgba[i:i + 4])
            # The cells start at the pad (8); the second one a cell and a pad on.
            self.assertEqual((sum(range(16)) // 16, 10, 200, 255), at(8, 8))
            self.assertEqual((250, 251, 3, 255), at(9, 8))
            self.assertEqual((90, 90, 90, 255), at(8 + 2 + 8, 8))
            self.assertEqual((0x20, 0x20, 0x28, 255), at(0, 0))


    def test_each_cell_pixel_is_its_blocks_average_at_every_scale(self):
        # Random bytes and the extremes, reduced by each scale (powers of two
        # and not) into a sheet with a margin, against the plain average.
        rnd = random.Random(7)
        for scale in (1, 2, 3, 4, 8, 16):
            with self.subTest(scale=scale):
                cell_w, cell_h = 5, 3
                iw, ih = cell_w * scale + 3, cell_h * scale + 2
                rgba = bytes(rnd.choice((0, 255, rnd.randrange(256))) for _ in range(iw * ih * 4))
                width = cell_w + 4
                sheet = bytearray(b"\x01\x02\x03\x04" * (width * (cell_h + 4)))
                contact_sheet.reduce_into(sheet, width, 2, 1, (iw, ih, rgba), cell_w, cell_h, scale)
                expected = bytearray(b"\x01\x02\x03\x04" * (width * (cell_h + 4)))
                for y in range(cell_h):
                    for x in range(cell_w):
                        for c in range(3):
                            total = sum(rgba[((y * scale + dy) * iw + x * scale + dx) * 4 + c]
                                        for dy in range(scale) for dx in range(scale))
                            expected[((1 + y) * width + 2 + x) * 4 + c] = total // (scale * scale)
                self.assertEqual(bytes(expected), bytes(sheet))

    def test_a_shot_is_decoded_once_until_it_is_written_again(self):
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "shot.png")
            contact_sheet.write_png(shot, 2, 1, b"\x10\x20\x30\xff" * 2)
            decoded = {}
            first = contact_sheet.read_png_once(shot, decoded)
            self.assertIs(first, contact_sheet.read_png_once(shot, decoded))
            contact_sheet.write_png(shot, 3, 1, b"\x40\x50\x60\xff" * 3)
            os.utime(shot, ns=(1, 1))
            self.assertEqual((3, 1, b"\x40\x50\x60\xff" * 3), contact_sheet.read_png_once(shot, decoded))


class RoadInterrupt(unittest.TestCase):
    def test_ctrl_c_or_sigterm_ends_the_road_and_its_player_with_the_signals_status_and_one_line(self):
        # A "player" that only waits: road.py is signalled while it runs.
        # Ctrl-C reaches the whole foreground group, road.py and its player;
        # a SIGTERM sent to road.py alone (as scripts/run passes one on) is
        # handed on to the player, which ends, and the road after it.
        import signal
        import subprocess
        import time
        cases = [("Ctrl-C", signal.SIGINT, True, 130, b"road: interrupted"),
                 ("SIGTERM to road.py alone", signal.SIGTERM, False, 143, b"road: SIGTERM received; the road ends")]
        for name, signum, group, status, line in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                player = os.path.join(folder, "player")
                with open(player, "w") as f:
                    f.write("#!/bin/sh\necho $$ > %s/player.pid\nexec sleep 30\n" % folder)
                os.chmod(player, 0o755)
                road_file = os.path.join(folder, "game.road")
                with open(road_file, "w") as f:
                    f.write("100 touch 1 began 1 1\n#stage s 200 \"s\"\n")
                script = os.path.join(os.path.dirname(road.__file__), "road.py")
                process = subprocess.Popen([sys.executable, script, "--road", road_file, "--world",
                                            os.path.join(folder, "w"), "--player", player, "--bundle", folder,
                                            "--out", os.path.join(folder, "out"),
                                            "--protocol", os.path.join(folder, "none.json")],
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
                self.addCleanup(lambda p=process: p.poll() is None and os.killpg(p.pid, signal.SIGKILL))
                pid_file = os.path.join(folder, "player.pid")
                deadline = time.monotonic() + 20
                while not os.path.exists(pid_file) and time.monotonic() < deadline:
                    time.sleep(0.05)
                time.sleep(0.3)
                with open(pid_file) as f:
                    player_pid = int(f.read())
                if group:
                    os.killpg(process.pid, signum)
                else:
                    process.send_signal(signum)
                out, err = process.communicate(timeout=20)
                self.assertEqual(status, process.returncode, err)
                self.assertNotIn(b"Traceback", err)
                self.assertEqual([line], err.strip().splitlines())
                # The player ended with the road (road.py reaped it: no such
                # process is left, not even a zombie).
                with self.assertRaises(ProcessLookupError):
                    os.kill(player_pid, 0)


    def test_a_sigterm_during_the_roads_own_world_start_waits_for_the_start_and_stops_the_world(self):
        # The world's start is not cut short (it could leave a peer it had
        # not recorded yet): the signal is held until the start has ended,
        # then the road ends with it, the world it started stopped.
        import signal
        sys.path.insert(0, os.path.join(os.path.dirname(road.__file__), "..", "Peers"))
        import world as world_peers
        calls = []

        def start_world(args):
            calls.append("start")
            os.kill(os.getpid(), signal.SIGTERM)
            calls.append("started")

        for name, value in (("start_world", start_world), ("stop_world", lambda w: calls.append("stop"))):
            self.addCleanup(setattr, world_peers, name, getattr(world_peers, name))
            setattr(world_peers, name, value)
        for signum in (signal.SIGTERM, signal.SIGINT):
            self.addCleanup(signal.signal, signum, signal.getsignal(signum))
        self.addCleanup(setattr, road.StopSignals, "signum", None)
        road.StopSignals.install()
        with tempfile.TemporaryDirectory() as folder:
            road_file = os.path.join(folder, "game.road")
            with open(road_file, "w") as f:
                f.write("100 touch 1 began 1 1\n#stage s 200 \"s\"\n")
            with self.assertRaises(road.Stopped) as stopped:
                road.main(["--road", road_file, "--world", os.path.join(folder, "w"), "--player", "/bin/false",
                           "--bundle", folder, "--out", os.path.join(folder, "out"), "--start-world",
                           "--protocol", os.path.join(folder, "none.json")])
        self.assertEqual(signal.SIGTERM, stopped.exception.signum)
        self.assertEqual(["start", "started", "stop"], calls)

class RoadTimeLimit(unittest.TestCase):
    def test_a_player_past_the_time_limit_is_killed_and_the_road_reports_with_its_log(self):
        # A "player" that prints a line and then hangs: the road's time limit
        # ends it well before the sleep would, and the road says what it
        # reached; the line is in the player's log as it was printed.
        import subprocess
        import time
        with tempfile.TemporaryDirectory() as folder:
            player = os.path.join(folder, "player")
            with open(player, "w") as f:
                f.write("#!/bin/sh\necho 'Hanging: the first frame'\nexec sleep 60\n")
            os.chmod(player, 0o755)
            road_file = os.path.join(folder, "game.road")
            with open(road_file, "w") as f:
                f.write("100 touch 1 began 1 1\n#stage s 200 \"s\"\n")
            script = os.path.join(os.path.dirname(road.__file__), "road.py")
            out = os.path.join(folder, "out")
            started = time.monotonic()
            done = subprocess.run([sys.executable, script, "--road", road_file, "--world", os.path.join(folder, "w"),
                                   "--player", player, "--bundle", folder, "--out", out,
                                   "--protocol", os.path.join(folder, "none.json"), "--time-limit", "2"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=50)
            self.assertLess(time.monotonic() - started, 40)
            self.assertEqual(1, done.returncode, done.stderr)
            report = done.stdout.decode()
            self.assertIn("road: the road's time limit of 2 s was reached: run 1's player was killed (SIGKILL)", report)
            self.assertIn("road: s: NOT reached", report)
            self.assertIn("Hanging: the first frame", report)
            with open(os.path.join(out, "player.log"), encoding="utf-8") as f:
                self.assertEqual("Hanging: the first frame\n", f.read())


class ThePlayerTheRunPlays(unittest.TestCase):
    def test_the_full_aot_player_only_where_the_build_folder_is_configured_with_it(self):
        import subprocess
        run = os.path.join(os.path.dirname(road.__file__), "..", "..", "scripts", "run")
        for option, aot_there, played in (("ON", True, "aot"), ("OFF", True, "jit"), ("ON", False, "jit")):
            with tempfile.TemporaryDirectory() as build:
                os.makedirs(os.path.join(build, "Classes"))
                # Stand-in players that say which one ran (-sample runs the
                # player itself, with no world).
                names = [("KorvaPlayer", "jit")] + ([("KorvaPlayerAot", "aot")] if aot_there else [])
                for name, says in names:
                    path = os.path.join(build, "Classes", name)
                    with open(path, "w") as f:
                        f.write("#!/bin/sh\necho %s\n" % says)
                    os.chmod(path, 0o755)
                with open(os.path.join(build, "CMakeCache.txt"), "w") as f:
                    f.write("KORVA_FULL_AOT:BOOL=%s\n" % option)
                env = dict(os.environ, KORVA_BUILD_DIR=build, KORVA_RUN_BUILT="1")
                done = subprocess.run([run, "-sample"], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                case = "option %s, full-AOT player %s" % (option, "built" if aot_there else "absent")
                self.assertEqual(0, done.returncode, case + ": " + done.stderr.decode())
                self.assertEqual(played, done.stdout.decode().strip(), case)


class OneRunAtATime(unittest.TestCase):
    def test_a_second_headless_run_in_one_build_folder_is_refused_at_once_with_one_line(self):
        import fcntl
        import subprocess
        run = os.path.join(os.path.dirname(road.__file__), "..", "..", "scripts", "run")
        with tempfile.TemporaryDirectory() as build:
            env = dict(os.environ, KORVA_BUILD_DIR=build, KORVA_RUN_BUILT="1")
            # The first run holds the build folder's road lock.
            with open(os.path.join(build, "Road.lock"), "w") as held:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                second = subprocess.run([run], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(75, second.returncode, second.stderr)
            lines = second.stderr.decode().strip().splitlines()
            self.assertEqual(1, len(lines), lines)
            self.assertIn("another headless run is playing the road in " + build, lines[0])
            # It started no peer and touched neither the world nor the road output.
            self.assertEqual(["Road.lock"], sorted(os.listdir(build)))
            # Once the lock is free the run goes on (here to its world's start,
            # which fails without a protocol table), past the lock.
            free = subprocess.run([run], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertNotEqual(75, free.returncode)
            self.assertNotIn(b"another headless run", free.stderr)


class ContactSheet(unittest.TestCase):
    def test_a_missing_or_cut_short_shot_is_a_grey_cell_named_in_one_line(self):
        import contact_sheet
        import subprocess
        with tempfile.TemporaryDirectory() as folder:
            whole = os.path.join(folder, "whole.png")
            contact_sheet.write_png(whole, 8, 12, b"\x10\x80\xf0\xff" * 96)
            with open(whole, "rb") as f:
                data = f.read()
            cut = os.path.join(folder, "cut.png")
            with open(cut, "wb") as f:
                f.write(data[:len(data) // 2])
            empty = os.path.join(folder, "empty.png")
            open(empty, "wb").close()
            sheet = os.path.join(folder, "sheet.png")
            code = ("import sys; sys.path.insert(0, %r); import contact_sheet; contact_sheet.contact_sheet(%r, "
                    "[(%r, ['whole']), (%r, ['cut']), (%r, ['empty']), (%r, ['missing'])], scale=1)" %
                    (os.path.dirname(contact_sheet.__file__), sheet, whole, cut, empty, os.path.join(folder, "gone.png")))
            done = subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(0, done.returncode, done.stderr)
            lines = done.stderr.strip().splitlines()
            self.assertEqual(3, len(lines), lines)
            for line, name in zip(lines, ("cut.png", "empty.png", "gone.png")):
                self.assertTrue(line.startswith("road: the contact sheet leaves ") and name in line, line)
            width, height, rgba = contact_sheet.read_png(sheet)
            # The whole shot is in its cell (its blue at the cell's corner).
            self.assertEqual((0x10, 0x80, 0xf0), contact_sheet.pixel((width, height, rgba), 8, height - 1 - 8))


class ScreenSheetVerdicts(unittest.TestCase):
    def test_each_screen_is_told_by_the_probes_line_and_its_shot(self):
        def line(n, name, placed="placed", texts=3, widgets=9, it="shown", unsettled="no"):
            return ("ScreenSheet screen %d %s %s top %s popups 0 texts %d widgets %d exceptions 0 it %s unsettled %s [a]\n"
                    % (n, name, placed, name, texts, widgets, it, unsettled))
        # (name, its probe line, its shot's rows, the verdict)
        striped = [bytes(v for x in range(8) for v in ((255, 255, 255, 255) if (x + y) % 2 else (40, 0, 90, 255))) for y in range(8)]
        cases = [("shows", line(0, "shows"), striped, "content"),
                 ("dark", line(1, "dark"), [bytes(8 * 4)] * 8, "black"),
                 ("plain", line(2, "plain"), [b"\x40\x00\x5a\xff" * 8] * 8, "empty"),
                 ("blank", line(3, "blank", texts=0, widgets=1), striped, "empty"),
                 ("frame", line(4, "frame", texts=1, widgets=5), striped, "bare"),
                 ("held", line(5, "held", it="hidden", unsettled="transition"), striped, "hidden"),
                 ("gone", line(6, "gone", it="gone"), striped, "leaves"),
                 ("lost", line(7, "lost", placed="failed no prefab at x/lost", it="-"), striped, "fails to place"),
                 ("never", "", None, "not shown")]
        with tempfile.TemporaryDirectory() as folder:
            for name, _, rows, _ in cases:
                if rows is not None:
                    filtered_png(os.path.join(folder, name + ".png"), 8, 8, 4, rows, [0] * 8)
            output = "KorvaPlayer[1] " + cases[0][1] + "".join(c[1] for c in cases)
            rows = screen_sheet.verdicts([(c[0], "x/" + c[0], "P") for c in cases], output, folder)
            self.assertEqual([(c[0], c[3]) for c in cases], [(r[0], r[1]) for r in rows])
            self.assertIn("still unsettled (transition)", rows[5][2])
            # A screen that failed keeps no shot of what lay under it.
            self.assertFalse(os.path.exists(os.path.join(folder, "lost.png")))


if __name__ == "__main__":
    unittest.main()
