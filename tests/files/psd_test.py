"""PSD files in and out, against psd-tools and ImageMagick.

Layered fixtures are made here by a small writer (psdfixture.py) and first read by
psd-tools, so the fixture itself is checked by a reader we did not write; the engine then
opens them (zvtool psd-attrs, doc-layer). PSDs the engine writes are read back by
psd-tools and `identify`. Flat PSDs made by ImageMagick must give the pixels of
`convert X.psd -flatten`. Damaged files must fail with a message and a non-zero status.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image
from psd_tools import PSDImage

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, HERE)
import psdfixture as F  # noqa: E402
from zvpy import SANITIZED, run_served  # noqa: E402

CONVERT = shutil.which("convert")
IDENTIFY = shutil.which("identify")
VIPS = shutil.which("vips")

# Engine enumerations the attributes are printed with.
LM_MUL, LM_STD, LM_SCR, LM_PASSTHROUGH = 0, 3, 4, 22
LT_RASTER, LT_SET_BEGIN, LT_SET_END = 0, 2, 3

W, H = 24, 16


def run(*args, timeout=60):
    # A reader that allocates what a file claims instead of what it holds fails under the cap.
    rc, out, err = run_served(args, timeout=timeout, as_limit=None if SANITIZED else 1 << 31)
    return rc, out.decode(), err.decode()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def attrs(path):
    rc, out, err = run("psd-attrs", path)
    if rc != 0:
        raise AssertionError(f"psd-attrs {path}: {rc} {err}")
    return json.loads(out)


def layer_bgra(path, index, size):
    with tempfile.NamedTemporaryFile(suffix=".bgra") as f:
        rc, _, err = run("doc-layer", path, index, f.name)
        assert rc == 0, err
        return np.frombuffer(read_bytes(f.name), dtype=np.uint8).reshape(size[1], size[0], 4)


# ---- the layered fixture -------------------------------------------------------------------

BG = np.zeros((H, W, 3), np.uint8)
BG[:] = (10, 200, 30)
MUL = F.pattern(12, 15, 1)          # reaches 3 left and 2 above the canvas
MEMBER = F.pattern(4, 4, 2)
MASK_PLANE = np.tile(np.arange(0, 250, 25, dtype=np.uint8), (6, 1))  # 6 x 10
ALPHA = (np.arange(H * W) % 251).astype(np.uint8).reshape(H, W)


def layered_fixture():
    grey_ch = {0: np.full((3, 5), 90, np.uint8), -1: np.full((3, 5), 255, np.uint8)}
    layers = [
        F.Layer("Background", (0, 0, H, W), {0: BG[:, :, 0].copy(), 1: BG[:, :, 1].copy(), 2: BG[:, :, 2].copy()},
                compression=0),
        F.Layer("mul", (-2, -3, 10, 12), F.rgba_planes(MUL), key=b"mul ", unicode_name="乗算 ✓"),
        F.Layer("screen", (0, 0, 4, 4), F.rgba_planes(F.pattern(4, 4, 3)), key=b"scrn", opacity=128, colour=4),
        F.Layer("hidden", (2, 2, 6, 6), F.rgba_planes(F.pattern(4, 4, 4)), flags=2),
        F.Layer("clipped", (2, 2, 6, 6), F.rgba_planes(F.pattern(4, 4, 5)), clipping=1, flags=1,
                protect=0x80000000),
        F.Layer("</Layer group>", divider=3),
        F.Layer("member", (1, 1, 5, 5), F.rgba_planes(MEMBER), key=b"diss", opacity=77),
        F.Layer("Group", key=b"pass", divider=2, divider_key=b"pass", unicode_name="Group α"),
        F.Layer("masked", (0, 0, 4, 4), F.rgba_planes(F.pattern(4, 4, 6)),
                mask=((5, 7, 11, 17), 0, 2, MASK_PLANE)),
        F.Layer("levels", extra=F.block(b"nvrt", b"")),
        F.Layer("grey", (10, 10, 13, 15), grey_ch),
        F.Layer("", (0, 0, 1, 1), F.rgba_planes(F.pattern(1, 1, 7))),
        F.Layer("</Layer group>", divider=3),
        F.Layer("inside", (0, 0, 2, 2), F.rgba_planes(F.pattern(2, 2, 8)), key=b"scrn"),
        F.Layer("Open set", divider=1, divider_key=b"norm"),
    ]
    merged = [np.full((H, W), v, np.uint8) for v in (1, 2, 3)] + [ALPHA]
    res = F.resources(dpi=150, active=2, links=[0, 1, 1] + [0] * 12, alpha_names=["sel8"],
                      unicode_alpha=["Sel ü"])
    return F.psd(W, H, layers, merged, res=res)


class LayeredFixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.path = os.path.join(cls.tmp, "layers.psd")
        with open(cls.path, "wb") as f:
            f.write(layered_fixture())
        cls.a = attrs(cls.path)
        cls.layers = cls.a["layers"]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_fixture_reads_in_psd_tools(self):
        psd = PSDImage.open(self.path)
        names = [l.name for l in psd.descendants()]
        self.assertIn("乗算 ✓", names)
        group = [l for l in psd.descendants() if l.is_group()][0]
        self.assertEqual(group.name, "Group α")
        self.assertEqual([l.name for l in group], ["member"])

    def test_list_order_types_and_names(self):
        got = [(l["title"], l["type"]) for l in self.layers]
        self.assertEqual(got, [
            ("Background", LT_RASTER), ("乗算 ✓", LT_RASTER), ("screen", LT_RASTER), ("hidden", LT_RASTER),
            ("clipped", LT_RASTER), ("</Layer group>", LT_SET_BEGIN), ("member", LT_RASTER),
            ("Group α", LT_SET_END), ("masked", LT_RASTER), ("levels", LT_RASTER), ("grey", LT_RASTER),
            ("(*Layer 11)", LT_RASTER), ("</Layer group>", LT_SET_BEGIN), ("inside", LT_RASTER),
            ("Open set", LT_SET_END)])
        self.assertEqual(self.layers[14]["expanded"], 1)

    def test_modes_opacity_flags(self):
        L = self.layers
        self.assertEqual((L[1]["mode"], L[2]["mode"], L[2]["opacity"]), (LM_MUL, LM_SCR, 128))
        self.assertEqual(L[2]["sheet"], 4)
        self.assertEqual(L[3]["visible"], 0)
        self.assertEqual((L[4]["clipped"], L[4]["lockTransparent"], L[4]["locked"]), (1, 1, 1))
        # dissolve: the standard mode dithered by the stored opacity
        self.assertEqual((L[6]["mode"], L[6]["dither"], L[6]["ditherAmount"], L[6]["opacity"]), (LM_STD, 1, 77, 255))
        # the closed pass-through folder above its member
        self.assertEqual((L[7]["mode"], L[7]["expanded"]), (LM_PASSTHROUGH, 0))
        self.assertEqual(L[9]["visible"], 0)  # an adjustment layer is created hidden
        self.assertEqual([l["link"] for l in L[:3]], [0, 1, 1])

    def test_document_facts(self):
        self.assertEqual((self.a["width"], self.a["height"], self.a["dpi"], self.a["active"]), (W, H, 150, 2))
        # Unicode alpha names win over the 8-bit ones; a new empty mask follows the read ones.
        self.assertEqual(self.a["masks"][0], {"title": "Sel ü", "image": 1})
        self.assertEqual(self.a["masks"][-1]["image"], 0)

    def test_layer_outside_canvas(self):
        l = self.layers[1]
        self.assertEqual(l["viewPos"], [3, 2])
        self.assertEqual(l["size"], [W + 3, H + 2])
        px = layer_bgra(self.path, 1, l["size"])
        np.testing.assert_array_equal(px[0:12, 0:15, [2, 1, 0, 3]], MUL)
        self.assertTrue((px[12:, :, 3] == 0).all() and (px[:, 15:, 3] == 0).all())

    def test_opaque_and_grey_layers(self):
        bg = layer_bgra(self.path, 0, self.layers[0]["size"])
        np.testing.assert_array_equal(bg[:, :, [2, 1, 0]], BG)
        self.assertTrue((bg[:, :, 3] == 255).all())
        grey = layer_bgra(self.path, 10, self.layers[10]["size"])
        self.assertTrue((grey[10:13, 10:15] == [90, 90, 90, 255]).all())
        self.assertTrue((grey[:10, :, 3] == 0).all())

    def test_disabled_layer_mask(self):
        m = self.layers[8]["mask"]
        self.assertEqual((m["enabled"], m["linked"], m["default"]), (0, 1, 0))
        self.assertEqual(m["size"], [W, H])


# ---- our PSD read back ---------------------------------------------------------------------

class WrittenPsd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        src = os.path.join(cls.tmp, "in.psd")
        with open(src, "wb") as f:
            f.write(layered_fixture())
        cls.src, cls.src_attrs = src, attrs(src)
        cls.out = os.path.join(cls.tmp, "out.psd")
        rc, _, err = run("psd-save", src, cls.out)
        assert rc == 0, err
        cls.psd = PSDImage.open(cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def records(self):
        return self.psd._record.layer_and_mask_information.layer_info.layer_records

    def test_names_keys_and_sections(self):
        recs = self.records()
        names = [r.tagged_blocks.get_data(b"luni") for r in recs]
        self.assertEqual(names, [l["title"] for l in self.src_attrs["layers"]])
        keys = [r.blend_mode.value for r in recs]
        self.assertEqual(keys[1:3], [b"mul ", b"scrn"])
        self.assertEqual(keys[7], b"pass")
        # a set begin entry carries its set's key too
        self.assertEqual(keys[5], b"pass")
        self.assertEqual(keys[13], b"scrn")
        self.assertTrue(all(k == b"norm" for i, k in enumerate(keys) if i not in (1, 2, 5, 7, 13)))
        kinds = [int(r.tagged_blocks.get_data(b"lsct").kind) for r in recs]
        self.assertEqual((kinds[5], kinds[7], kinds[12], kinds[14]), (3, 2, 3, 1))
        self.assertTrue(all(k == 0 for i, k in enumerate(kinds) if i not in (5, 7, 12, 14)))

    def test_flags_opacity_and_mask(self):
        recs = self.records()
        self.assertEqual(recs[2].opacity, 128)
        self.assertTrue(recs[3].flags.visible is False or recs[3].flags.visible == 0)
        self.assertEqual((recs[4].clipping.value, recs[4].flags.transparency_protected), (1, True))
        self.assertEqual(recs[4].tagged_blocks.get_data(b"lspf"), 0x80000000)
        mask = recs[8].mask_data
        self.assertIsNotNone(mask)
        self.assertTrue(mask.flags.mask_disabled)
        self.assertEqual(len(recs[8].channel_info), 5)
        self.assertIsNone(recs[5].mask_data)  # a set begin entry never has a mask

    def test_empty_layer_channels(self):
        recs = self.records()
        data = self.psd._record.layer_and_mask_information.layer_info.channel_image_data
        # the set entries have no pixels: compression 0, channel length 2
        for i in (5, 7, 9, 12, 14):
            self.assertTrue(all(c.length == 2 for c in recs[i].channel_info), i)
            self.assertTrue(all(int(c.compression) == 0 for c in data[i]), i)

    def test_group_structure(self):
        groups = [l for l in self.psd.descendants() if l.is_group()]
        self.assertEqual([g.name for g in groups], ["Group α", "Open set"])
        self.assertEqual([l.name for l in groups[0]], ["member"])
        self.assertEqual([l.name for l in groups[1]], ["inside"])

    def test_identify_and_composite(self):
        p = subprocess.run([IDENTIFY, "-format", "%w %h\n", self.out], capture_output=True, check=True)
        self.assertEqual(p.stdout.decode().split("\n")[0], f"{W} {H}")
        # the merged planes psd-tools finds are the document's merge
        ours = os.path.join(self.tmp, "merged.rgba")
        rc, _, err = run("doc-render", self.src, ours)
        self.assertEqual(rc, 0, err)
        mine = np.frombuffer(read_bytes(ours), np.uint8).reshape(H, W, 4)[:, :, :3]
        planes = self.psd._record.image_data.get_data(self.psd._record.header, True)
        theirs = np.stack([np.frombuffer(planes[i], np.uint8).reshape(H, W) for i in range(3)], axis=2)
        # (the dissolve layer's dither is drawn anew by every merge: its square is left out)
        keep = np.ones((H, W), bool)
        keep[1:5, 1:5] = False
        np.testing.assert_array_equal(mine[keep], theirs[keep])

    def test_reads_back_the_same(self):
        again = os.path.join(self.tmp, "again.psd")
        rc, _, err = run("psd-save", self.out, again)
        self.assertEqual(rc, 0, err)
        a, b = attrs(self.out), self.src_attrs
        keys = ("title", "type", "mode", "opacity", "visible", "clipped", "lockTransparent", "locked", "expanded",
                "sheet", "link")
        for la, lb in zip(a["layers"], b["layers"]):
            # dithering is not kept: a dissolve layer comes back with its amount as opacity
            if lb["dither"]:
                self.assertEqual(la["opacity"], 255)
                continue
            self.assertEqual({k: la[k] for k in keys}, {k: lb[k] for k in keys})
        self.assertEqual(a["active"], b["active"])
        self.assertEqual(a["masks"][0]["title"], "Sel ü")


# ---- long equal runs through our PackBits --------------------------------------------------

WIDE_W, WIDE_H = 3000, 4


def wide_row(seed):
    """A 3000-byte row of equal runs and literal stretches around PackBits' 128-byte
    packet: runs of 1..3, 127..131, 255..257 equal bytes and literals of 127..130."""
    rng = np.random.default_rng(seed)
    pieces = [("run", n) for n in (1, 2, 3, 127, 128, 129, 130, 131, 255, 256, 257)]
    pieces += [("lit", n) for n in (1, 2, 127, 128, 129, 130)]
    order = rng.permutation(len(pieces))
    row, last = [], -1
    while len(row) < WIDE_W:
        for i in order:
            kind, n = pieces[i]
            if kind == "run":
                v = int(rng.integers(1, 256))
                if v == last:
                    v = v % 255 + 1
                row += [v] * n
                last = v
            else:
                # neighbours always differ, so the stretch stays literal
                for _ in range(n):
                    v = int(rng.integers(1, 256))
                    if v == last:
                        v = v % 255 + 1
                    row.append(v)
                    last = v
    return np.array(row[:WIDE_W], np.uint8)


class WideFlatLayer(unittest.TestCase):
    def test_long_runs_read_back_pixel_exact_in_psd_tools(self):
        # Alpha never 0, so every colour is kept as stored; each channel and row has its
        # own order of runs, so a packet cut at 128, 129 or 130 bytes lands somewhere.
        planes = {ch: np.stack([wide_row(100 * (ch + 2) + y) for y in range(WIDE_H)]) for ch in (-1, 0, 1, 2)}
        layer = F.Layer("wide", (0, 0, WIDE_H, WIDE_W), planes, compression=0)
        merged = [np.zeros((WIDE_H, WIDE_W), np.uint8)] * 3
        with tempfile.TemporaryDirectory() as tmp:
            src, out = os.path.join(tmp, "in.psd"), os.path.join(tmp, "out.psd")
            with open(src, "wb") as f:
                f.write(F.psd(WIDE_W, WIDE_H, [layer], merged, merged_compression=0))
            rc, _, err = run("psd-save", src, out)
            self.assertEqual(rc, 0, err)
            psd = PSDImage.open(out)
            info = psd._record.layer_and_mask_information.layer_info
            rec, data = info.layer_records[0], info.channel_image_data[0]
            self.assertEqual((rec.width, rec.height), (WIDE_W, WIDE_H))
            for ci, ch in zip(rec.channel_info, data):
                self.assertEqual(int(ch.compression), 1, "the channels are PackBits")
                got = np.frombuffer(ch.get_data(WIDE_W, WIDE_H, 8), np.uint8).reshape(WIDE_H, WIDE_W)
                np.testing.assert_array_equal(got, planes[int(ci.id)], f"channel {int(ci.id)}")
            # the merged picture is packed by the same routine: it is the paper's merge on white
            ours = os.path.join(tmp, "merged.rgba")
            rc, _, err = run("doc-render", src, ours)
            self.assertEqual(rc, 0, err)
            mine = over_white(np.frombuffer(read_bytes(ours), np.uint8).reshape(WIDE_H, WIDE_W, 4))
            merged_planes = psd._record.image_data.get_data(psd._record.header, True)
            for i in range(3):
                theirs = np.frombuffer(merged_planes[i], np.uint8).reshape(WIDE_H, WIDE_W)
                np.testing.assert_array_equal(mine[:, :, i], theirs, f"merged plane {i}")


# ---- our PSDs in other readers -------------------------------------------------------------

def passthrough_fixture():
    """A background and a pass-through set holding a multiply layer: composited as an
    isolated set the multiply layer would show its own colours, not the product."""
    bg = np.zeros((H, W, 4), np.uint8)
    bg[:, :, 0] = np.arange(W, dtype=np.uint8)[None, :] * 10
    bg[:, :, 1] = 180
    bg[:, :, 2] = np.arange(H, dtype=np.uint8)[:, None] * 15
    bg[:, :, 3] = 255
    top = np.zeros((8, 12, 4), np.uint8)
    top[:] = (60, 200, 240, 255)
    layers = [
        F.Layer("Background", (0, 0, H, W), F.rgba_planes(bg)),
        F.Layer("</Layer group>", divider=3),
        F.Layer("mul", (4, 6, 12, 18), F.rgba_planes(top), key=b"mul "),
        F.Layer("Pass", key=b"pass", divider=1, divider_key=b"pass"),
    ]
    return F.psd(W, H, layers, [bg[:, :, i].copy() for i in range(3)])


def ids_fixture(ids, seed):
    layers = [F.Layer("L%d" % i, (0, 0, 2, 2), F.rgba_planes(F.pattern(2, 2, i)),
                      extra=F.block(b"lyid", F.be32(v)) if v is not None else b"")
              for i, v in enumerate(ids)]
    return F.psd(W, H, layers, [np.zeros((H, W), np.uint8)] * 3, res=F.resources(seed=seed))


def magick_frames(path):
    """ImageMagick's frames of a PSD as RGBA arrays: the merged picture first, then its layers."""
    p = subprocess.run([CONVERT, path, "-depth", "8", "-set", "filename:f", "%p", "info:"], capture_output=True)
    if p.returncode != 0:
        raise AssertionError(p.stderr.decode(errors="replace"))
    frames = []
    for i in range(len(p.stdout.decode().strip().splitlines())):
        geo = subprocess.run([IDENTIFY, "-format", "%w %h %X %Y", f"{path}[{i}]"], capture_output=True, check=True)
        w, h, x, y = geo.stdout.decode().split()
        px = subprocess.run([CONVERT, f"{path}[{i}]", "-depth", "8", "rgba:-"], capture_output=True, check=True)
        frames.append((int(x), int(y), np.frombuffer(px.stdout, np.uint8).reshape(int(h), int(w), 4)))
    return frames


@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class OtherReaders(unittest.TestCase):
    """Every PSD we write opens in ImageMagick and psd-tools with the same layers and picture."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        planes = [np.full((H, W), v, np.uint8) for v in (200, 100, 50)]
        cls.docs = {}
        for name, data in (("layered with a selection", layered_fixture()),
                           ("pass-through set", passthrough_fixture()),
                           ("flat", F.psd(W, H, [], planes))):
            src = os.path.join(cls.tmp, name.replace(" ", "_") + ".psd")
            with open(src, "wb") as f:
                f.write(data)
            out = src[:-4] + ".out.psd"
            rc, _, err = run("psd-save", src, out)
            assert rc == 0, err
            cls.docs[name] = (src, out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_imagemagick_reads_the_picture_and_the_layers_psd_tools_reads(self):
        for name, (src, out) in self.docs.items():
            with self.subTest(name):
                frames = magick_frames(out)
                psd = PSDImage.open(out)
                merged = np.stack([np.frombuffer(p, np.uint8).reshape(H, W)
                                   for p in psd._record.image_data.get_data(psd._record.header, True)[:3]], 2)
                np.testing.assert_array_equal(frames[0][2][:, :, :3], merged)
                # Every layer with pixels, in file order, at the same place with the same pixels.
                # (psd-tools lists a clipped layer twice: once with its base)
                theirs = list({id(l): l for l in psd.descendants()
                               if not l.is_group() and l.width > 0 and l.height > 0}.values())
                mine = [f for f in frames[1:] if f[2].size > 0 and f[2][:, :, 3].any()]
                self.assertEqual(len(mine), len(theirs))
                for (x, y, px), l in zip(mine, theirs):
                    self.assertEqual((x, y), (l.left, l.top), l.name)
                    want = (l.numpy() * 255).round().astype(np.uint8)
                    if want.shape[2] == 4:
                        seen = want[..., 3] > 0
                        # ImageMagick folds the layer's opacity into its alpha
                        alpha = want[..., 3].astype(int) * l.opacity / 255
                        self.assertLessEqual(np.abs(px[..., 3] - alpha).max(), 1, l.name)
                        np.testing.assert_array_equal(px[seen][:, :3], want[seen][:, :3], l.name)

    def test_pass_through_set_composites_as_we_merge_it(self):
        src, out = self.docs["pass-through set"]
        psd = PSDImage.open(out)
        group = [l for l in psd.descendants() if l.is_group()][0]
        self.assertEqual(group.blend_mode.name, "PASS_THROUGH")
        ours = os.path.join(self.tmp, "pass.rgba")
        rc, _, err = run("doc-render", src, ours)
        self.assertEqual(rc, 0, err)
        mine = np.frombuffer(read_bytes(ours), np.uint8).reshape(H, W, 4)[:, :, :3].astype(int)
        theirs = np.asarray(psd.composite(force=True).convert("RGB")).astype(int)
        self.assertLessEqual(np.abs(mine - theirs).max(), 2)
        # the set's own record is the folder record with the long divider block
        recs = psd._record.layer_and_mask_information.layer_info.layer_records
        lsct = recs[3].tagged_blocks.get_data(b"lsct")
        self.assertEqual((int(lsct.kind), lsct.blend_mode.value), (1, b"pass"))

    def test_no_empty_name_resources(self):
        for name, (_, out) in self.docs.items():
            with self.subTest(name):
                res = PSDImage.open(out).image_resources
                for rid in (1006, 1045):
                    if rid in res:
                        self.assertGreater(len(res[rid].data), 0)
                self.assertEqual(1006 in res, name == "layered with a selection")


class LayerIds(unittest.TestCase):
    def test_ids_and_seed_survive_open_save_open(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "ids.psd")
            # 7 given twice and one absurd id: those records get ids of the program's own
            with open(src, "wb") as f:
                f.write(ids_fixture([7, 9, 12, 7, 0x7FFFFFF0, None], 20))
            a = attrs(src)
            ids = [l["id"] for l in a["layers"]]
            self.assertEqual(ids[:3], [7, 9, 12])
            self.assertEqual(len(set(ids)), len(ids))
            self.assertTrue(all(12 < i < 0x7FFFFFF0 for i in ids[3:]), ids)
            self.assertEqual(a["layerCounter"], 19)
            out = os.path.join(tmp, "out.psd")
            rc, _, err = run("psd-save", src, out)
            self.assertEqual(rc, 0, err)
            psd = PSDImage.open(out)
            recs = psd._record.layer_and_mask_information.layer_info.layer_records
            self.assertEqual([r.tagged_blocks.get_data(b"lyid") for r in recs], ids)
            self.assertEqual(int(psd.image_resources[1044].data), 20)
            b = attrs(out)
            self.assertEqual(([l["id"] for l in b["layers"]], b["layerCounter"]), (ids, 19))


# ---- the canvas colour --------------------------------------------------------------------

@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class CanvasColourBelowTheLayers(unittest.TestCase):
    """A document on a white canvas (the New dialog's White) keeps its white in readers
    that build the picture from the layers; read back (a hidden canvas) it gains no more."""

    def save(self, tmp, first_line):
        script = os.path.join(tmp, "s.txt")
        with open(script, "w") as f:
            f.write(first_line + "\nlayer-fill 0 C02010 4 3 8 6\n")
        out = os.path.join(tmp, "out.psd")
        rc, _, err = run("doc", script, os.path.join(tmp, "out.bmp"), "--psd", out)
        self.assertEqual(rc, 0, err)
        return out

    def test_white_canvas_is_the_bottom_layer(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = self.save(tmp, f"paper {W} {H} white")
            psd = PSDImage.open(out)
            self.assertEqual([l.name for l in psd], ["Background", "Layer 1"])
            # composited from the layers alone, as a reader without the merged image does
            px = np.asarray(psd.composite(force=True).convert("RGBA"))
            self.assertTrue((px[0, 0] == [255, 255, 255, 255]).all(), px[0, 0])
            self.assertTrue((px[5, 6] == [0xC0, 0x20, 0x10, 255]).all(), px[5, 6])
            self.assertTrue((px[..., 3] == 255).all())
            # ImageMagick: the merged picture, then the layers; the first layer covers the canvas
            frames = magick_frames(out)
            x, y, bg = frames[1]
            self.assertEqual((x, y, bg.shape[:2]), (0, 0, (H, W)))
            self.assertTrue((bg == [255, 255, 255, 255]).all())
            self.assertTrue((frames[0][2][0, 0, :3] == [255, 255, 255]).all())
            # our reader: the white is a layer on a hidden canvas; the active layer and
            # the links moved up with it
            a = attrs(out)
            self.assertEqual([l["title"] for l in a["layers"]], ["Background", "Layer 1"])
            self.assertEqual(a["active"], 1)
            again = os.path.join(tmp, "again.psd")
            rc, _, err = run("psd-save", out, again)
            self.assertEqual(rc, 0, err)
            self.assertEqual([l.name for l in PSDImage.open(again)], ["Background", "Layer 1"])



def over_white(rgba):
    """An RGBA picture as it looks on white, as integers."""
    a = rgba[..., 3:4].astype(int)
    return (rgba[..., :3].astype(int) * a + 255 * (255 - a) + 127) // 255


def vips_rgb(path, tmp):
    """libvips' reading of a PSD (its first picture), as RGB."""
    out = os.path.join(tmp, "vips.png")
    p = subprocess.run([VIPS, "copy", path, out], capture_output=True)
    if p.returncode != 0:
        raise AssertionError(p.stderr.decode(errors="replace"))
    with Image.open(out) as im:
        return np.asarray(im.convert("RGB")).astype(int)


@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class MergedPictureInOtherReaders(unittest.TestCase):
    """The merged picture other readers show is the layers' picture on white, and a layer
    mask that holds only its default value ("hide all", "reveal all") reads in all of
    them as it does in ours."""

    def check_readers(self, path, want, tmp):
        frames = magick_frames(path)  # every frame must read
        self.assertLessEqual(np.abs(frames[0][2][..., :3].astype(int) - want).max(), 1, "ImageMagick [0]")
        psd = PSDImage.open(path)
        merged = np.asarray(psd.topil().convert("RGB")).astype(int)
        self.assertLessEqual(np.abs(merged - want).max(), 1, "psd-tools merged")
        # (psd-tools composes in floating point, our layers round to whole levels at each
        # layer: over translucent pixels the two part by up to 2 levels)
        layers = over_white(np.asarray(psd.composite(force=True).convert("RGBA")))
        self.assertLessEqual(np.abs(layers - want).max(), 2, "psd-tools from the layers")
        if VIPS:
            self.assertLessEqual(np.abs(vips_rgb(path, tmp) - want).max(), 1, "libvips")

    def test_translucent_layers_on_a_hidden_canvas(self):
        # 0, 128 and 255 alpha over the whole paper, a half-opaque layer above.
        layers = [F.Layer("a", (0, 0, H, W), F.rgba_planes(F.pattern(H, W, 11))),
                  F.Layer("b", (3, 4, 9, 14), F.rgba_planes(F.pattern(6, 10, 12)), opacity=128)]
        with tempfile.TemporaryDirectory() as tmp:
            src, out = os.path.join(tmp, "in.psd"), os.path.join(tmp, "out.psd")
            with open(src, "wb") as f:
                f.write(F.psd(W, H, layers, [np.zeros((H, W), np.uint8)] * 3))
            rc, _, err = run("psd-save", src, out)
            self.assertEqual(rc, 0, err)
            ours = os.path.join(tmp, "ours.rgba")
            rc, _, err = run("doc-render", out, ours)
            self.assertEqual(rc, 0, err)
            mine = np.frombuffer(read_bytes(ours), np.uint8).reshape(H, W, 4)
            self.assertTrue(((mine[..., 3] > 0) & (mine[..., 3] < 255)).any())
            self.assertTrue((mine[..., 3] == 0).any())
            self.check_readers(out, over_white(mine), tmp)

    def test_masks_of_their_default_value_alone(self):
        for how, shown in (("hide", False), ("reveal", True)):
            with self.subTest(how), tempfile.TemporaryDirectory() as tmp:
                script = os.path.join(tmp, "s.txt")
                with open(script, "w") as f:
                    f.write(f"paper 60 40 white\nlayer-add\nfill-ellipse 1 image 5 5 50 30\nmask 1 {how}\n")
                out, bmp = os.path.join(tmp, "out.psd"), os.path.join(tmp, "out.bmp")
                rc, _, err = run("doc", script, bmp, "--psd", out)
                self.assertEqual(rc, 0, err)
                with Image.open(bmp) as im:
                    want = np.asarray(im.convert("RGB")).astype(int)
                self.assertEqual(bool((want != 255).any()), shown)
                self.check_readers(out, want, tmp)
                # read back, the mask hides or shows the layer as before
                again = os.path.join(tmp, "again.rgba")
                rc, _, err = run("doc-render", out, again)
                self.assertEqual(rc, 0, err)
                back = np.frombuffer(read_bytes(again), np.uint8).reshape(40, 60, 4)
                np.testing.assert_array_equal(over_white(back), want)

    def test_saved_selection_is_not_the_merged_transparency(self):
        # A selection is written as a fourth plane after the merged colours; readers that
        # take an unnamed extra plane for the picture's alpha must be told it is not.
        with tempfile.TemporaryDirectory() as tmp:
            script = os.path.join(tmp, "s.txt")
            with open(script, "w") as f:
                f.write("paper 60 40 white\nlayer-add\nfill-ellipse 1 image 5 5 50 30\n"
                        "select-rect 0 10 10 30 20 new\n")
            out, bmp = os.path.join(tmp, "out.psd"), os.path.join(tmp, "out.bmp")
            rc, _, err = run("doc", script, bmp, "--psd", out)
            self.assertEqual(rc, 0, err)
            with Image.open(bmp) as im:
                want = np.asarray(im.convert("RGB")).astype(int)
            psd = PSDImage.open(out)
            self.assertEqual(psd.channels, 4)
            merged = np.asarray(psd.topil().convert("RGBA"))
            self.assertEqual(int(merged[..., 3].min()), 255, "psd-tools takes the selection for alpha")
            self.check_readers(out, want, tmp)


# ---- flat PSDs made by ImageMagick ---------------------------------------------------------

@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class MagickPsd(unittest.TestCase):
    def test_merged_image_equals_flatten(self):
        cases = [
            ("rgb", ["-size", "41x29", "gradient:red-blue", "-depth", "8"]),
            ("grey", ["-size", "41x29", "gradient:white-black", "-colorspace", "gray", "-depth", "8"]),
            ("bitmap", ["-size", "43x29", "plasma:", "-seed", "3", "-monochrome", "-depth", "1"]),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for name, make in cases:
                with self.subTest(name):
                    src = os.path.join(tmp, name + ".psd")
                    subprocess.run([CONVERT, *make, "-compress", "RLE", src], check=True, capture_output=True)
                    ref = subprocess.run([CONVERT, src, "-flatten", "-depth", "8", "rgba:-"], check=True,
                                         capture_output=True).stdout
                    for cmd in ("image-copy", "doc-render"):
                        out = os.path.join(tmp, name + ".rgba")
                        rc, _, err = run(cmd, src, out)
                        self.assertEqual(rc, 0, err)
                        self.assertEqual(read_bytes(out), ref, cmd)


class MergedImageBesideLayers(unittest.TestCase):
    def test_short_raw_merged_image_keeps_the_layers(self):
        # Raw merged planes of an RGB file with one alpha channel (4 planes of 32 bytes):
        # the layers open however early the planes end; the alpha channel becomes a
        # selection only when it is all there.
        layer = F.Layer("a", (0, 0, 4, 8), F.rgba_planes(F.pattern(4, 8, 9)))
        merged = [np.full((4, 8), v, np.uint8) for v in (1, 2, 3, 200)]
        whole = F.psd(8, 4, [layer], merged, merged_compression=0)
        planes_at = len(whole) - 4 * 32
        with tempfile.TemporaryDirectory() as tmp:
            for name, end, masks in (("whole", len(whole), 1), ("alpha cut", len(whole) - 5, 0),
                                     ("colour cut", planes_at + 40, 0), ("compression cut", planes_at - 1, 0)):
                with self.subTest(name):
                    path = os.path.join(tmp, "short.psd")
                    with open(path, "wb") as f:
                        f.write(whole[:end])
                    a = attrs(path)
                    self.assertEqual([l["title"] for l in a["layers"]], ["a"])
                    self.assertEqual(sum(m["image"] for m in a["masks"]), masks)


@unittest.skipUnless(CONVERT, "ImageMagick is not installed")
class ZipLayers(unittest.TestCase):
    def test_zip_layers_open_from_the_merged_picture_with_a_notice(self):
        with tempfile.TemporaryDirectory() as tmp:
            a, b, path = (os.path.join(tmp, n) for n in ("a.png", "b.png", "zip.psd"))
            subprocess.run([CONVERT, "-size", "40x30", "gradient:red-blue", "PNG24:" + a], check=True)
            subprocess.run([CONVERT, "-size", "40x30", "xc:none", "-fill", "green", "-draw", "circle 20 15 20 5",
                            "PNG32:" + b], check=True)
            subprocess.run([CONVERT, a, b, path], check=True)  # ImageMagick's default: ZIP layer channels
            psd = PSDImage.open(path)
            data = psd._record.layer_and_mask_information.layer_info.channel_image_data
            self.assertTrue(any(int(c.compression) >= 2 for d in data for c in d))
            rc, out, err = run("psd-attrs", path)
            self.assertEqual(rc, 0, err)
            self.assertIn("notice: The layers of zip.psd could not be read", err)
            layers = json.loads(out)["layers"]
            self.assertEqual([(l["title"], l["size"]) for l in layers], [("Background", [40, 30])])
            px = layer_bgra(path, 0, (40, 30))
            ref = subprocess.run([CONVERT, path + "[0]", "-depth", "8", "rgba:-"], capture_output=True,
                                 check=True).stdout
            np.testing.assert_array_equal(px[:, :, [2, 1, 0, 3]], np.frombuffer(ref, np.uint8).reshape(30, 40, 4))


# ---- thumbnails and previews ---------------------------------------------------------------

class Previews(unittest.TestCase):
    def test_thumbnail_and_capped_preview(self):
        with tempfile.TemporaryDirectory() as tmp:
            big_w, big_h = 3000, 1200
            planes = [np.full((big_h, big_w), v, np.uint8) for v in (200, 100, 50)]
            bare = os.path.join(tmp, "bare.psd")
            with open(bare, "wb") as f:
                f.write(F.psd(big_w, big_h, [], planes))
            rc, _, _ = run("psd-thumb", bare, os.path.join(tmp, "t.png"))
            self.assertEqual(rc, 14)  # no thumbnail
            rc, out, err = run("psd-preview", bare, 126, os.path.join(tmp, "p.png"))
            self.assertEqual(rc, 0, err)
            pw, ph, sw, sh = map(int, out.split())
            self.assertLessEqual(max(pw, ph), 126)
            self.assertEqual((sw, sh), (big_w, big_h))
            px = np.asarray(Image.open(os.path.join(tmp, "p.png")).convert("RGB"))
            self.assertTrue((px == [200, 100, 50]).all())

            # Our written file carries a JPEG thumbnail that the preview takes.
            ours = os.path.join(tmp, "ours.psd")
            rc, _, err = run("psd-save", bare, ours)
            self.assertEqual(rc, 0, err)
            rc, out, err = run("psd-thumb", ours, os.path.join(tmp, "t.png"))
            self.assertEqual(rc, 0, err)
            self.assertEqual(out.split(), [str(big_w), str(big_h)])
            thumb = Image.open(os.path.join(tmp, "t.png"))
            self.assertEqual(thumb.size, (128, 51))  # 3000 x 1200 fitted into 128 x 128
            self.assertLessEqual(int(np.abs(np.asarray(thumb.convert("RGB")).astype(int) - [200, 100, 50]).max()), 3)


# ---- damaged files -------------------------------------------------------------------------

def damaged_cases():
    """{name: (bytes, readers that must refuse it)}: "doc" the layered reader (doc-info),
    "flat" the merged-image reader (image-copy), which passes over the layers by length."""
    good = F.psd(8, 4, [F.Layer("a", (0, 0, 4, 8), F.rgba_planes(F.pattern(4, 8, 9)))],
                 [np.zeros((4, 8), np.uint8)] * 3)
    flat = F.psd(4, 2, [], [np.zeros((2, 4), np.uint8)] * 3)
    head = flat[:26]
    merged_at = len(flat) - (2 + 6 * 2 + 6 * 2)  # compression, 6 counts, 6 rows of 2 bytes
    section_end = 26 + 4 + 4 + 4 + struct.unpack(">I", good[34:38])[0]
    both, doc = ("doc", "flat"), ("doc",)
    cases = {
        "empty": (b"", both),
        "signature": (b"8BPX" + good[4:], both),
        "version 2": (good[:4] + F.be16(2) + good[6:], doc),
        "16-bit": (head[:22] + F.be16(16) + flat[24:], both),
        "cmyk": (head[:24] + F.be16(4) + flat[26:], both),
        "huge side": (head[:14] + F.be32(0x7FFFFFFF) + F.be32(0x7FFFFFFF) + flat[22:], both),
        "colour data beyond end": (head + F.be32(0xFFFFFFF0), both),
        "resources beyond end": (head + F.be32(0) + F.be32(1000), both),
        "bad resource signature": (head + F.be32(0) + F.be32(12) + b"XXXX" + b"\0" * 8 + F.be32(0), doc),
        "compression 3": (flat[:merged_at] + F.be16(3) + flat[merged_at + 2:], both),
        "cut in the counts": (flat[:merged_at + 5], both),
        "layer count beyond records": (good[:38 + 4] + F.be16(0x7FFF) + good[38 + 6:], doc),
    }
    for cut in range(26, len(good), 7):
        cases[f"cut at {cut}"] = (good[:cut], both if cut < section_end else ("flat",))
    rec = 38 + 4 + 4 + 2  # header, colour data, resources, section and info lengths, count
    cases["layer rect huge"] = (good[:rec] + struct.pack(">iiii", -2**31, -2**31, 2**31 - 1, 2**31 - 1)
                                + good[rec + 16:], doc)
    cases["channel length huge"] = (good[:rec + 18 + 2] + F.be32(0xFFFFFFFF) + good[rec + 18 + 6:], doc)
    cases["channel count 0x7fff"] = (good[:rec + 16] + F.be16(0x7FFF) + good[rec + 18:], doc)
    # the first channel's compression word made 2
    first_channel = good.index(F.plane_data(F.rgba_planes(F.pattern(4, 8, 9))[-1], 1), rec)
    # ZIP layers open from the merged image, which here is unreadable too
    zip_layers = good[:first_channel] + F.be16(2) + good[first_channel + 2:]
    merged = len(good) - (2 + 3 * 4 * 2 + 3 * 4 * 2)  # compression, 12 counts, 12 rows of 2 bytes
    cases["layer compression 2"] = (zip_layers[:merged] + F.be16(3) + zip_layers[merged + 2:], doc)
    return cases


# The layered reader's code for some of them: 9 short, 15 compression, 20 not readable.
DOC_CODES = {"signature": 20, "version 2": 20, "colour data beyond end": 20, "compression 3": 15,
             "cut in the counts": 9, "layer compression 2": 15, "16-bit": 20, "huge side": 20}


# What the layered reader says was wrong, in words, for some of them.
DOC_REASONS = {"version 2": "declares PSD version 2; this program reads version 1",
               "16-bit": "declares 16 bits a channel", "cmyk": "colour mode 4",
               "huge side": "declares a picture of 2147483647 \u00d7 2147483647 pixels; the largest is 10000",
               "layer count beyond records": "declares 32767 layers"}


def run_reader(kind, path, tmp):
    if kind == "doc":
        return run("doc-info", path)
    return run("image-copy", path, os.path.join(tmp, "o.png"))


class DamagedFiles(unittest.TestCase):
    def test_readers_refuse_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, (data, refusing) in damaged_cases().items():
                path = os.path.join(tmp, "x.psd")
                with open(path, "wb") as f:
                    f.write(data)
                for kind in refusing:
                    with self.subTest(name=name, reader=kind):
                        rc, out, err = run_reader(kind, path, tmp)
                        self.assertGreater(rc, 0, out)
                        if kind == "doc" and name in DOC_CODES:
                            self.assertEqual(rc, DOC_CODES[name], err)
                        if kind == "doc" and name in DOC_REASONS:
                            self.assertIn(DOC_REASONS[name], err)
                        self.assertLess(rc, 64, err)  # a status, not a crash or a usage error
                        self.assertIn("cannot", err)

    def test_packed_rows_longer_than_the_row(self):
        # Every packed row claims 65,535 bytes for a 4-pixel row: the rows are cut to
        # their width, nothing is written beyond the row buffers.
        flat = F.psd(4, 2, [], [np.zeros((2, 4), np.uint8)] * 3)
        merged_at = len(flat) - (2 + 6 * 2 + 6 * 2)
        row = bytes([0x81, 0x7F]) + bytes([0x80]) * 65533
        data = flat[:merged_at] + F.be16(1) + F.be16(len(row)) * 6 + row * 6
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "x.psd")
            with open(path, "wb") as f:
                f.write(data)
            for kind in ("doc", "flat"):
                rc, _, err = run_reader(kind, path, tmp)
                self.assertEqual(rc, 0, err)
            rc, _, err = run("image-copy", path, os.path.join(tmp, "o.rgba"))
            with open(os.path.join(tmp, "o.rgba"), "rb") as f:
                self.assertEqual(f.read(), bytes([0x7F, 0x7F, 0x7F, 255]) * 8)

    def test_more_layers_than_memory_holds(self):
        # 700 empty records of a 10000 x 10000 paper: refused at once as out of memory
        # (the layers would need gigabytes of block tables), not made one by one.
        data = F.psd(10000, 10000, [F.Layer("e")] * 700, [np.zeros((1, 1), np.uint8)] * 3, merged_compression=0)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "x.psd")
            with open(path, "wb") as f:
                f.write(data)
            rc, _, err = run("doc-info", path, timeout=30)
            self.assertEqual(rc, 1, err)
            self.assertIn("out of memory", err)

    def test_more_entries_than_a_document_holds(self):
        # One layer inside 6000 nested sets: 12001 entries, past the 10000 a document holds.
        # Refused with the reason before any record is read (made one by one, they took
        # over a gigabyte), so a cap of 100 MB is ample.
        n = 6000
        layers = [F.Layer("", divider=3)] * n + [F.Layer("in", (0, 0, 2, 2), F.rgba_planes(F.pattern(2, 2, 8)))]
        layers += [F.Layer("g", divider=1)] * n
        data = F.psd(8, 8, layers, [np.zeros((8, 8), np.uint8)] * 3)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "deep.psd")
            with open(path, "wb") as f:
                f.write(data)
            rc, out, err = run_served(("doc-info", path), timeout=30,
                                      as_limit=None if SANITIZED else 100 << 20)
            err = err.decode()
            self.assertEqual(rc, 20, err)
            self.assertIn("12001 layers and layer set entries; a document holds at most 10000", err)

    def test_missing_file(self):
        rc, _, err = run("doc-info", "/nonexistent/x.psd")
        self.assertEqual(rc, 4)
        self.assertIn("not found", err)


if __name__ == "__main__":
    unittest.main()
