"""The 32-bit tiled layer store against NumPy computations of the same formulas.

Images go to zvtool in its raw form: b"ZVRB", width and height as little-endian
32-bit values, then BGRA rows top-down."""
import os
import struct
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()


def to_raw(img):
    h, w = img.shape[:2]
    return b"ZVRB" + struct.pack("<II", w, h) + np.ascontiguousarray(img, dtype=np.uint8).tobytes()


def from_raw(data):
    assert data[:4] == b"ZVRB"
    w, h = struct.unpack("<II", data[4:12])
    return np.frombuffer(data[12:12 + w * h * 4], dtype=np.uint8).reshape(h, w, 4).copy()


def block_image(rng, w, h, unit=32):
    """Blocks of noise, of one colour (opaque, translucent or transparent) and of
    noise with many transparent pixels, so uniform blocks turn up after a shrink."""
    img = np.zeros((h, w, 4), dtype=np.uint8)
    for by in range(0, h, unit):
        for bx in range(0, w, unit):
            cell = img[by:by + unit, bx:bx + unit]
            kind = rng.integers(0, 5)
            if kind == 0:
                cell[...] = rng.integers(0, 256, size=cell.shape)
            elif kind == 1:
                cell[...] = rng.integers(0, 256, size=4)
            elif kind == 2:
                cell[...] = [255, 255, 255, 0]
            elif kind == 3:
                cell[...] = rng.integers(0, 256, size=cell.shape)
                cell[..., 3] *= rng.integers(0, 2, size=cell.shape[:2]).astype(np.uint8)
            else:
                cell[...] = rng.integers(0, 256, size=3).tolist() + [int(rng.integers(1, 4))]
                cell[::3, ::2, 3] = 0
    return img


def transparent_uniform_blocks(img, unit=32):
    """Per pixel: whether its block of a store built from img and shrunk holds no
    memory and a transparent colour. An edge block's memory past the image keeps
    the store's first colour, transparent white."""
    h, w = img.shape[:2]
    flag = np.zeros((h, w), bool)
    for by in range(0, h, unit):
        for bx in range(0, w, unit):
            cell = img[by:by + unit, bx:bx + unit].reshape(-1, 4)
            edge = cell.shape[0] < unit * unit
            first = np.array([255, 255, 255, 0]) if edge else cell[0]
            flag[by:by + unit, bx:bx + unit] = (cell == first).all() and first[3] == 0
    return flag


def reduce_oracle(src, dst, axis, rect):
    """Halving of src over rect into dst as the store's reductions define it."""
    h, w = src.shape[:2]
    hx, hy = "x" in axis, "y" in axis
    stepx, stepy = (64 if hx else 32), (64 if hy else 32)
    x0 = max(0, rect[0] // stepx * stepx)
    y0 = max(0, rect[1] // stepy * stepy)
    x1 = min((rect[2] + stepx) // stepx * stepx, w)
    y1 = min((rect[3] + stepy) // stepy * stepy, h)
    out = dst.copy()
    if x0 >= x1 or y0 >= y1:
        return out
    dxs = np.arange(x0 // 2, (x1 + 1) // 2) if hx else np.arange(x0, x1)
    dys = np.arange(y0 // 2, (y1 + 1) // 2) if hy else np.arange(y0, y1)
    sx = 2 * dxs if hx else dxs
    sy = 2 * dys if hy else dys
    has_x = (sx + 1 < x1) if hx else np.zeros(len(sx), bool)
    has_y = (sy + 1 < y1) if hy else np.zeros(len(sy), bool)
    sx1 = np.minimum(sx + 1, w - 1)
    sy1 = np.minimum(sy + 1, h - 1)
    s = src.astype(np.int64)
    p00 = s[np.ix_(sy, sx)]
    p10 = s[np.ix_(sy, sx1)]
    p01 = s[np.ix_(sy1, sx)]
    p11 = s[np.ix_(sy1, sx1)]
    mx = has_x[None, :, None].astype(np.int64)
    my = has_y[:, None, None].astype(np.int64)
    terms = [(p00, 1), (p10, mx), (p01, my), (p11, mx * my)]
    a = sum(p[..., 3:4] * m for p, m in terms)
    c = sum(p[..., :3] * p[..., 3:4] * m for p, m in terms)
    colour = c // np.maximum(a, 1)
    quad = (mx * my).astype(bool)
    alpha = np.where(quad, a >> 2, a >> 1)
    reduced = np.concatenate([colour, alpha], axis=2)
    # A lone pixel is copied, unless its block is a transparent uniform one,
    # whose pixels are never visited.
    skipped = transparent_uniform_blocks(src)[np.ix_(sy, sx)][..., None]
    single = ~(mx.astype(bool) | my.astype(bool)) & ~skipped
    region = out[np.ix_(dys, dxs)].astype(np.int64)
    region = np.where(a > 0, reduced, region)
    region = np.where(single, p00, region)
    out[np.ix_(dys, dxs)] = region.astype(np.uint8)
    return out


class StoreOracle(unittest.TestCase):
    def test_round_trip_is_byte_identical(self):
        rng = np.random.default_rng(1)
        for unit, (w, h) in [(32, (97, 65)), (16, (33, 50)), (2, (7, 5)), (1, (3, 4))]:
            img = block_image(rng, w, h, max(unit, 8))
            for via in ("rows", "blt"):
                _, out, _ = zvtool("vtc", "roundtrip", unit, via, stdin=to_raw(img))
                np.testing.assert_array_equal(from_raw(out), img, err_msg=f"unit {unit} via {via}")

    def test_bad_input_gives_status_codes(self):
        self.assertEqual(zvtool("vtc", "roundtrip", 32, "rows", stdin=b"ZVRX" + bytes(8), check=False)[0], 16)
        self.assertEqual(zvtool("vtc", "roundtrip", 32, "rows", stdin=to_raw(np.zeros((0, 3, 4))), check=False)[0], 17)
        self.assertEqual(zvtool("vtc", "roundtrip", 32, "rows", stdin=b"ZVRB" + struct.pack("<II", 4, 4), check=False)[0], 9)
        self.assertEqual(zvtool("vtc", "roundtrip", 3, "blt", stdin=to_raw(np.zeros((4, 4, 4))), check=False)[0], 1)

    def test_halvings_match_the_weighted_average(self):
        rng = np.random.default_rng(2)
        cases = [("x", (131, 70), (0, 0, 131, 70)),
                 ("x", (133, 37), (70, 3, 75, 20)),
                 ("y", (61, 133), (0, 70, 61, 71)),
                 ("y", (40, 129), (-5, -5, 200, 200)),
                 ("xy", (133, 99), (0, 0, 133, 99)),
                 ("xy", (101, 131), (64, 64, 65, 65)),
                 ("xy", (65, 65), (0, 0, 0, 0))]
        for axis, (w, h), rect in cases:
            src = block_image(rng, w, h)
            dw = (w + 1) // 2 if "x" in axis else w
            dh = (h + 1) // 2 if "y" in axis else h
            dst = block_image(rng, dw, dh)
            _, out, _ = zvtool("vtc", "reduce", axis, *rect, stdin=to_raw(src) + to_raw(dst))
            np.testing.assert_array_equal(from_raw(out), reduce_oracle(src, dst, axis, rect),
                                          err_msg=f"{axis} {w}x{h} {rect}")


    def test_half_size_level_rounds_alpha_up(self):
        rng = np.random.default_rng(3)
        for w, h in [(65, 33), (96, 64), (31, 70)]:
            src = block_image(rng, w, h)
            _, out, _ = zvtool("vtc", "mipmap", stdin=to_raw(src))
            got = from_raw(out)
            self.assertEqual(got.shape[:2], ((h + 1) // 2, (w + 1) // 2))
            # Every block keeps its memory past the image: transparent white.
            pad = np.zeros(((h + 31) // 32 * 32, (w + 31) // 32 * 32, 4), dtype=np.int64)
            pad[...] = [255, 255, 255, 0]
            pad[:h, :w] = src
            quads = [pad[0::2, 0::2], pad[0::2, 1::2], pad[1::2, 1::2], pad[1::2, 0::2]]
            a = sum(q[..., 3:4] for q in quads)
            c = sum(q[..., :3] * q[..., 3:4] for q in quads)
            # With no alpha at all the colour bytes are those the new block was filled with.
            colour = np.where(a > 0, c // np.maximum(a, 1), 255)
            want = np.concatenate([colour, (a + 3) >> 2], axis=2)
            # Uniform blocks are handed down as their colour, not averaged.
            for by in range(0, h, 32):
                for bx in range(0, w, 32):
                    cell = pad[by:by + 32, bx:bx + 32].reshape(-1, 4)
                    if (cell == cell[0]).all():
                        want[by // 2:by // 2 + 16, bx // 2:bx // 2 + 16] = cell[0]
            np.testing.assert_array_equal(got, want[:(h + 1) // 2, :(w + 1) // 2].astype(np.uint8),
                                          err_msg=f"{w}x{h}")

    def test_sixteen_sample_reduction(self):
        rng = np.random.default_rng(4)
        src = rng.integers(0, 256, size=(75, 130, 4), dtype=np.uint8)
        for dw, dh in [(40, 31), (130, 75), (7, 70)]:
            _, out, _ = zvtool("vtc", "smallenhq", dw, dh, stdin=to_raw(src))
            rx, ry = 130 * 1024 // dw, 75 * 1024 // dh
            xs = np.arange(dw)[:, None] * rx + (rx // 4) * np.arange(4)[None, :]  # dw x 4
            ys = np.arange(dh)[:, None] * ry + (ry // 4) * np.arange(4)[None, :]
            xs, ys = np.minimum(xs >> 10, 129), np.minimum(ys >> 10, 74)
            s = src.astype(np.int64)
            acc = np.zeros((dh, dw, 4), dtype=np.int64)
            for i in range(4):
                for j in range(4):
                    acc += s[np.ix_(ys[:, i], xs[:, j])]
            np.testing.assert_array_equal(from_raw(out), (acc // 16).astype(np.uint8), err_msg=f"{dw}x{dh}")

    def test_box_average_preview(self):
        rng = np.random.default_rng(5)
        src = rng.integers(0, 256, size=(60, 90, 4), dtype=np.uint8)
        for dw, dh, box in [(30, 20, (0, 0, 90, 60)), (17, 9, (10, 5, 70, 40)), (50, 50, (-5, 40, 33, 33))]:
            _, out, _ = zvtool("vtc", "smallen", dw, dh, *box, stdin=to_raw(src))
            sx, sy, sw, sh = box
            rx, ry = sw * 1024 // dw, sh * 1024 // dh
            kx, ky = sw // dw + 1, sh // dh + 1
            s = src.astype(np.int64)
            want = np.zeros((dh, dw, 4), dtype=np.int64)
            for y in range(dh):
                for x in range(dw):
                    cx, cy = sx + ((rx * x) >> 10), sy + ((ry * y) >> 10)
                    xs = np.clip(np.arange(cx, cx + kx), 0, 89)
                    ys = np.clip(np.arange(cy, cy + ky), 0, 59)
                    want[y, x] = s[np.ix_(ys, xs)].reshape(-1, 4).sum(axis=0) // (kx * ky)
            np.testing.assert_array_equal(from_raw(out), want.astype(np.uint8), err_msg=f"{dw}x{dh} {box}")


    def test_dumps_read_back_with_an_outside_reader(self):
        rng = np.random.default_rng(6)
        img = block_image(rng, 45, 37)
        with tempfile.TemporaryDirectory() as tmp:
            stem = os.path.join(tmp, "dump")
            zvtool("vtc", "dump", stem, stdin=to_raw(img))
            with Image.open(stem + ".bmp") as colours:
                rgb = np.asarray(colours.convert("RGB"))
            with Image.open(stem + ".alpha.bmp") as alpha:
                a = np.asarray(alpha.convert("L"))
        np.testing.assert_array_equal(rgb, img[..., 2::-1])
        np.testing.assert_array_equal(a, img[..., 3])


if __name__ == "__main__":
    unittest.main()
