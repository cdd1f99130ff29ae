"""zvtool filter: the colour adjustments, hue/saturation and the Gaussian blur against
ImageMagick, PIL and values worked by hand from the kernels' formulas, and every filter
played back from its recording into a new document."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

HAVE_IM = shutil.which("convert") is not None and shutil.which("compare") is not None


def rgba(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGBA")).astype(np.int32)


# The colour adjustments worked from their formulas (16.16 levels curves, single-precision
# powers, integer hue/lightness/saturation), for records drawn at random.
F32 = np.float32


def _round_away(x):
    return int(np.floor(x + 0.5)) if x >= 0 else -int(np.floor(-x + 0.5))


def _tdiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def _level_fix(v):
    return min(int(v * 65536 / 255 + 0.5), 65536)


def _level_curve(x, b, g, w, ob, ow, linear):
    t = _round_away((x - b) / (w - b) * 65536)
    if linear:
        m = (g + 1) // 2
        u = (_round_away(((t - m) * 32768 >> 16) / (65536 - m) * 65536) + 32768 if m < t
             else _round_away((t * 32768 >> 16) / m * 65536))
    else:
        t = min(max(t, 0), 65536)
        if g <= 65536:
            u = int(F32(F32(t) / F32(65536)) ** F32(F32(g) / F32(65536)) * F32(65536))
        else:
            u = 65536 - int(F32(F32(65536 - t) / F32(65536)) ** F32(F32(131072 - g) / F32(65536)) * F32(65536))
    u = min(max(u, 0), 65536)
    return min(max(ob + (u * (ow - ob) >> 16), 0), 65536)


def levels_table(channels, linear):
    cv = [(_level_fix(b), int(m * 655.36 + 0.5), _level_fix(w), _level_fix(ob), _level_fix(ow))
          for (b, m, w, ob, ow) in channels]
    t = np.zeros((256, 3), np.int64)
    for i in range(256):
        for c in (1, 2, 3):
            z = _level_curve(_level_curve(_level_fix(i), *cv[c], linear), *cv[0], linear)
            t[i, c - 1] = min(int(z * 255 / 65536 + 0.5), 255)
    return t


def contrast_table(b, k, linear):
    if linear:
        n, d = 65536, 65536
        if k < 0:
            n = min(65536 + _tdiv(k * 65536 + 50, 100), 65536)
        else:
            d = 65536 - min(_tdiv(k * 65436 + 50, 100), 65535)
        return np.array([min(max(_tdiv((i + b - 127) * n, d) + b + 127, 0), 255) for i in range(256)])

    def g(v):
        f = F32(1) - F32(0.007) * F32(abs(v))
        return F32(1) / f if v >= 0 else f
    dd = [F32(F32(F32(i) / F32(255)) ** g(-b)) - F32(i) / F32(255) for i in range(256)]
    for i in range(128):
        e = F32(i) / F32(127)
        dd[i] = F32(dd[i] + F32(F32(e ** g(k)) - e))
        dd[i + 128] = F32(dd[i + 128] + F32(F32(e ** g(-k)) - e))
    return np.array([min(max(int(F32(F32(i) + dd[i] * F32(255))), 0), 255) for i in range(256)])


def rgb_to_hsl(r, g, b):
    r, g, b = ((v * 0x80810000) >> 23 for v in (r, g, b))
    hi, lo = max(r, g, b), min(r, g, b)
    if hi == lo:
        return 0, hi * 255 >> 16, 0
    d = hi - lo
    h = (_tdiv((g - b) * 60, d) if r == hi else _tdiv((b - r) * 60, d) + 120 if g == hi
         else _tdiv((r - g) * 60, d) + 240)
    h += 360 if h < 0 else 0
    s = d * 255 // (0x20000 - hi - lo) if (hi + lo) * 255 > 0xFFFFFF else d * 255 // (hi + lo)
    return h, ((hi + lo) * 255) >> 17, s


def hsl_to_rgb(h, light, s):
    if s == 0:
        return light, light, light
    t = h * 1092
    f = (t & 0xFFFF) - 0x8000
    c = s * (2 * (255 - light) if light > 127 else 2 * light) // 255
    lo = light - c // 2
    hi, up, down = lo + c, light + (c * f >> 16), (light * 65536 - c * f) >> 16
    return [(hi, up, lo), (down, hi, lo), (lo, hi, up), (lo, down, hi), (up, lo, hi), (hi, lo, down)][t >> 16]


def hsl_pixels(src, hue, sat, light, colourise, linear):
    h = (hue + 360) % 360
    if colourise:
        sat_t = [min(max(_tdiv(sat * 255 + 50, 100), 0), 255)] * 256
    elif sat < 0:
        sat_t = [min(max(int(F32(F32(i) - F32(i * -sat) / F32(100))), 0), 255) for i in range(256)]
    elif sat > 0:
        den = F32(255) - F32(sat) * F32(253) / F32(100)
        sat_t = [min(int(F32(F32(i) / den * F32(255) + F32(0.5))), 255) for i in range(256)]
    else:
        sat_t = list(range(256))
    a = (abs(light) * 255 + 50) // 100
    lin = [min(max(i - (a * i + 127) // 255 + (a if light > 0 else 0), 0), 255) for i in range(256)]
    q = F32(1) - F32(0.007) * F32(abs(light))
    lo, hi = 128 - light, light + 127
    curve = [int(F32(F32(F32(i) / F32(lo)) ** (F32(1) / q)) * F32(128)) for i in range(lo + 1)]
    curve += [int(F32(F32(F32(k) / F32(hi)) ** q) * F32(127) + F32(128)) for k in range(1, hi + 1)]
    convert = not linear or h or sat or colourise
    out = src.copy()
    for y, x in np.ndindex(src.shape[:2]):
        r, g, b = (int(v) for v in src[y, x, :3])
        if convert:
            ph, pl, ps = rgb_to_hsl(r, g, b)
            r, g, b = hsl_to_rgb(h if colourise else (h + ph) % 360, pl if linear else curve[pl], sat_t[ps])
        out[y, x, :3] = (lin[r], lin[g], lin[b]) if linear else (r, g, b)
    return out


class FilterTool(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        rng = np.random.default_rng(7)
        # A smooth picture with detail, opaque, and the same with a translucent right half.
        y, x = np.mgrid[0:48, 0:64]
        pic = np.stack([(x * 4) % 256, (y * 5) % 256, (x * y) % 256, np.full_like(x, 255)], axis=2)
        pic[8:20, 30:50, :3] = rng.integers(0, 256, (12, 20, 3))
        self.opaque = self.save("opaque.png", pic)
        pic2 = pic.copy()
        pic2[:, 40:, 3] = (x[:, 40:] * 7) % 256
        self.translucent = self.save("translucent.png", pic2)
        # A grey ramp: column i holds value i.
        ramp = np.zeros((2, 256, 4), np.int32)
        ramp[..., 0] = ramp[..., 1] = ramp[..., 2] = np.arange(256)
        ramp[..., 3] = 255
        self.ramp = self.save("ramp.png", ramp)

    def tearDown(self):
        self.tmp.cleanup()

    def save(self, name, arr):
        path = os.path.join(self.dir, name)
        Image.fromarray(arr.astype(np.uint8), "RGBA").save(path)
        return path

    def run_filter(self, spec, src, *extra):
        out = os.path.join(self.dir, "out.png")
        zvtool("filter", *spec.split(), src, out, *extra)
        return rgba(out), out

    def ramp_row(self, spec):
        got, _ = self.run_filter(spec, self.ramp)
        return got[0, :, :3]

    @unittest.skipUnless(HAVE_IM, "ImageMagick is not installed")
    def test_negative_matches_imagemagick_and_keeps_alpha(self):
        _, out = self.run_filter("negative", self.opaque)
        ref = os.path.join(self.dir, "ref.png")
        subprocess.run(["convert", self.opaque, "-channel", "RGB", "-negate", ref], check=True)
        p = subprocess.run(["compare", "-metric", "AE", out, ref, "null:"], capture_output=True)
        self.assertEqual(p.stderr.decode().strip(), "0")
        src = rgba(self.translucent)
        got, _ = self.run_filter("negative", self.translucent)
        np.testing.assert_array_equal(got[..., 3], src[..., 3])
        np.testing.assert_array_equal(got[..., :3], 255 - src[..., :3])

    def test_monochrome_is_the_integer_luminance(self):
        src = rgba(self.opaque)
        got, out = self.run_filter("monochrome", self.opaque)
        y = (src[..., 0] * 19595 + src[..., 1] * 38469 + src[..., 2] * 7472) >> 16
        for c in range(3):
            np.testing.assert_array_equal(got[..., c], y)
        if HAVE_IM:
            ref = os.path.join(self.dir, "gray.png")
            subprocess.run(["convert", self.opaque, "-grayscale", "Rec601Luma", "-depth", "8", ref], check=True)
            self.assertLessEqual(int(np.abs(rgba(ref)[..., 0] - y).max()), 1)

    def test_tables_by_hand(self):
        cases = [
            ("posterize levels=4", {63: 0, 64: 85, 127: 85, 128: 170, 191: 170, 192: 255}),
            ("posterize levels=2", {0: 0, 127: 0, 128: 255, 255: 255}),
            ("threshold threshold=128", {127: 0, 128: 255}),
            ("threshold threshold=1", {0: 0, 1: 255}),
            ("brightness-contrast brightness=50 linear=1", {0: 100, 100: 200, 155: 255, 255: 255}),
            ("brightness-contrast contrast=-100 linear=1", {0: 127, 128: 127, 255: 127}),
            ("brightness-contrast", {i: i for i in (0, 1, 77, 128, 254, 255)}),
            ("levels linear=1", {i: i for i in range(256)}),
            ("levels linear=0", {i: i for i in range(256)}),
            ("levels out-black=255 out-white=0", {0: 255, 255: 0}),
            ("levels middle=50 linear=1", {64: 128}),
        ]
        for spec, expect in cases:
            with self.subTest(spec=spec):
                row = self.ramp_row(spec)
                for i, v in expect.items():
                    self.assertTrue((row[i] == v).all(), f"{spec}: {i} -> {row[i]}, want {v}")

    def test_hue_saturation_lightness(self):
        src = rgba(self.opaque)
        got, _ = self.run_filter("hsl saturation=-100", self.opaque)
        self.assertTrue((got[..., 0] == got[..., 1]).all() and (got[..., 1] == got[..., 2]).all())
        got, _ = self.run_filter("hsl lightness=100 linear=1", self.opaque)
        self.assertTrue((got[..., :3] == 255).all())
        got, _ = self.run_filter("hsl lightness=-100 linear=1", self.opaque)
        self.assertTrue((got[..., :3] == 0).all())
        h0, _ = self.run_filter("hsl hue=0 saturation=20", self.opaque)
        h360, _ = self.run_filter("hsl hue=360 saturation=20", self.opaque)
        np.testing.assert_array_equal(h0, h360)
        same, _ = self.run_filter("hsl hue=360", self.translucent)
        np.testing.assert_array_equal(same, rgba(self.translucent))
        np.testing.assert_array_equal(got[..., 3], src[..., 3])

    def test_levels_contrast_and_hsl_follow_their_formulas_for_random_records(self):
        rng = np.random.default_rng(5)
        ramp = rgba(self.ramp)
        colours = ramp.copy()
        colours[0, :, 1] = (np.arange(256) * 7) % 256
        colours[0, :, 2] = 255 - np.arange(256)
        colours[1] = colours[0, ::-1]
        src = self.save("colours.png", colours)
        names = ["", "red.", "green.", "blue."]
        for _ in range(6):
            chans = []
            for _c in range(4):
                b = int(rng.integers(0, 200))
                chans.append((b, int(rng.integers(1, 200)), int(rng.integers(b + 1, 256)), int(rng.integers(0, 256)),
                              int(rng.integers(0, 256))))
            linear = int(rng.integers(0, 2))
            spec = "levels " + " ".join(f"{n}black={b} {n}middle={m} {n}white={w} {n}out-black={ob} {n}out-white={ow}"
                                        for n, (b, m, w, ob, ow) in zip(names, chans)) + f" linear={linear}"
            t = levels_table(chans, linear)
            want = np.stack([t[colours[..., c], c] for c in range(3)], axis=2)
            with self.subTest(spec=spec):
                np.testing.assert_array_equal(self.run_filter(spec, src)[0][..., :3], want)
        for _ in range(6):
            b, k, linear = int(rng.integers(-100, 101)), int(rng.integers(-100, 101)), int(rng.integers(0, 2))
            spec = f"brightness-contrast brightness={b} contrast={k} linear={linear}"
            with self.subTest(spec=spec):
                np.testing.assert_array_equal(self.ramp_row(spec)[:, 0], contrast_table(b, k, linear))
        pic = rgba(self.opaque)[::3, ::3]
        small = self.save("small.png", pic)
        for hue, sat, light, col, linear in [(-76, 59, 12, 0, 0), (139, 80, 96, 0, 1), (40, 70, -30, 1, 0),
                                             (-120, -45, 0, 0, 1), (0, 0, -60, 0, 0)]:
            spec = f"hsl hue={hue} saturation={sat} lightness={light} colourise={col} linear={linear}"
            with self.subTest(spec=spec):
                got, _ = self.run_filter(spec, small)
                np.testing.assert_array_equal(got, hsl_pixels(pic, hue, sat, light, col, linear))

    def test_gaussian_blur(self):
        got, _ = self.run_filter("gaussian-blur radius=2", self.opaque, "--threads", "1")
        many, _ = self.run_filter("gaussian-blur radius=2", self.opaque, "--threads", "8")
        np.testing.assert_array_equal(got, many)
        odd, _ = self.run_filter("gaussian-blur radius=2", self.opaque, "--threads", "3")
        np.testing.assert_array_equal(got, odd)
        if HAVE_IM:
            ref = os.path.join(self.dir, "gauss.png")
            subprocess.run(["convert", self.opaque, "-morphology", "Convolve", "Gaussian:6x2", "-depth", "8", ref],
                           check=True)
            diff = np.abs(got[6:-6, 6:-6, :3] - rgba(ref)[6:-6, 6:-6, :3])
            self.assertLessEqual(int(diff.max()), 1)
        tiny, _ = self.run_filter("gaussian-blur radius=0.1", self.translucent)
        np.testing.assert_array_equal(tiny, rgba(self.translucent))

    def test_every_filter_replays_to_the_same_bytes_and_undoes(self):
        specs = ["negative", "monochrome", "posterize levels=5", "threshold threshold=90 luma-rgb=1",
                 "brightness-contrast brightness=-30 contrast=40", "brightness-contrast brightness=20 linear=1",
                 "gamma red=0.6 green=1.4 blue=1.9", "levels black=10 middle=140 white=240 red.out-white=200",
                 "levels black=30 middle=60 linear=0", "hsl hue=-120 saturation=60 lightness=-40",
                 "hsl hue=50 saturation=70 colourise=1 linear=1", "gaussian-blur radius=3.5"]
        for spec in specs:
            for extra in ([], ["--select", "10", "5", "30", "20"]):
                with self.subTest(spec=spec, extra=extra):
                    out = os.path.join(self.dir, "r.png")
                    _, so, _ = zvtool("filter", *spec.split(), self.translucent, out, "--check-replay", "--check-undo",
                                      *extra)
                    self.assertIn(b"replay identical", so)
                    self.assertIn(b"undo restores", so)

    def im_diff(self, spec, im_args, src=None):
        src = src or self.opaque
        got, _ = self.run_filter(spec, src)
        ref = os.path.join(self.dir, "ref.png")
        subprocess.run(["convert", src, *im_args, ref], check=True)
        return np.abs(got - rgba(ref))

    @unittest.skipUnless(HAVE_IM, "ImageMagick is not installed")
    def test_neighbourhood_filters_match_imagemagick(self):
        exact = [("median radius=1", ["-statistic", "Median", "3x3"]),
                 ("median radius=2", ["-statistic", "Median", "5x5"]),
                 ("solarize", ["-channel", "RGB", "-solarize", "50%"]),
                 ("rotate-180", ["-rotate", "180"]),
                 ("flip-horizontal", ["-flop"]),
                 ("flip-vertical", ["-flip"])]
        for spec, args in exact:
            with self.subTest(spec=spec):
                self.assertEqual(int(self.im_diff(spec, args).max()), 0)
        d = self.im_diff("blur", ["-alpha", "off", "-define", "convolve:scale=!", "-morphology", "Convolve",
                                  "3x3:0,1,0 1,4,1 0,1,0"])
        self.assertLessEqual(int(d.max()), 1)

    @unittest.skipUnless(HAVE_IM, "ImageMagick is not installed")
    def test_turning_and_scaling_the_area(self):
        # An odd square turns a quarter on pixel centres: whole pixels, as ImageMagick turns them.
        rng = np.random.default_rng(3)
        sq = rng.integers(0, 256, (47, 47, 4))
        sq[..., 3] = 255
        square = self.save("square.png", sq)
        for name in ("rotate-area", "rotate-area2"):
            for sampling in ("0", "1"):
                for angle in ("90", "-90", "180", "-180"):
                    with self.subTest(name=name, sampling=sampling, angle=angle):
                        d = self.im_diff(f"{name} angle={angle} sampling={sampling}", ["-rotate", angle], square)
                        self.assertEqual(int(d.max()), 0)
        # Identities: no turn, and the rectangle's own size, leave every byte.
        for spec in ("rotate-area angle=0", "rotate-area2 angle=720", "scale-area width=64 height=48",
                     "scale-area2 width=64 height=48 sampling=0"):
            with self.subTest(spec=spec):
                got, _ = self.run_filter(spec, self.translucent)
                self.assertTrue((got == rgba(self.translucent)).all())
        d = self.im_diff("scale-area width=-64 height=-48", ["-rotate", "180"])
        self.assertEqual(int(d.max()), 0)

    def test_stylize_on_a_flat_area(self):
        flat = self.save("flat.png", np.tile(np.array([60, 90, 120, 200]), (12, 16, 1)))
        for spec, want in (("emboss", 127), ("emboss angle=-100 height=9 amount=400", 127), ("find-edges", 255)):
            with self.subTest(spec=spec):
                got, _ = self.run_filter(spec, flat)
                self.assertTrue((got[..., :3] == want).all())
                self.assertTrue((got[..., 3] == 200).all())

    def test_neighbourhood_filters_replay_to_the_same_bytes(self):
        # Angles beyond a signed byte check the motion blur's whole recorded angle.
        specs = ["median radius=2", "noise amount=40 seed=7", "noise amount=30 grey=1 seed=9", "mosaic size=5",
                 "sharpen", "sharpen-strong", "sharpen-custom amount=0.5", "blur", "blur-strong",
                 "motion-blur angle=150 distance=20", "motion-blur angle=-170 distance=7 variant=1",
                 "radial-blur amount=30 x=5 y=-3", "solarize", "emboss angle=-45 height=7.5 amount=250",
                 "find-edges", "flip-horizontal", "flip-vertical", "rotate-180",
                 "tiles colour1=4294901760 colour2=4278190335",
                 "tiles squares=0 size=9 three=1 colour1=4294901760 colour2=2147483903 colour3=4278255360",
                 "halftone size=5 red=-30", "polar", "polar to-rect=1", "wave nx=3 ny=0 ax=20 phase=1.5",
                 "twirl angle=-300 sampler=0", "twirl",
                 "diffuse amount=3 seed=5", "diffuse amount=9 mode=1 radial=1 seed=77", "custom",
                 "custom matrix=" + ",".join(str(v) for v in range(-12, 13)) + " scale=7 offset=40",
                 "chromatic-aberration", "chromatic-aberration red.x=-50 blue.y=50",
                 "clouds seed=5 blend=17 roughness=600", "plasma seed=9 opacity=200",
                 "clouds-rock seed=5 band=20 contrast=300 tile-width=32 tile-height=24",
                 "rotate-area angle=30", "rotate-area2 angle=-75.5", "rotate-area angle=45 sampling=0",
                 "scale-area width=40 height=-30", "scale-area2 width=100 height=70",
                 "scale-area width=20 height=20 sampling=0"]
        for spec in specs:
            # The last selection is one pixel wide.
            for extra in ([], ["--select", "10", "5", "30", "20"], ["--select", "12", "3", "0", "9"]):
                with self.subTest(spec=spec, extra=extra):
                    out = os.path.join(self.dir, "r.png")
                    _, so, _ = zvtool("filter", *spec.split(), self.translucent, out, "--check-replay", "--check-undo",
                                      *extra)
                    self.assertIn(b"replay identical", so)
                    self.assertIn(b"undo restores", so)

    def test_chromatic_aberration_shifts_each_channel(self):
        src = rgba(self.translucent)
        got, _ = self.run_filter("chromatic-aberration red.x=3 red.y=0 blue.x=-2 blue.y=1", self.translucent)
        h, w = src.shape[:2]
        ys, xs = np.mgrid[0:h, 0:w]
        r = src[ys, np.clip(xs - 3, 0, w - 1)]
        g = src
        b = src[np.clip(ys - 1, 0, h - 1), np.clip(xs + 2, 0, w - 1)]
        # Each channel flattened over white by its own source pixel's alpha.
        over = lambda p, c: (p[..., c] * p[..., 3] + (255 - p[..., 3]) * 255) // 255  # noqa: E731
        np.testing.assert_array_equal(got[..., 0], over(r, 0))
        np.testing.assert_array_equal(got[..., 1], over(g, 1))
        np.testing.assert_array_equal(got[..., 2], over(b, 2))
        np.testing.assert_array_equal(got[..., 3], src[..., 3])

    def test_plasma_grey_is_the_clouds_of_black_and_white(self):
        grey, _ = self.run_filter("plasma seed=42 grey=1 opacity=255 roughness=300", self.translucent)
        clouds, _ = self.run_filter("clouds seed=42 colour1=4278190080 colour2=4294967295 opacity=255 roughness=300",
                                    self.translucent)
        np.testing.assert_array_equal(grey, clouds)
        again, _ = self.run_filter("clouds seed=42 colour1=4278190080 colour2=4294967295 opacity=255 roughness=300",
                                   self.translucent)
        np.testing.assert_array_equal(again, clouds)

    def test_sharpen_custom_zero_and_noise_zero_change_nothing(self):
        for spec in ("sharpen-custom amount=0", "noise amount=0 seed=3", "wave ax=0 ay=0", "twirl angle=0",
                     "chromatic-aberration red.x=0 red.y=0 blue.x=0 blue.y=0"):
            with self.subTest(spec=spec):
                got, _ = self.run_filter(spec, self.translucent)
                np.testing.assert_array_equal(got, rgba(self.translucent))

    def test_a_selection_limits_the_filter(self):
        src = rgba(self.opaque)
        got, _ = self.run_filter("negative", self.opaque, "--select", "10", "5", "30", "20")
        # The rectangle selection takes both corner points in.
        inside = np.zeros(src.shape[:2], bool)
        inside[5:26, 10:41] = True
        np.testing.assert_array_equal(got[inside][:, :3], 255 - src[inside][:, :3])
        np.testing.assert_array_equal(got[~inside], src[~inside])

    def test_point_lights_follow_their_falloff_formulas(self):
        # A white point light at a quarter across, half down, 20 % of the longer side high,
        # reach 50 %: the current light adds 255 x cos(t pi/2)^2 with t = distance / reach,
        # the older one (code 39) (255 / 2 + 128) x cos(d / reach x pi/2)^2; neither
        # reaches past its range, and a lightness of 100 with white ambient adds nothing.
        src = rgba(self.opaque)
        h, w = src.shape[:2]
        y, x = np.mgrid[0:h, 0:w].astype(np.float64)
        M = max(w, h)
        fx, fy, fz = np.float32(w * 0.25), np.float32(h * 0.5), 20 * M / 100.0
        d = np.sqrt((fx - x) ** 2 + (fy - y) ** 2 + fz ** 2)
        keys = "ambient=4294967295 lightness=100 intensity=100 colour=4294967295 range=50 x=0.25 y=0.5 height=20"
        t = (d * np.float32(100.0 / (50 * M))).astype(np.float32)
        add = np.where(t < 1, np.trunc(255 * np.cos(t * np.pi / 2) ** 2), 0)
        got, _ = self.run_filter("lighting " + keys, self.opaque)
        want = np.clip(src[..., :3] + add[..., None], 0, 255)
        self.assertLessEqual(np.abs(got[..., :3] - want).max(), 1)
        np.testing.assert_array_equal(got[..., 3], src[..., 3])
        self.assertTrue((add == 0).any() and (add > 160).any())  # 255 cos(0.2 pi)^2 = 166 below the light
        # The older model measures from the light's place on the picture plane at height fz.
        reach = 50 * M / 100.0
        old = np.where(d < reach, (255 / 2 + 128) * np.cos(d / reach * np.pi / 2) ** 2, 0)
        got, _ = self.run_filter("lighting-old " + keys.replace("ambient=4294967295", "ambient=16777215"),
                                 self.opaque)
        want = np.clip(np.trunc(src[..., :3] + old[..., None]), 0, 255)
        self.assertLessEqual(np.abs(got[..., :3] - want).max(), 1)

    def test_bad_command_lines(self):
        out = os.path.join(self.dir, "x.png")
        for args in (["no-such", self.opaque, out], ["posterize", "levels=1", self.opaque, out],
                     ["posterize", "depth=3", self.opaque, out], ["gaussian-blur", "radius=abc", self.opaque, out],
                     ["mosaic", "size=0", self.opaque, out], ["motion-blur", "angle=181", self.opaque, out]):
            with self.subTest(args=args):
                st, _, _ = zvtool("filter", *args, check=False)
                self.assertEqual(st, 64)
        _, so, _ = zvtool("filter", "--list")
        self.assertIn(b"gaussian-blur radius=", so)
        self.assertIn(b"motion-blur distance=1 angle=0 variant=2", so)
        self.assertIn(b"median radius=8", so)
        self.assertIn(b"custom matrix=0,0,0,0,0,0,-2,-3,0,0,0,-3,4,3,0,0,0,3,2,0,0,0,0,0,0 scale=4 offset=0", so)
        st, _, _ = zvtool("filter", "custom", "scale=0", self.opaque, out, check=False)
        self.assertEqual(st, 2)
        self.assertIn(b"hsl hue=0 saturation=0 lightness=0 colourise=0 linear=0", so)


if __name__ == "__main__":
    unittest.main()
