"""A small PSD writer for test fixtures: layers with every attribute the readers map,
layer sets, layer masks, resources and a merged image with alpha channels.

The files it makes are checked by psd-tools in the tests before the engine reads them,
so a fault here shows up there rather than as a false pass.
"""
import struct

import numpy as np


def be16(v):
    return struct.pack(">H", v & 0xFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def packbits(row):
    """PackBits as the published scheme writes it."""
    out, i, n = bytearray(), 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([(257 - run) & 0xFF, row[i]])
            i += run
            continue
        j = i
        while j < n and j - i < 128 and not (j + 1 < n and row[j] == row[j + 1]):
            j += 1
        out += bytes([j - i - 1]) + bytes(row[i:j])
        i = j
    return bytes(out)


def plane_data(plane, compression):
    """One channel: its compression word and rows (a 2-D uint8 array, may be empty)."""
    h = plane.shape[0] if plane.size else 0
    if compression == 0 or h == 0:
        return be16(0) + plane.tobytes()
    rows = [packbits(bytes(r)) for r in plane]
    return be16(1) + b"".join(be16(len(r)) for r in rows) + b"".join(rows)


def pascal(name, pad):
    raw = name.encode("latin-1", "replace")[:255]
    b = bytes([len(raw)]) + raw
    while len(b) % pad:
        b += b"\0"
    return b


def block(key, data, sig=b"8BIM"):
    if len(data) % 2:
        data += b"\0"
    return sig + key + be32(len(data)) + data


class Layer:
    def __init__(self, name, rect=(0, 0, 0, 0), channels=None, key=b"norm", opacity=255, clipping=0, flags=0,
                 unicode_name=None, divider=None, divider_key=None, mask=None, protect=None, colour=None,
                 extra=b"", compression=1):
        self.name, self.rect, self.channels = name, rect, channels or {}
        self.key, self.opacity, self.clipping, self.flags = key, opacity, clipping, flags
        self.unicode_name, self.divider, self.divider_key = unicode_name, divider, divider_key
        # mask: (rect, default, flags, plane)
        self.mask, self.protect, self.colour, self.extra = mask, protect, colour, extra
        self.compression = compression

    def channel_blobs(self):
        blobs = []
        for cid, plane in self.channels.items():
            blobs.append((cid, plane_data(plane, self.compression)))
        if self.mask is not None:
            blobs.append((-2, plane_data(self.mask[3], self.compression)))
        return blobs

    def record(self, blobs):
        t, l, b, r = self.rect
        rec = struct.pack(">iiii", t, l, b, r) + be16(len(blobs))
        for cid, data in blobs:
            rec += struct.pack(">hI", cid, len(data))
        rec += b"8BIM" + self.key + bytes([self.opacity, self.clipping, self.flags, 0])
        extra = b""
        if self.mask is not None:
            (mt, ml, mb, mr), default, mflags, _ = self.mask
            extra += be32(20) + struct.pack(">iiii", mt, ml, mb, mr) + bytes([default, mflags, 0, 0])
        else:
            extra += be32(0)
        extra += be32(0)  # blending ranges
        extra += pascal(self.name, 4)
        if self.unicode_name is not None:
            u = self.unicode_name.encode("utf-16-be")
            extra += block(b"luni", be32(len(u) // 2) + u)
        if self.divider is not None:
            d = be32(self.divider)
            if self.divider_key:
                d += b"8BIM" + self.divider_key
            extra += block(b"lsct", d)
        if self.protect is not None:
            extra += block(b"lspf", be32(self.protect))
        if self.colour is not None:
            extra += block(b"lclr", be16(self.colour) + b"\0" * 6)
        extra += self.extra
        return rec + be32(len(extra)) + extra


def resources(dpi=None, active=None, links=None, alpha_names=None, unicode_alpha=None, thumbnail=None, seed=None):
    out = b""

    def res(rid, data):
        nonlocal out
        out += b"8BIM" + be16(rid) + b"\0\0" + be32(len(data)) + data + (b"\0" if len(data) % 2 else b"")

    if dpi is not None:
        res(1005, be32(dpi << 16) + be16(1) + be16(1) + be32(dpi << 16) + be16(1) + be16(1))
    if alpha_names is not None:
        res(1006, b"".join(pascal(n, 1) for n in alpha_names))
    if unicode_alpha is not None:
        res(1045, b"".join(be32(len(n)) + n.encode("utf-16-be") for n in unicode_alpha))
    if active is not None:
        res(1024, be16(active))
    if links is not None:
        res(1026, b"".join(be16(v) for v in links))
    if seed is not None:
        res(1044, be32(seed))
    if thumbnail is not None:
        w, h, jpeg = thumbnail
        row = (w * 24 + 31) // 32 * 4
        res(1036, be32(1) + be32(w) + be32(h) + be32(row) + be32(row * h) + be32(len(jpeg)) + be16(24) + be16(1)
            + jpeg)
    return out


def psd(width, height, layers, merged, mode=3, depth=8, res=b"", merged_compression=1, negative_count=False):
    """merged: a list of 2-D uint8 planes (colour planes then alpha channels)."""
    head = b"8BPS" + be16(1) + b"\0" * 6 + be16(len(merged)) + be32(height) + be32(width) + be16(depth) + be16(mode)
    body = head + be32(0) + be32(len(res)) + res
    if layers:
        blobs = [l.channel_blobs() for l in layers]
        count = -len(layers) if negative_count else len(layers)
        info = struct.pack(">h", count) + b"".join(l.record(b) for l, b in zip(layers, blobs))
        info += b"".join(d for b in blobs for _, d in b)
        if len(info) % 2:
            info += b"\0"
        section = be32(len(info)) + info + be32(0)
        body += be32(len(section)) + section
    else:
        body += be32(0)
    if merged_compression == 0:
        body += be16(0) + b"".join(p.tobytes() for p in merged)
    else:
        rows = [packbits(bytes(r)) for p in merged for r in p]
        body += be16(1) + b"".join(be16(len(r)) for r in rows) + b"".join(rows)
    return body


def rgba_planes(img):
    """{channel id: plane} of an H x W x 4 RGBA array."""
    return {-1: img[:, :, 3].copy(), 0: img[:, :, 0].copy(), 1: img[:, :, 1].copy(), 2: img[:, :, 2].copy()}


def pattern(h, w, seed):
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)
    img[:, :, 3] = rng.choice(np.array([0, 128, 255], dtype=np.uint8), size=(h, w))
    return img
