"""The program installed as a desktop expects: `cmake --install` into a scratch prefix puts
the programs in bin, the libraries in lib (found through the programs' own run path), the
shipped presets and the text catalogues under share/zelvane, the desktop entry (checked by
desktop-file-validate), the icon in the hicolor theme and the file kinds (checked by
xmllint and compiled by update-mime-database), whose magic is what our writers put at the
start of a document and a recording. The installed programs then run from that prefix:
the render headless, the desktop on the offscreen platform, which copies the shipped
presets of its language (the Chinese ones under LANG=zh_CN.UTF-8, those of a language
whose catalogue was only dropped into the folder)."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool  # noqa: E402

BUILD = os.environ.get("ZV_BUILD_DIR", "")
LRELEASE = os.environ.get("ZV_LRELEASE", "")
MIME = "{http://www.freedesktop.org/standards/shared-mime-info}"
SAMPLES = "".join("%d %d %d 0.8\n" % (i, 10 + 3 * i, 10 + 2 * i) for i in range(30))
TINY_LANGUAGE = """<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="eo" sourcelanguage="en">
<context>
    <name>Zelvane</name>
    <message>
        <source>Layer </source>
        <translation>Tavolo </translation>
    </message>
</context>
</TS>
"""


def read(path):
    with open(path, "rb") as f:
        return f.read()


@unittest.skipUnless(BUILD, "ZV_BUILD_DIR is not set (engine-only build)")
class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # Where the programs and their data go, whatever this system names its lib folder.
        cls.bin = os.path.join(cls.prefix, "bin")
        cls.share = os.path.join(cls.prefix, "share")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def p(self, *names):
        return os.path.join(self.tmp.name, *names)

    def test_files_land_in_the_usual_places(self):
        for rel in ("bin/zelvane", "bin/zelvane-desktop", "share/zelvane/preset/default.pmt",
                    "share/zelvane/preset/default.zh_CN.pmt", "share/zelvane/translations/zelvane_zh_CN.qm",
                    "share/applications/zelvane.desktop", "share/mime/packages/zelvane.xml",
                    "share/icons/hicolor/48x48/apps/zelvane.png", "share/icons/hicolor/256x256/apps/zelvane.png"):
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, rel)), rel)
        self.assertFalse(os.path.exists(os.path.join(self.bin, "preset")))
        for size in (48, 256):
            with Image.open(os.path.join(self.share, "icons/hicolor/%dx%d/apps/zelvane.png" % (size, size))) as im:
                self.assertEqual(im.size, (size, size))

    def test_desktop_entry_validates_and_names_the_program(self):
        entry = os.path.join(self.share, "applications", "zelvane.desktop")
        done = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        fields = dict(line.split("=", 1) for line in read(entry).decode().splitlines() if "=" in line)
        self.assertTrue(os.path.isfile(os.path.join(self.bin, fields["Exec"].split()[0])))
        self.assertEqual(fields["Icon"], "zelvane")
        kinds = set(filter(None, fields["MimeType"].split(";")))
        declared = {t.get("type") for t in ET.parse(os.path.join(self.share, "mime/packages/zelvane.xml")).getroot()}
        self.assertLessEqual(declared, kinds)

    def test_file_kinds_compile_and_match_what_the_writers_write(self):
        package = os.path.join(self.share, "mime", "packages", "zelvane.xml")
        subprocess.run(["xmllint", "--noout", package], check=True)
        subprocess.run(["update-mime-database", os.path.join(self.share, "mime")], check=True,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        globs = read(os.path.join(self.share, "mime", "globs2")).decode()
        kinds = {}
        for t in ET.parse(package).getroot():
            name = t.get("type")
            kinds[name] = ({g.get("pattern") for g in t.iter(MIME + "glob")},
                           {m.get("value").encode() for m in t.iter(MIME + "match")})
            self.assertTrue(os.path.isfile(os.path.join(self.share, "mime", name + ".xml")), name)
        for ext in (".zvi", ".ze6", ".ze5", ".ca4", ".wpe"):
            self.assertIn(":*" + ext + "\n", globs)
        # A document and a recording as the program writes them begin with their magic.
        samples = self.p("stroke.txt")
        with open(samples, "w") as f:
            f.write(SAMPLES)
        zvtool("paint", samples, self.p("stroke.bmp"), "--size", "64", "48", "--record", self.p("kinds.ze6"),
               "--save", self.p("kinds.zvi"))
        for path, kind in (("kinds.zvi", "application/x-zelvane-document"),
                           ("kinds.ze6", "application/x-zelvane-recording")):
            patterns, magic = kinds[kind]
            self.assertIn("*" + os.path.splitext(path)[1], patterns)
            self.assertIn(read(self.p(path))[:4], magic, path)

    def test_installed_render_runs_headless(self):
        samples = self.p("render.txt")
        with open(samples, "w") as f:
            f.write(SAMPLES)
        zvtool("paint", samples, self.p("render.bmp"), "--size", "64", "48", "--record", self.p("render.ze6"))
        out = self.p("render-out")
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_LIBRARY_PATH")}
        env["XDG_CONFIG_HOME"] = self.p("render-config")
        done = subprocess.run([os.path.join(self.bin, "zelvane"), "-render", "-png", "-o:" + out, self.p("render.ze6")],
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        self.assertEqual(done.returncode, 8, done.stdout)  # the render's "played to its end"
        with Image.open(os.path.join(out, "render.png")) as im:
            self.assertEqual(im.size, (64, 48))
        # The picture the engine replays from the same recording, here through the build's driver.
        zvtool("replay", self.p("render.ze6"), self.p("replayed.bmp"))
        with Image.open(os.path.join(out, "render.png")) as a, Image.open(self.p("replayed.bmp")) as b:
            self.assertEqual(a.convert("RGB").tobytes(), b.convert("RGB").tobytes())

    def test_installed_desktop_loads_from_the_prefix(self):
        program = os.path.join(self.bin, "zelvane-desktop")
        # Its libraries come from the prefix through its own run path, not the build tree's.
        ldd = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True, check=True).stdout
        gui = [line for line in ldd.splitlines() if "libzv_gui" in line]
        if gui:
            self.assertIn(os.path.realpath(self.prefix), os.path.realpath(gui[0].split("=>")[1].split()[0]))
        self.assertNotIn("not found", ldd)

    def start_desktop(self, name, lang):
        """The installed desktop program on the offscreen platform with a fresh profile, until
        it has copied the shipped brushes into the profile; the copy's bytes."""
        home = self.p(name)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LD_LIBRARY_PATH",
                                                                 "LC_ALL", "LC_MESSAGES", "LANGUAGE")}
        env.update(QT_QPA_PLATFORM="offscreen", LANG=lang, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        copied = os.path.join(home, "config", "Zelvane", "preset", "default.pmt")
        with open(os.path.join(home + ".log"), "w") as log:
            proc = subprocess.Popen([os.path.join(self.bin, "zelvane-desktop")], env=env, stdout=log,
                                    stderr=subprocess.STDOUT)
            try:
                # A loaded machine may take long to start: wait for the copy, not for a time.
                for _ in range(1200):
                    if os.path.isfile(copied) and os.path.getsize(copied) > 0 or proc.poll() is not None:
                        break
                    time.sleep(0.1)
                time.sleep(0.3)
            finally:
                proc.kill()
                proc.wait()
        self.assertTrue(os.path.isfile(copied), read(home + ".log").decode(errors="replace")[-3000:])
        return read(copied)

    def test_installed_desktop_speaks_the_language_of_its_catalogues(self):
        presets = os.path.join(self.share, "zelvane", "preset")
        self.assertEqual(self.start_desktop("en", "C"), read(os.path.join(presets, "default.pmt")))
        self.assertEqual(self.start_desktop("zh", "zh_CN.UTF-8"), read(os.path.join(presets, "default.zh_CN.pmt")))
        # A language the program was never built with: its catalogue and its brushes dropped
        # into the installed folders are all it takes.
        if not LRELEASE:
            self.skipTest("no lrelease to compile a catalogue with")
        source = self.p("zelvane_eo.ts")
        with open(source, "w", encoding="utf-8") as f:
            f.write(TINY_LANGUAGE)
        subprocess.run([LRELEASE, source, "-qm", os.path.join(self.share, "zelvane", "translations", "zelvane_eo.qm")],
                       check=True, stdout=subprocess.PIPE)
        shutil.copy(os.path.join(presets, "default.zh_CN.pmt"), os.path.join(presets, "default.eo.pmt"))
        try:
            self.assertEqual(self.start_desktop("eo", "eo.UTF-8"), read(os.path.join(presets, "default.eo.pmt")))
        finally:
            os.remove(os.path.join(presets, "default.eo.pmt"))
            os.remove(os.path.join(self.share, "zelvane", "translations", "zelvane_eo.qm"))


if __name__ == "__main__":
    unittest.main()
