"""An independent reading of the blend arithmetic, compared with `zvtool blend`.

Every kernel below is written from the formulas of the blend modes (division by 255 as
(x * 32897) >> 23, exact division where the formulas say div, the reciprocal table, the
soft-light power table, hue-chroma-luma in single precision), not from the engine's code.
Each mode and kernel family is run over seeded random pixels, weighted towards the edge
values, plus spot values worked out by hand.
"""
import math
import os
import random
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import SANITIZED, zvtool, serve_commands  # noqa: E402

serve_commands()

MODES = ["MUL", "ADD", "SUB", "STD", "SCR", "OVLY", "HARDLIGHT", "SOFTLIGHT", "DIF", "EXCLUSION", "DARK",
         "LIGHT", "BURN", "DODGE", "HUE", "SATURATION", "COLOR", "LUMINOSITY", "SUBNEG", "LINEARLIGHT",
         "VIVIDLIGHT", "PINLIGHT", "PASSTHROUGH"]
CASES = 150 if SANITIZED else 1200


def d255(x):
    """Division by 255 as multiply-and-shift, in unsigned 32-bit arithmetic."""
    return ((x * 32897) & 0xFFFFFFFF) >> 23


def lerp(a, b, w):
    """(b*w + a*(255 - w)) / 255."""
    return d255(b * w + a * (255 - w))


# ---- tables ---------------------------------------------------------------------------
def build_soft_light():
    t = [0] * 65536
    for s in range(256):
        e = (255 - s) / 128 if s < 128 else 128 / s
        for d in range(256):
            t[s * 256 + d] = min(255, math.floor((d / 255) ** e * 255 + 0.5))
    return t


def build_reciprocal():
    t = [None] * 256
    t[0] = (0, 0, 0)
    t[1] = (1, 0xFFFF, 16)
    for k in range(1, 8):
        t[1 << k] = (0, 0x8000, 15 + k)
    for n in range(3, 256):
        if t[n] is not None:
            continue
        shift = 16 + n.bit_length() - 1
        f = float(np.float32(2 ** shift / n))
        t[n] = (1 if f - math.floor(f) < 0.5 else 0, math.floor(f + 0.5), shift)
    return t


SOFT = build_soft_light()
RECIP = build_reciprocal()


def R(x, n):
    rnd, mul, shift = RECIP[n]
    return (((x + rnd) * mul) & 0xFFFFFFFF) >> shift


# ---- colour helpers (pixels as [b, g, r, a]) ----------------------------------------------
def luma(p):
    return (p[2] * 19595 + p[1] * 38469 + p[0] * 7472) >> 16


def lum3(r, g, b):
    return (r * 19595 + g * 38469 + b * 7472) >> 16


def is_gray(p):
    return p[0] == p[1] == p[2]


def chroma(p):
    return max(p[:3]) - min(p[:3])


def hue(p):
    b, g, r = p[0], p[1], p[2]
    mx, mn = max(r, g, b), min(r, g, b)
    if r == mx:
        h = round((g - b) * 60 / (mx - mn))
    elif g == mx:
        h = round((b - r) * 60 / (mx - mn)) + 120
    else:
        h = round((r - g) * 60 / (mx - mn)) + 240
    return h + 360 if h < 0 else h


F = np.float32
WEIGHT = {"r": F(0.2989), "g": F(0.5866), "b": F(0.1145)}
SECTORS = [("r", "g", "b"), ("g", "r", "b"), ("g", "b", "r"), ("b", "g", "r"), ("b", "r", "g"), ("r", "b", "g")]


def hcy_to_bgr(h, c, y):
    """Hue-chroma-luma to [b, g, r], in single precision."""
    if c == 0:
        return [y, y, y]
    k = h // 60
    if k > 5:
        return [0, 0, 0]
    C = F(c) / F(255)
    Y = F(y) / F(255)
    H = F(1) - abs(F(h % 120) / F(60) - F(1))
    X = H * C
    big, mid, small = SECTORS[k]
    wmax, wmid = WEIGHT[big], WEIGHT[mid]
    E = Y - (wmax * C + wmid * X)
    if E >= 0:
        vals = {big: C + E, mid: X + E, small: E}
        if C + E > F(1):
            C2 = (F(1) - Y) / (F(1) - wmax - wmid * H)
            X2 = H * C2
            E2 = Y - (wmax * C2 + wmid * X2)
            vals = {big: C2 + E2, mid: X2 + E2, small: E2}
    else:
        top = Y / (wmax + wmid * H)
        vals = {big: top, mid: H * top, small: F(0)}
    return [int(np.rint(vals[ch] * F(255))) for ch in ("b", "g", "r")]


# ---- B(d, s) of the compositing kernels -------------------------------------------------------
def vivid(d, s):
    if s == 255:
        return 255
    if s >= 128:
        return min(255, (d * 255 // (255 - s)) >> 1)
    if s == 0:
        return 0
    return 255 - min(255, ((255 - d) * 255 // s) >> 1)


SEP_B = {
    "SUB": lambda d, s: max(0, d - s),
    "SCR": lambda d, s: d255((65025 - (255 - d) * (255 - s))),
    "OVLY": lambda d, s: d255(2 * d * s) if d < 128 else d255(65025 - 2 * (255 - d) * (255 - s)),
    "HARDLIGHT": lambda d, s: d255(2 * d * s) if s < 128 else (2 * d + 2 * s - 255 - d255(2 * d * s)) % 256,
    "SOFTLIGHT": lambda d, s: SOFT[s * 256 + d],
    "DIF": lambda d, s: abs(d - s),
    "EXCLUSION": lambda d, s: (d + s - d255(2 * d * s)) % 256,
    "DARK": min,
    "LIGHT": max,
    "BURN": lambda d, s: (255 if d == 255 else 0) if s == 0 else 255 - min(255, (255 - d) * 255 // s),
    "DODGE": lambda d, s: (255 if d > 0 else 0) if s == 255 else min(255, d * 255 // (255 - s)),
    "LINEARLIGHT": lambda d, s: min(255, max(0, d + 2 * s - 256)),
    "VIVIDLIGHT": vivid,
    "PINLIGHT": lambda d, s: min(max(d, 2 * s - 255), 2 * s),
}


def blend_colour(mode, d, s, legacy=False):
    """B(d, s) as [b, g, r]."""
    if mode in SEP_B:
        return [SEP_B[mode](d[i], s[i]) for i in range(3)]
    if mode == "HUE":
        return [luma(d)] * 3 if is_gray(s) else hcy_to_bgr(hue(s), chroma(d), luma(d))
    if mode == "SATURATION":
        if legacy:
            return hcy_to_bgr(0 if is_gray(d) else hue(d), chroma(s), luma(d))
        return list(d[:3]) if is_gray(d) else hcy_to_bgr(hue(d), chroma(s), luma(d))
    if mode == "COLOR":
        return hcy_to_bgr(0 if is_gray(s) else hue(s), chroma(s), luma(d))
    if mode == "LUMINOSITY":
        return hcy_to_bgr(0 if is_gray(d) else hue(d), chroma(d), luma(s))
    raise KeyError(mode)


def inverted(s):
    return [255 - s[0], 255 - s[1], 255 - s[2], s[3]]


# ---- fnBlt and fnMix -----------------------------------------------------------------------------
def blt(mode, d, s, w, legacy=False):
    if w == 0:
        return list(d)
    if mode == "MUL":
        if w == 255:
            return [d255(d[i] * s[i]) for i in range(3)] + [d[3]]
        k = [255 - d255((255 - s[i]) * w) for i in range(3)]
        return [d255(d[i] * k[i]) for i in range(3)] + [d[3]]
    if mode == "ADD":
        add = s[:3] if w == 255 else [d255(s[i] * w) for i in range(3)]
        return [min(255, d[i] + add[i]) for i in range(3)] + [d[3]]
    if mode == "SUB":
        sub = s[:3] if w == 255 else [d255(s[i] * w) for i in range(3)]
        return [max(0, d[i] - sub[i]) for i in range(3)] + [d[3]]
    if mode == "SUBNEG":
        return blt("SUB", d, inverted(s), w)
    if mode in ("STD", "PASSTHROUGH"):
        return [lerp(d[i], s[i], w) for i in range(3)] + [d[3]]
    if mode == "SATURATION" and not legacy and is_gray(d):
        return list(d)
    b = blend_colour(mode, d, s, legacy)
    return [lerp(d[i], b[i], w) for i in range(3)] + [d[3]]


def mix(mode, d, s, w, legacy=False):
    dA = d[3]
    if mode == "PASSTHROUGH":
        colA = s[3]
        if w == 0 or colA == 0:
            return list(d)
        if w == 255 or dA == 0:
            return s[:3] + [d255(colA * w)]
        if dA == 255:
            return blt("STD", d, s, w)
        if legacy:
            return [lerp(d[i], s[i], w) for i in range(4)]
        sa, da = d255(colA * w), d255(dA * (255 - w))
        n = sa + da
        return [R(d[i] * da + s[i] * sa, n) for i in range(3)] + [n]
    if w == 0:
        return list(d)
    if mode == "SUBNEG":
        if dA == 0:
            return s[:3] + [w]
        return mix("SUB", d, inverted(s), w)
    if mode == "STD":
        if w == 255 or dA == 0:
            return s[:3] + [w]
        if dA == 255:
            return blt(mode, d, s, w)
        n = dA + w - d255(dA * w)
        da = d255(dA * (255 - w))
        return [R(d[i] * da + s[i] * w, n) for i in range(3)] + [n]
    if dA == 0:
        return s[:3] + [w]
    if dA == 255:
        return blt(mode, d, s, w, legacy)
    n = w + dA - d255(w * dA)
    if mode == "MUL":
        p = d255(dA * w)
        return [R(d[i] * dA + s[i] * w + (d255(d[i] * s[i]) - d[i] - s[i]) * p, n) for i in range(3)] + [n]
    if mode == "ADD":
        return [min(255, (d[i] * dA + s[i] * w) // n) for i in range(3)] + [n]
    if mode == "SATURATION" and not legacy and is_gray(d):
        v = d[:3]
    else:
        v = blend_colour(mode, d, s, legacy)
    out = []
    for i in range(3):
        V = lerp(v[i], s[i], 255 - dA)
        out.append(((255 - w) * d255(dA * d[i]) + w * V) // n)
    return out + [n]


# ---- fnPut, fnPutA and the merge kernels --------------------------------------------------------
def fix_mul(a, b):
    return (a * b) >> 16


def fix_sqrt(x):
    return round(math.sqrt(x / 65536) * 65536)


def soft_d(d):
    x = d * 65536 // 255
    D = fix_mul(fix_mul(16 * x - 12 * 65536, x) + 4 * 65536, x) if x <= 0x4000 else fix_sqrt(x)
    return (D * 255) >> 16


def soft_put(d, s):
    if s < 128:
        return (255 * d - (255 - 2 * s) * d255(d * (255 - d))) // 255
    return (255 * d + (2 * s - 255) * (soft_d(d) - d)) // 255


def vivid_put(d, s):
    if s >= 128:
        if s == 255:
            return 255
        a = d * 255 // (255 - s)
        return a >> 1 if a < 510 else 255
    if s == 0:
        return 0
    a = (255 - d) * 255 // s
    return 255 - (a >> 1) if a < 510 else 0


PUT_B = {
    "SCR": lambda d, s: d + s - d255(d * s),
    "OVLY": lambda d, s: (65025 - 2 * (255 - s) * (255 - d)) // 255 if d >= 128 else 2 * d * s // 255,
    "HARDLIGHT": lambda d, s: (65025 - 2 * (255 - d) * (255 - s)) // 255 if s >= 128 else 2 * d * s // 255,
    "SOFTLIGHT": soft_put,
    "DIF": lambda d, s: abs(d - s),
    "EXCLUSION": lambda d, s: d + s - 2 * d255(d * s),
    "DARK": min,
    "LIGHT": max,
    "BURN": SEP_B["BURN"],
    "DODGE": SEP_B["DODGE"],
    "PINLIGHT": SEP_B["PINLIGHT"],
    "LINEARLIGHT": SEP_B["LINEARLIGHT"],
    "VIVIDLIGHT": vivid_put,
}


def set_sat_lum(base, S, L):
    """base as [b, g, r, a]; returns [b, g, r, a] with the base's alpha."""
    b, g, r = base[0], base[1], base[2]
    lo, hi = min(r, g, b), max(r, g, b)
    clamp = lambda v: min(255, max(0, v))  # noqa: E731
    if S == 0 or hi == lo:
        return [clamp(L)] * 3 + [base[3]]
    tdiv = lambda a, q: int(a / q) if (a < 0) != (q < 0) else a // q  # noqa: E731  (truncating)
    rr, gg, bb = (tdiv((v - lo) * S, hi - lo) for v in (r, g, b))
    y = lum3(rr, gg, bb)
    diff = L - y
    if hi + diff <= 255:
        if diff < 0:
            rr, gg, bb = (tdiv(v * L, y) for v in (rr, gg, bb))
        else:
            rr, gg, bb = rr + diff, gg + diff, bb + diff
    else:
        v = 255 - L
        r0, g0, b0 = hi - rr, hi - gg, hi - bb
        u = lum3(r0, g0, b0)
        if u in (0, 1):
            u = 1
        rr, gg, bb = (255 - tdiv(c0 * v, u) for c0 in (r0, g0, b0))
    return [clamp(bb), clamp(gg), clamp(rr), base[3]]


def blend_pixel(d, c, w):
    if w == 0:
        return list(d)
    if w == 255:
        return list(c[:3]) + [d[3]]
    return [d255(c[i] * w + d[i] * (255 - w)) for i in range(3)] + [d[3]]


def put(mode, d, s, w):
    if mode == "MUL":
        return [d[i] * (255 - w * (255 - s[i]) // 255) // 255 for i in range(3)] + [d[3]]
    if mode == "ADD":
        return [min(255, d[i] + w * s[i] // 255) for i in range(3)] + [d[3]]
    if mode == "SUB":
        return [max(0, d[i] - w * s[i] // 255) for i in range(3)] + [d[3]]
    if mode in ("STD", "PASSTHROUGH"):
        return blend_pixel(d, s, w)
    if mode == "SUBNEG":
        if w == 0:
            return list(d)
        return [max(0, d[i] - d255((255 - s[i]) * w)) for i in range(3)] + [d[3]]
    if mode == "HUE":
        target = set_sat_lum(s, chroma(d), luma(d))
    elif mode == "SATURATION":
        target = set_sat_lum(d, chroma(s), luma(d))
    elif mode == "COLOR":
        target = set_sat_lum(s, chroma(s), luma(d))
    elif mode == "LUMINOSITY":
        target = set_sat_lum(d, chroma(d), luma(s))
    else:
        target = [PUT_B[mode](d[i], s[i]) for i in range(3)]
    return blend_pixel(d, target, w)


def put_a(mode, d, s, w):
    if mode in ("STD", "PASSTHROUGH"):
        return blend_pixel(d, s, d255(w * s[3]))
    return put(mode, d, s, w * s[3] // 255)


def put_on_transparent(d, c, w):
    if w == 0:
        return list(d)
    if w == 255:
        return list(c[:3]) + [255]
    if d[3] == 255:
        return blend_pixel(d, c, w)
    a = d[3] + d255((255 - d[3]) * w)
    out = blend_pixel(d, c, w * 255 // a)
    return out[:3] + [a]


NEUTRAL = {"BURN": 0xFF, "SUBNEG": 0xFF, "VIVIDLIGHT": 0xFF, "HUE": 0xFF, "SATURATION": 0xFF, "COLOR": 0xFF,
           "LUMINOSITY": 0xFF, "DODGE": 0, "EXCLUSION": 0, "OVLY": 0x7F, "HARDLIGHT": 0x7F, "SOFTLIGHT": 0x7F,
           "LINEARLIGHT": 0x7F, "PINLIGHT": 0x7F}


def merge(mode, d, s, w):
    dA, colA = d[3], s[3]
    e = d255(colA * w)
    if mode in ("STD", "PASSTHROUGH"):
        return put_on_transparent(d, s, e)
    if mode == "MUL":
        g = d255(dA * e)
        n = dA + e - g
        if n == 0:
            return d[:3] + [0]
        return [min(255, max(0, (d[i] * dA + s[i] * e - g * (s[i] + d[i] - d255(d[i] * s[i]))) // n))
                for i in range(3)] + [n]
    if mode in ("ADD", "SUB"):
        g = d255(dA * e)
        if dA + e == g:
            return list(d)
        n = 255 if dA and e else dA + e - g
        return [min(255, (d[i] * dA + s[i] * e) // n) for i in range(3)] + [n]
    n = dA + e - d255(dA * e)
    if n == 0:
        return d[:3] + [0]
    clamp = lambda v: min(255, max(0, v))  # noqa: E731
    if mode == "SCR":
        return [clamp((d[i] * dA + s[i] * e - d255(dA * e) * d255(d[i] * s[i])) // n) for i in range(3)] + [n]
    if mode == "DIF":
        return [clamp((e * abs(255 * s[i] - dA * d[i]) + (255 - e) * dA * d[i]) // (255 * n))
                for i in range(3)] + [n]
    if mode == "DARK":
        out = []
        for i in range(3):
            m = dA * d[i] + 255 * (255 - dA)
            out.append(clamp((e * min(255 * s[i], m) + (255 - e) * m) // (255 * n)))
        return out + [n]
    if mode == "LIGHT":
        out = []
        for i in range(3):
            m = dA * d[i]
            out.append(clamp((e * max(255 * s[i], m) + (255 - e) * m) // (255 * n)))
        return out + [n]
    c0 = NEUTRAL[mode]
    work = blend_pixel([c0, c0, c0, 0], d, dA)
    work = put(mode, work, s, e)
    return [min(255, work[i] * 255 // n) for i in range(3)] + [n]


# ---- zvtool -----------------------------------------------------------------------------------------
EDGES = [0, 1, 2, 64, 127, 128, 129, 200, 253, 254, 255]


def random_cases(rng, count, mode):
    cases = []
    for _ in range(count):
        def byte():
            return rng.choice(EDGES) if rng.random() < 0.3 else rng.randrange(256)
        d = [byte() for _ in range(4)]
        s = [byte() for _ in range(4)]
        if rng.random() < 0.1:
            d[1] = d[2] = d[0]
        if rng.random() < 0.1:
            s[1] = s[2] = s[0]
        op = 255 if rng.random() < 0.5 else byte()  # runs of 255 reach the packed rows
        cases.append((d, s, op))
    return cases


def run_zvtool(mode, kernel, cases, legacy=False):
    text = "".join(" ".join(map(str, d + s + [op])) + "\n" for d, s, op in cases)
    args = ["blend", mode, "--kernel", kernel] + (["--legacy"] if legacy else [])
    _, out, _ = zvtool(*args, stdin=text.encode())
    return [list(map(int, line.split())) for line in out.decode().splitlines()]


def expected(mode, kernel, d, s, op, legacy=False):
    if kernel == "blt":
        return blt(mode, d, s, d255(op * s[3]), legacy)
    if kernel == "mix":
        w = op if mode == "PASSTHROUGH" else d255(op * s[3])
        return mix(mode, d, s, w, legacy)
    if kernel == "put":
        return put(mode, d, s, op)
    if kernel == "puta":
        return put_a(mode, d, s, op)
    return merge(mode, d, s, op)


class BlendOracle(unittest.TestCase):
    def check(self, mode, kernel, cases, legacy=False):
        got = run_zvtool(mode, kernel, cases, legacy)
        self.assertEqual(len(got), len(cases))
        for (d, s, op), g in zip(cases, got):
            want = expected(mode, kernel, d, s, op, legacy)
            if g != want:
                self.fail(f"{mode} {kernel}{' legacy' if legacy else ''}: d={d} s={s} opacity={op}: "
                          f"zvtool {g}, oracle {want}")

    def test_every_mode_and_kernel_family_matches_the_formulas(self):
        for kernel in ("mix", "blt", "put", "puta", "merge"):
            for mi, mode in enumerate(MODES):
                if SANITIZED and kernel != "mix" and mi % 4:
                    continue  # each instrumented run is slow to start; a quarter of the modes
                with self.subTest(mode=mode, kernel=kernel):
                    rng = random.Random(1000 * mi + len(kernel))
                    self.check(mode, kernel, random_cases(rng, CASES, mode))

    def test_every_channel_pair_at_full_weight(self):
        # All 65536 (d, s) pairs of each separable mode, three pairs to a pixel: at full
        # weight over an opaque destination the kernel shows B(d, s) itself (every entry
        # of the soft-light table included).
        pairs = [(d, s) for d in range(256) for s in range(256)]
        pairs += pairs[:(-len(pairs)) % 3]
        cases = [([pairs[i][0], pairs[i + 1][0], pairs[i + 2][0], 255],
                  [pairs[i][1], pairs[i + 1][1], pairs[i + 2][1], 255], 255) for i in range(0, len(pairs), 3)]
        separable = [m for m in MODES if m not in ("HUE", "SATURATION", "COLOR", "LUMINOSITY")]
        if SANITIZED:  # the sanitizers look for memory faults: a sample is enough
            cases = cases[::37]
            separable = ["SOFTLIGHT", "HARDLIGHT", "VIVIDLIGHT", "BURN"]
        for kernel in ("blt", "put"):
            for mode in separable:
                with self.subTest(mode=mode, kernel=kernel):
                    self.check(mode, kernel, cases)

    def test_older_saturation_and_pass_through_kernels(self):
        for mode, kernel in (("SATURATION", "blt"), ("SATURATION", "mix"), ("PASSTHROUGH", "mix")):
            with self.subTest(mode=mode, kernel=kernel):
                self.check(mode, kernel, random_cases(random.Random(77), CASES, mode), legacy=True)

    def test_hand_worked_spot_values(self):
        # d = 100, s = 200, full weight, opaque pixels.
        d, s = [100, 100, 100, 255], [200, 200, 200, 255]
        spots = {("MUL", "blt"): 78, ("SCR", "blt"): 221, ("OVLY", "blt"): 156, ("HARDLIGHT", "blt"): 189,
                 ("SOFTLIGHT", "blt"): 140, ("DIF", "blt"): 100, ("EXCLUSION", "blt"): 144, ("BURN", "blt"): 58,
                 ("DODGE", "blt"): 255, ("LINEARLIGHT", "blt"): 244, ("VIVIDLIGHT", "blt"): 231,
                 ("PINLIGHT", "blt"): 145, ("SCR", "put"): 222, ("HARDLIGHT", "put"): 188, ("OVLY", "put"): 156,
                 ("SOFTLIGHT", "put"): 133, ("EXCLUSION", "put"): 144, ("SUBNEG", "put"): 45,
                 ("SCR", "merge"): 222}
        for (mode, kernel), v in spots.items():
            with self.subTest(mode=mode, kernel=kernel):
                # Over an opaque destination fnMix gives the fnBlt bytes.
                for k in (kernel, "mix") if kernel == "blt" else (kernel,):
                    self.assertEqual(run_zvtool(mode, k, [(d, s, 255)]), [[v, v, v, 255]])
                    self.assertEqual(expected(mode, k, d, s, 255), [v, v, v, 255])
        # Multiply at half weight, and normal over a half-transparent destination.
        self.assertEqual(run_zvtool("MUL", "blt", [(d, s, 128)]), [[89, 89, 89, 255]])
        self.assertEqual(run_zvtool("STD", "mix", [([200, 200, 200, 128], [100, 100, 100, 255], 128)]),
                         [[132, 132, 132, 192]])
        # A burning red source merged onto nothing lays the destination on white first.
        self.assertEqual(run_zvtool("BURN", "merge", [([0, 0, 0, 0], [0, 0, 255, 255], 128)]),
                         [[255, 255, 255, 128]])

    def test_soft_light_table_rows_match_the_published_values(self):
        self.assertEqual([SOFT[0 * 256 + 128], SOFT[64 * 256 + 128], SOFT[200 * 256 + 100], SOFT[255 * 256 + 128]],
                         [65, 91, 140, 180])
        self.assertEqual([RECIP[n] for n in (3, 5, 127, 129, 200, 254, 255)],
                         [(0, 43691, 17), (0, 52429, 18), (1, 33026, 22), (0, 65028, 23), (1, 41943, 23),
                          (1, 33026, 23), (0, 32897, 23)])

    def test_bad_command_lines_and_input_are_refused(self):
        for args, stdin in ((["blend", "NOPE"], b""), (["blend"], b""), (["blend", "MUL", "--kernel", "x"], b""),
                            (["blend", "MUL"], b"1 2 3\n"), (["blend", "MUL"], b"1 2 3 4 5 6 7 8 256\n"),
                            (["blend", "MUL"], b"1 2 3 4 5 6 7 8 x\n"), (["blend", "MUL"], b"1 2 3 4 5 6 7 8 9 10\n")):
            with self.subTest(args=args, stdin=stdin):
                code, out, err = zvtool(*args, stdin=stdin, check=False)
                self.assertEqual(code, 64)
                self.assertTrue(err)


if __name__ == "__main__":
    unittest.main()
