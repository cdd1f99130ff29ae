"""zvtool text against outside oracles: PIL's FreeType rendering of a glyph, and a text
re-rendered from its stored outlines where fontconfig finds no fonts at all."""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFont

ZVTOOL = os.environ["ZVTOOL"]
FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def zvtool(args, env=None):
    r = subprocess.run([ZVTOOL, "text"] + args, capture_output=True, text=True, env=env)
    if r.returncode != 0:
        sys.exit(f"zvtool text {args} failed {r.returncode}: {r.stderr}")
    return r.stdout


def unhinted_copy(src, dst):
    """The face with the hinting programs of its simple glyphs removed, so that PIL draws
    the glyphs as they are outlined (PIL offers no switch for hinting)."""
    data = open(src, "rb").read()
    n = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(n):
        tag, _, off, length = struct.unpack(">4sLLL", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = [off, length]
    long_loca = struct.unpack(">h", data[tables[b"head"][0] + 50:tables[b"head"][0] + 52])[0] == 1
    count = struct.unpack(">H", data[tables[b"maxp"][0] + 4:tables[b"maxp"][0] + 6])[0]
    loff = tables[b"loca"][0]
    if long_loca:
        loca = struct.unpack(f">{count + 1}L", data[loff:loff + 4 * (count + 1)])
    else:
        loca = [2 * v for v in struct.unpack(f">{count + 1}H", data[loff:loff + 2 * (count + 1)])]
    goff = tables[b"glyf"][0]
    glyf, new_loca = bytearray(), []
    for g in range(count):
        rec = data[goff + loca[g]:goff + loca[g + 1]]
        if len(rec) >= 10:
            contours = struct.unpack(">h", rec[:2])[0]
            if contours > 0:
                at = 10 + 2 * contours
                ilen = struct.unpack(">H", rec[at:at + 2])[0]
                rec = rec[:at] + b"\0\0" + rec[at + 2 + ilen:]
        new_loca.append(len(glyf))
        glyf += rec
        glyf += b"\0" * (-len(glyf) % 4)
    new_loca.append(len(glyf))
    # The new glyf and loca go at the end; the directory points there.
    out = bytearray(data)
    out += b"\0" * (-len(out) % 4)
    for tag, body in ((b"glyf", bytes(glyf)), (b"loca", struct.pack(f">{count + 1}L", *new_loca))):
        tables[tag] = [len(out), len(body)]
        out += body + b"\0" * (-len(body) % 4)
    struct.pack_into(">h", out, tables[b"head"][0] + 50, 1)
    for i in range(n):
        tag = bytes(out[12 + 16 * i:16 + 16 * i])
        struct.pack_into(">LL", out, 20 + 16 * i, *tables[tag])
    open(dst, "wb").write(out)


def cropped(im):
    return im.crop(im.getbbox())


def glyph_matches_pil(tmp):
    pgm = os.path.join(tmp, "o.pgm")
    zvtool(["-face", "DejaVu Sans", "-size", "48", "-glyphmask", pgm, "O", os.path.join(tmp, "o.bmp")])
    ours = cropped(Image.open(pgm).convert("L"))
    # 48 points at 96 pixels per inch is a 64-pixel em.
    face = os.path.join(tmp, "unhinted.ttf")
    unhinted_copy(FACE, face)
    ref = Image.new("L", (200, 200), 0)
    ImageDraw.Draw(ref).text((50, 50), "O", font=ImageFont.truetype(face, 64), fill=255)
    ref = cropped(ref)
    w, h = max(ours.width, ref.width), max(ours.height, ref.height)
    a, b = Image.new("L", (w, h)), Image.new("L", (w, h))
    a.paste(ours)
    b.paste(ref)
    diff = list(ImageChops.difference(a, b).getdata())
    mean, worst = sum(diff) / len(diff), max(diff)
    print(f"O at 48pt: ours {ours.size}, PIL {ref.size}, mean {mean:.2f}, max {worst}")
    assert abs(ours.width - ref.width) <= 1 and abs(ours.height - ref.height) <= 1
    assert mean <= 6 and worst <= 64, (mean, worst)


def stored_outlines_need_no_font(tmp):
    chars, first, second = (os.path.join(tmp, n) for n in ("t.chars", "a.bmp", "b.bmp"))
    zvtool(["-face", "DejaVu Sans", "-size", "30", "-bold", "-color", "FF2060A0", "-save", chars, "Wq\nÅ&g",
            first])
    conf = os.path.join(tmp, "empty.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig></fontconfig>\n')
    env = dict(os.environ, FONTCONFIG_FILE=conf, HOME=tmp, XDG_CACHE_HOME=tmp)
    # Without fonts nothing can be measured or drawn.
    zvtool(["-size", "30", "Wq", os.path.join(tmp, "none.bmp")], env)
    assert Image.open(os.path.join(tmp, "none.bmp")).convert("L").getextrema() == (255, 255)
    zvtool(["-load", chars, second], env)
    a, b = Image.open(first), Image.open(second)
    assert a.size == b.size and a.tobytes() == b.tobytes(), "re-rendered text differs"
    assert a.getextrema()[0][0] < 64  # something was drawn


def styles_draw(tmp):
    sizes = {}
    for style in ([], ["-bold"], ["-italic"], ["-vert"]):
        path = os.path.join(tmp, "s.bmp")
        zvtool(["-size", "20"] + style + ["Hello", path])
        sizes[" ".join(style)] = Image.open(path).size
    assert sizes["-bold"][0] > sizes[""][0]
    assert sizes["-vert"][1] > sizes["-vert"][0]


with tempfile.TemporaryDirectory() as tmp:
    glyph_matches_pil(tmp)
    stored_outlines_need_no_font(tmp)
    styles_draw(tmp)
print("ok")
