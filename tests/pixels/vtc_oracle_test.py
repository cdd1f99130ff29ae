"""The 32-bit tiled layer store against NumPy computations of the same formulas.

Images go to zvtool in its raw form: b"ZVRB", width and height as little-endian
32-bit values, then BGRA rows top-down."""
import os
import struct
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
