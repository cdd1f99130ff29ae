"""The program run from the command line: an unattended render with no display (exit
status, pictures against `zvtool replay` with ImageMagick, the statistics text, status
files, the locked rewrite never over its input), the GIF and PNG-series export of the
playback read back by PIL, and a second start handing its file to the first."""
import errno
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import SANITIZED, zvtool  # noqa: E402

ZELVANE = os.environ.get("ZELVANE", "")
BRUSH = "brush mode=1 diameter=11 opacity=100 hardness=1 color=0xFF2040C0"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def headless_env(tmp):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_CONFIG_HOME"] = os.path.join(tmp, "config")
    return env


@unittest.skipUnless(ZELVANE, "ZELVANE is not set (engine-only build)")
class RenderTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def p(self, *names):
        return os.path.join(self.dir, *names)

    def record(self, name, strokes=2, size=(128, 96)):
        lines = ["paper %d %d" % size, BRUSH]
        for i in range(strokes):
            y = 5 + (i * 7) % (size[1] - 10)
            lines.append("stroke 5 %d 1 60 %d 0.8 %d %d 0" % (y, y + 3, size[0] - 5, y + 1))
        script = self.p(name + ".script")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        zvtool("doc", script, self.p(name + ".doc.bmp"), "--record", self.p(name + ".ze6"))
        return self.p(name + ".ze6")

    def write_profile(self, values):
        """The profile the program reads at start: (name, 32-bit value) pairs."""
        cfg = self.p("config", "Zelvane")
        os.makedirs(cfg)
        key = "drenlowmedia\\Zelvane6\\config\\"
        with open(os.path.join(cfg, "Zelvane.ini"), "w") as f:
            f.write("[Software]\n")
            for name, v in values:
                f.write("%s%s=dword:%08x\n" % (key, name, v))

    def render(self, *args, cwd=None):
        r = subprocess.run([ZELVANE, *args], env=headless_env(self.dir), cwd=cwd or self.dir,
                           capture_output=True, timeout=120)
        return r.returncode, r.stderr.decode(errors="replace")

    def test_render_writes_the_live_picture_statistics_and_a_locked_copy(self):
        rec = self.record("rec")
        before = read(rec)
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-bmp", "-jpg90", "-txt", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        zvtool("replay", rec, self.p("live.bmp"))
        for ext in ("png", "bmp"):
            with self.subTest(ext=ext):
                out = self.p("out", "rec." + ext)
                self.assertEqual(Image.open(out).size, (128, 96))
                ae = subprocess.run(["compare", "-metric", "AE", out, self.p("live.bmp"), "null:"],
                                    capture_output=True)
                self.assertEqual(ae.stderr.decode().split()[0], "0")
        self.assertEqual(Image.open(self.p("out", "rec.jpg")).size, (128, 96))
        text = read(self.p("out", "rec.txt"))
        self.assertFalse(text.startswith(b"\xff\xfe"))
        self.assertEqual(text.decode("utf-16-le"),
                         "event.begin\t1\r\nevent.end\t1\r\nlayer.draw.stroke\t2\r\n")
        self.assertEqual(read(rec), before)
        # The copy is locked: a render of it is refused with 11 and a .prt beside its outputs.
        os.mkdir(self.p("again"))
        code, _ = self.render("-render", "-png", "-o:" + self.p("again"), self.p("out", "rec.ze6"))
        self.assertEqual(code, 11)
        self.assertEqual(os.listdir(self.p("again")), ["rec.prt"])

    def test_png_rows_are_the_merged_picture_at_odd_widths(self):
        # The PNG is written straight from the merged picture's rows: PIL's reading of it
        # equals the replayed picture pixel for pixel, for widths whose rows are not a
        # multiple of four bytes in three-byte pixels, and for a paper left blank below its
        # strokes (the stretch of repeated rows the encoder writes as a block of its own).
        for size in ((1, 1), (13, 7), (101, 33), (257, 64), (400, 300)):
            with self.subTest(size=size):
                name = "r%dx%d" % size
                # A paper narrower than the usual strokes takes one line corner to corner.
                rec = self.record_small(name, size) if size[0] < 20 else self.record(name, 3, size)
                out = self.p(name + "_out")
                os.mkdir(out)
                code, err = self.render("-render", "-png", "-bmp", "-jpg95", "-o:" + out, rec)
                self.assertEqual(code, 8, err)
                zvtool("replay", rec, self.p(name + ".bmp"))
                live = Image.open(self.p(name + ".bmp")).convert("RGB")
                png = Image.open(os.path.join(out, name + ".png"))
                self.assertEqual(png.mode, "RGB")
                self.assertEqual(png.tobytes(), live.tobytes())
                # The BMP and JPEG take the same rows (the JPEG within its loss).
                bmp = Image.open(os.path.join(out, name + ".bmp"))
                self.assertEqual(bmp.convert("RGB").tobytes(), live.tobytes())
                jpg = Image.open(os.path.join(out, name + ".jpg"))
                self.assertEqual(jpg.size, size)
                diffs = [abs(a - b) for a, b in zip(jpg.convert("RGB").tobytes(), live.tobytes())]
                self.assertLess(sum(diffs) / len(diffs), 6)

    def record_small(self, name, size):
        script = self.p(name + ".script")
        with open(script, "w") as f:
            f.write("paper %d %d\n%s\nstroke 0 0 1 %d %d 1\n" % (size[0], size[1], BRUSH, size[0] - 1, size[1] - 1))
        zvtool("doc", script, self.p(name + ".doc.bmp"), "--record", self.p(name + ".ze6"))
        return self.p(name + ".ze6")

    def test_failures_give_their_code_and_one_status_file(self):
        rec = self.record("rec")
        cases = [  # (arguments, exit status, status file left beside the recording)
            (["-render", "-png", "nothere.ze6"], 10, "nothere.bad"),
            (["-render", "-jpgx", rec], 10, "rec.bad"),
            (["-render", "-t:soon", "nothere.ze6"], 10, "nothere.bad"),
            # Without -render the bad number still stops the program before any
            # window, and still leaves its status: beside the file, or in -o's folder.
            (["-jpgx", rec], 10, "rec.bad"),
            (["-w:later", "-o:" + self.dir, os.path.join("sub", "x.ze6")], 10, "x.bad"),
        ]
        for args, want, status in cases:
            with self.subTest(args=args):
                code, _ = self.render(*args)
                self.assertEqual(code, want)
                self.assertEqual(os.path.getsize(self.p(status)), 0)
                os.remove(self.p(status))
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if f.endswith((".bad", ".prt"))), [])

    def test_output_that_cannot_be_written_is_never_success(self):
        rec = self.record("rec")
        before = read(rec)
        # Without an output folder the locked copy would replace the input: it is left
        # out and the input stays as it was; the picture is written, and the code says the
        # copy is not (9), as for a .wpe recording.
        code, err = self.render("-render", "-png", rec)
        self.assertEqual(code, 9, err)
        self.assertIn("is left as it was: its locked copy is not written", err)
        self.assertEqual(read(rec), before)
        self.assertEqual(Image.open(self.p("rec.png")).size, (128, 96))
        # The outputs' folder is a plain file: nothing can be written.
        open(self.p("blocked"), "w").close()
        code, _ = self.render("-render", "-png", "-txt", "-o:" + self.p("blocked"), rec)
        self.assertIn(code, (9, 10))
        code, _ = self.render("-render", "-png", "-o:" + self.p("blocked", "below"), rec)
        self.assertIn(code, (9, 10))

    def test_missing_output_folder_is_made_with_its_parents(self):
        rec = self.record("rec")
        out = self.p("new", "deeper", "out")
        code, err = self.render("-render", "-png", "-o:" + out, rec)
        self.assertEqual(code, 8, err)
        self.assertEqual(sorted(os.listdir(out)), ["rec", "rec.gif", "rec.png", "rec.ze6"])
        # A failed start leaves its status file in a folder it had to make, too.
        code, _ = self.render("-render", "-o:" + self.p("fresh"), self.p("nothere.ze6"))
        self.assertEqual(code, 10)
        self.assertEqual(os.listdir(self.p("fresh")), ["nothere.bad"])

    def test_unknown_switch_is_warned_about_in_a_batch_run(self):
        rec = self.record("rec")
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-bogus", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        self.assertIn("unknown command line switch!", err)
        self.assertIn("arg = -bogus", err)
        # The bad-number stop before any window names the unknown switch as well.
        code, err = self.render("-bogus2", "-jpgx", rec)
        self.assertEqual(code, 10)
        self.assertIn("arg = -bogus2", err)
        os.remove(self.p("rec.bad"))

    def test_a_stale_status_file_is_replaced_by_a_success(self):
        rec = self.record("rec")
        os.mkdir(self.p("out"))
        open(self.p("out", "rec.bad"), "w").close()
        open(self.p("out", "rec.prt"), "w").close()
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        # The profile's default exports (animation and series) go with the outputs.
        self.assertEqual(sorted(os.listdir(self.p("out"))), ["rec", "rec.gif", "rec.png", "rec.ze6"])

    def test_viewer_waits_writes_its_outputs_and_never_rewrites(self):
        rec = self.record("rec")
        os.mkdir(self.p("out"))
        code, err = self.render("-viewer", "-t:1", "-w:1234", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        self.assertEqual(sorted(os.listdir(self.p("out"))), ["rec", "rec.gif", "rec.png"])

    def test_gif_and_series_of_a_long_playback(self):
        rec = self.record("long", strokes=398, size=(96, 64))
        self.write_profile((("AnimationLength", 10), ("AnimationFPS", 8), ("AnimationLoop", 1),
                           ("ExportGIFAnimation", 1), ("ExportSerialImages", 1),
                           ("ExportGIFWidth", 64), ("ExportGIFHeight", 48)))
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        # No export folder in the profile: the animation and the series go with the
        # run's other outputs, never beside the recording.
        self.assertFalse(os.path.exists(self.p("long.gif")))
        self.assertFalse(os.path.exists(self.p("long")))
        gif = Image.open(self.p("out", "long.gif"))
        self.assertEqual(gif.n_frames, 80)
        self.assertEqual(gif.info.get("loop"), 0)
        self.assertEqual(gif.size, (64, 48))
        durations = []
        for i in range(gif.n_frames):
            gif.seek(i)
            durations.append(gif.info["duration"])
        self.assertEqual(durations, [120] * 79 + [2000])
        series = sorted(os.listdir(self.p("out", "long")))
        self.assertEqual(series, ["%03d.png" % i for i in range(1, 81)])
        self.assertEqual(Image.open(self.p("out", "long", "080.png")).size, (96, 64))

    def test_a_frames_folder_name_that_is_taken_fails_the_run_before_it_plays(self):
        rec = self.record("rec", strokes=4)
        self.write_profile((("AnimationLength", 1), ("AnimationFPS", 4), ("ExportGIFAnimation", 0),
                           ("ExportSerialImages", 1)))
        os.mkdir(self.p("out"))
        # A plain file where the series' folder goes: the run fails as for a picture it
        # could not write, before it plays, and the file stays. (A frame that fails while
        # the run plays is the exporter's own test.)
        with open(self.p("out", "rec"), "w") as f:
            f.write("mine")
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 10, err)
        self.assertIn("%s already exists" % self.p("out", "rec"), err)
        self.assertEqual(os.path.getsize(self.p("out", "rec.bad")), 0)
        self.assertEqual(read(self.p("out", "rec")), b"mine")
        self.assertFalse(os.path.exists(self.p("out", "rec.png")))

    def test_gif_size_from_the_profile_is_held_to_the_dialogs_range(self):
        # -1 and 0 are not GIF sizes: they become the smallest the dialog offers (8), so
        # a run that ends as done has its GIF.
        rec = self.record("rec", strokes=4)
        self.write_profile((("AnimationLength", 1), ("AnimationFPS", 4), ("ExportGIFAnimation", 1),
                           ("ExportSerialImages", 0), ("ExportGIFWidth", 0xFFFFFFFF),
                           ("ExportGIFHeight", 0)))
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        self.assertEqual(Image.open(self.p("out", "rec.gif")).size, (8, 8))

    def test_the_locked_copy_never_replaces_a_file_the_run_did_not_make(self):
        rec = self.record("rec")
        # The user's own recording of the kind the copy would take, where the copy would
        # go: beside the input under another name, and in the output folder.
        shutil.copy(rec, self.p("painting.zes"))
        mine = b"the user's own recording"
        with open(self.p("painting.ze6"), "wb") as f:
            f.write(mine)
        # Its name is taken: the run is refused before it plays, as for any output.
        code, err = self.render("-render", "-png", self.p("painting.zes"))
        self.assertEqual(code, 10, err)
        self.assertIn("painting.ze6 already exists", err)
        self.assertEqual(read(self.p("painting.ze6")), mine)
        self.assertFalse(os.path.exists(self.p("painting.png")))
        os.mkdir(self.p("out"))
        with open(self.p("out", "rec.ze6"), "wb") as f:
            f.write(mine)
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 10, err)
        self.assertEqual(read(self.p("out", "rec.ze6")), mine)
        self.assertFalse(os.path.exists(self.p("out", "rec.png")))

    def test_every_output_takes_the_recordings_whole_name(self):
        # Only the recording's own extension goes: x.png.ze6 and x.jpg.ze6 never share an
        # animation or a frame folder.
        rec = self.record("x.png")
        os.mkdir(self.p("out"))
        code, err = self.render("-render", "-png", "-o:" + self.p("out"), rec)
        self.assertEqual(code, 8, err)
        self.assertEqual(sorted(os.listdir(self.p("out"))), ["x.png", "x.png.gif", "x.png.png", "x.png.ze6"])

    def test_a_render_never_replaces_the_users_own_files(self):
        # A folder of the painter's: the recording beside their own picture, animation,
        # frame folder, statistics and a note named like a status file. Each output name
        # a render is asked for must be free; a taken one refuses the run before it plays
        # (10, its status file), and every file of the user's keeps its bytes.
        rec = self.record("painting")
        mine = {"painting.png": b"my own png", "painting.gif": b"my own gif",
                "painting.txt": b"my notes", "painting.bmp": b"my bmp",
                "painting.bad": b"not a status file", os.path.join("painting", "001.png"): b"my frame"}
        os.mkdir(self.p("painting"))
        for name, data in mine.items():
            with open(self.p(name), "wb") as f:
                f.write(data)
        os.symlink(self.p("elsewhere.jpg"), self.p("painting.jpg"))  # dangling: a name still taken

        def untouched():
            for name, data in mine.items():
                self.assertEqual(read(self.p(name)), data, name)
            self.assertEqual(os.readlink(self.p("painting.jpg")), self.p("elsewhere.jpg"))
            self.assertFalse(os.path.exists(self.p("elsewhere.jpg")))

        before = sorted(os.listdir(self.dir))
        cases = [  # (switches, names said taken); painting.bmp, not asked for, is no matter
            (["-png"], ["painting.png", "painting.gif", "painting"]),
            (["-txt"], ["painting.txt", "painting.gif", "painting"]),
            (["-jpg:80"], ["painting.jpg", "painting.gif", "painting"]),
        ]
        for switches, said in cases:
            with self.subTest(switches=switches):
                code, err = self.render("-render", *switches, rec)
                self.assertEqual(code, 10, err)
                for name in said:
                    self.assertIn(self.p(name) + " already exists", err)
                self.assertNotIn("painting.bmp", err)
                untouched()
                # Nothing was written: not a file more, and the frame folder as it was.
                self.assertEqual(sorted(os.listdir(self.dir)), before)
                self.assertEqual(os.listdir(self.p("painting")), ["001.png"])

        # With the animation and the series off in the profile, and the picture's name
        # free, the run writes just what was asked, beside the recording.
        cfg = self.p("config", "Zelvane")
        os.makedirs(cfg)
        key = "drenlowmedia\\Zelvane6\\config\\"
        with open(os.path.join(cfg, "Zelvane.ini"), "w") as f:
            f.write("[Software]\n%sExportGIFAnimation=dword:00000000\n%sExportSerialImages=dword:00000000\n"
                    % (key, key))
        os.rename(self.p("painting.bmp"), self.p("kept.bmp"))
        mine["kept.bmp"] = mine.pop("painting.bmp")
        code, err = self.render("-render", "-bmp", rec)
        self.assertEqual(code, 9, err)  # the locked copy would replace the recording
        untouched()
        self.assertEqual(Image.open(self.p("painting.bmp")).size, (128, 96))
        # An empty frame folder is free: the frames go into it.
        shutil.rmtree(self.p("painting"))
        del mine[os.path.join("painting", "001.png")]
        os.mkdir(self.p("painting"))
        os.remove(self.p("config", "Zelvane", "Zelvane.ini"))
        os.remove(self.p("painting.gif"))
        del mine["painting.gif"]
        code, err = self.render("-render", "-viewer", rec)
        self.assertEqual(code, 8, err)
        untouched()
        self.assertTrue(os.listdir(self.p("painting")))
        Image.open(self.p("painting.gif")).verify()

    def test_bad_switch_values_and_unreadable_recordings_say_what_is_wrong(self):
        rec = self.record("rec")
        for args, text in ((["-jpg:0"], "JPEG quality"), (["-jpg:500"], "JPEG quality"),
                           (["-jpg:-7"], "JPEG quality"), (["-viewer", "-t:-5"], "cannot be negative")):
            with self.subTest(args=args):
                code, err = self.render("-render", *args, rec)
                self.assertEqual(code, 10)
                self.assertIn(text, err)
                self.assertEqual(os.path.getsize(self.p("rec.bad")), 0)
                os.remove(self.p("rec.bad"))
        os.mkfifo(self.p("pipe.ze6"))
        open(self.p("empty.ze6"), "w").close()
        with open(self.p("text.ze6"), "w") as f:
            f.write("no recording at all")
        for name, text in (("nothere.ze6", "does not exist"), ("empty.ze6", "is empty"),
                           ("text.ze6", "not a recording"), ("pipe.ze6", "not a regular file")):
            with self.subTest(name=name):
                # A pipe is never opened for reading: the run ends at once.
                code, err = self.render("-render", "-png", name)
                self.assertEqual(code, 10, err)
                self.assertIn(text, err)

    def test_canvases_no_paper_may_have_end_the_render_at_their_event(self):
        # The packets of a painted recording, written again as one plain stream of the data
        # version of each file kind, whose canvas creation asks for another paper.
        packets = b""
        raw = read(self.record("painted", 1, (64, 48)))
        pos = 8 + struct.unpack_from("<I", raw, 4)[0] if raw[:4] == b"ZTNL" else 0
        self.assertEqual(raw[pos:pos + 4], b"ZEVP")
        events = struct.unpack_from("<I", raw, pos + 24)[0]
        count = struct.unpack_from("<I", raw, pos + 40)[0]
        pos += 56
        for _ in range(count):
            size, _, _, packed = struct.unpack_from("<IIII", raw, pos + 4)
            packets += zlib.decompress(raw[pos + 28:pos + 28 + packed])
            pos += 8 + size
        create = b"\x02\x08" + struct.pack("<IIII", 64, 48, 64, 48)
        self.assertEqual(packets.count(create), 1)

        def recording(name, version, w, h):
            stream = packets.replace(create, b"\x02\x08" + struct.pack("<IIII", w, h, w, h))
            stream += b"\0" * (-len(stream) % 4)
            head = struct.pack("<4sIiiHHHHII", b"ZEVS", len(stream) + 32, w, h, version, 0, 6, 710, events,
                               len(packets)) + b"\0" * 8
            with open(self.p(name), "wb") as f:
                f.write(head + stream)
            return self.p(name)

        def limited():  # a canvas of 11585 x 11585 would take far more than this
            # AddressSanitizer reserves terabytes of address space for its shadow: the
            # sanitizer build runs unlimited, the optimised one holds the bound.
            if not SANITIZED:
                resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

        for name, version in (("r.ze6", 84), ("r.ze5", 60), ("r.ca4", 40)):
            for w, h in ((10001, 100), (100, 10001), (11585, 11585)):
                with self.subTest(name=name, size=(w, h)):
                    out = self.p("out%s%dx%d" % (name, w, h))
                    rec = recording(name, version, w, h)
                    r = subprocess.run([ZELVANE, "-render", "-png", "-o:" + out, rec], env=headless_env(self.dir),
                                       cwd=self.dir, capture_output=True, timeout=120, preexec_fn=limited)
                    err = r.stderr.decode(errors="replace")
                    self.assertEqual(r.returncode, 10, err)
                    self.assertIn("a canvas of %d x %d pixels (a paper is 1 to 10000 pixels a side)" % (w, h), err)
                    self.assertEqual(os.listdir(out), ["r.bad"])
        # The largest paper still plays.
        out = self.p("largest")
        r = subprocess.run([ZELVANE, "-render", "-bmp", "-o:" + out, recording("big.ze6", 84, 10000, 1)],
                           env=headless_env(self.dir), cwd=self.dir, capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 8, r.stderr)
        with Image.open(os.path.join(out, "big.bmp")) as im:
            self.assertEqual(im.size, (10000, 1))

    def test_a_grow_past_what_the_painter_may_ask_ends_the_render_at_its_event(self):
        # A selection grown by one pixel on a large paper, recorded; its packet's count
        # (the low word of its first value) made larger than a painter can ask for.
        script = self.p("grow.script")
        with open(script, "w") as f:
            f.write("paper 4000 3000\nselect-rect 0 100 100 900 700 new\nselect-expand 0 1\nselect-contract 0 1\n")
        zvtool("doc", script, self.p("grow.bmp"), "--record", self.p("grow.ze6"))
        raw = read(self.p("grow.ze6"))
        pos = 8 + struct.unpack_from("<I", raw, 4)[0] if raw[:4] == b"ZTNL" else 0
        self.assertEqual(raw[pos:pos + 4], b"ZEVP")
        events = struct.unpack_from("<I", raw, pos + 24)[0]
        count = struct.unpack_from("<I", raw, pos + 40)[0]
        pos += 56
        packets = b""
        for _ in range(count):
            size, _, _, packed = struct.unpack_from("<IIII", raw, pos + 4)
            packets += zlib.decompress(raw[pos + 28:pos + 28 + packed])
            pos += 8 + size

        def recording(name, code, d0):
            one = b"\x0a" + bytes([code]) + struct.pack("<HHII", 0, 0, 1, 0)
            self.assertEqual(packets.count(one), 1)
            stream = packets.replace(one, one[:6] + struct.pack("<I", d0) + one[10:])
            stream += b"\0" * (-len(stream) % 4)
            head = struct.pack("<4sIiiHHHHII", b"ZEVS", len(stream) + 32, 4000, 3000, 84, 0, 6, 710, events,
                               len(packets)) + b"\0" * 8
            with open(self.p(name), "wb") as f:
                f.write(head + stream)
            return self.p(name)

        def limited():  # a grow of a thousand pixels here would take gigabytes
            if not SANITIZED:  # as above: the sanitizer's shadow needs no limit
                resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

        for code, d0, want in ((25, 1, None), (25, 1000, 1000), (25, 33, 33), (26, 0xFFFFFFFF, 65535), (26, 0, 0)):
            with self.subTest(code=code, d0=d0):
                out = self.p("out%d_%d" % (code, d0))
                r = subprocess.run([ZELVANE, "-render", "-bmp", "-o:" + out, recording("g.ze6", code, d0)],
                                   env=headless_env(self.dir), cwd=self.dir, capture_output=True, timeout=120,
                                   preexec_fn=limited)
                err = r.stderr.decode(errors="replace")
                if want is None:
                    self.assertEqual(r.returncode, 8, err)
                    continue
                self.assertEqual(r.returncode, 10, err)
                self.assertIn("a grow or shrink of %d pixels (a selection grows or shrinks by 1 to 32)" % want, err)
                self.assertEqual(os.listdir(out), ["g.bad"])

    def test_a_file_size_limit_fails_the_outputs_not_the_run(self):
        rec = self.record("rec")
        os.mkdir(self.p("out"))
        # 32 blocks of 512 bytes: the page mapper's memory files go past it at start-up.
        r = subprocess.run(["/bin/sh", "-c", 'ulimit -f 32; exec "$0" "$@"', ZELVANE, "-render", "-png",
                            "-o:" + self.p("out"), rec], env=headless_env(self.dir), cwd=self.dir,
                           capture_output=True, timeout=120)
        self.assertGreaterEqual(r.returncode, 0, r.stderr)
        self.assertIn(r.returncode, (8, 9, 10), r.stderr)
        # One block: the picture cannot be written. That fails the run (code 10 and its
        # status file), naming the picture and the system's reason, not the recording's code.
        # (A folder of its own: the first run's outputs are not this run's to replace.)
        r = subprocess.run(["/bin/sh", "-c", 'ulimit -f 1; exec "$0" "$@"', ZELVANE, "-render", "-bmp",
                            "-o:" + self.p("out2"), rec], env=headless_env(self.dir), cwd=self.dir,
                           capture_output=True, timeout=120)
        err = r.stderr.decode()
        self.assertEqual(r.returncode, 10, err)
        self.assertIn("cannot write %s: %s" % (self.p("out2", "rec.bmp"), os.strerror(errno.EFBIG)), err)
        self.assertNotIn("error 18", err)
        self.assertEqual(os.path.getsize(self.p("out2", "rec.bad")), 0)
        self.assertFalse(os.path.exists(self.p("out2", "rec.bmp")))


@unittest.skipUnless(ZELVANE, "ZELVANE is not set (engine-only build)")
class SecondStartTest(unittest.TestCase):
    def test_second_start_hands_the_absolute_path_to_the_first(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = os.path.join(tmp, "run")
            os.mkdir(run, 0o700)
            env = headless_env(tmp)
            env.update(XDG_RUNTIME_DIR=run, QT_QPA_PLATFORM="offscreen")
            err_path = os.path.join(tmp, "first.err")
            with open(err_path, "wb") as err_file:
                first = subprocess.Popen([ZELVANE], env=env, cwd=tmp, stderr=err_file)

            def said():
                with open(err_path, "rb") as f:
                    return f.read().decode(errors="replace")

            try:
                deadline = time.time() + 120
                while not os.listdir(run) and time.time() < deadline:
                    time.sleep(0.1)
                self.assertTrue(os.listdir(run), "the first start never listened")
                other = os.path.join(tmp, "elsewhere")
                os.mkdir(other)
                # Not a picture: the first start says it cannot open the path it was handed.
                with open(os.path.join(other, "rel.png"), "wb") as f:
                    f.write(b"not a picture")
                second = subprocess.run([ZELVANE, "rel.png"], env=env, cwd=other, capture_output=True,
                                        timeout=120)
                self.assertEqual(second.returncode, 0, second.stderr)
                # The first says it once it has taken the hand-over, however slow the machine.
                wanted = os.path.join(os.path.realpath(other), "rel.png")
                deadline = time.time() + 120
                while wanted not in said() and first.poll() is None and time.time() < deadline:
                    time.sleep(0.1)
            finally:
                first.send_signal(signal.SIGTERM)
                first.wait(timeout=20)
            err = said()
            self.assertIn(wanted, err)


if __name__ == "__main__":
    unittest.main()
