"""Random editing sequences through the document's free transform: drags under every mode
and modifier, numeric rotations and scales, flips, key moves and ratio changes, each
transform applied as one command. After every apply, undo must give back the bytes from
before it and redo the bytes after it; the recording must replay to the final document;
a transform that is refused must leave the document as it was."""
import os
import random
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from zvpy import zvtool, serve_commands  # noqa: E402

serve_commands()

SETUP = """paper 64 48
fill-all 0 ff0000
layer-add
layer-fill 1 3366CC 8 8 30 20
fill-ellipse 1 image 30 20 52 40
mask 1 hide
fill-ellipse 1 mask 6 6 40 30
layer-active 1
"""


def random_ops(rng):
    ops = []
    for _ in range(rng.randint(2, 6)):
        kind = rng.choice(["drag", "drag", "drag", "rotate", "scale", "flip", "move", "ratio"])
        if kind == "drag":
            x, y = rng.choice([(8, 8), (30, 8), (30, 20), (8, 20), (19, 8), (30, 14), (19, 20), (8, 14),
                               (19, 14), (60, 44), (rng.uniform(0, 64), rng.uniform(0, 48))])
            ops.append(f"mode {rng.randint(0, 5)} keys {rng.randint(0, 7)} drag {x:.2f} {y:.2f} "
                       f"{x + rng.uniform(-9, 9):.2f} {y + rng.uniform(-9, 9):.2f}")
        elif kind == "rotate":
            ops.append(f"rotate {rng.uniform(-170, 170):.1f}")
        elif kind == "scale":
            ops.append(f"scale {rng.uniform(40, 160):.1f} {rng.uniform(40, 160):.1f}")
        elif kind == "flip":
            ops.append("flip " + rng.choice("hv"))
        elif kind == "move":
            ops.append(f"move {rng.randint(-6, 6)} {rng.randint(-6, 6)}")
        else:
            ops.append(f"ratio {rng.choice([0, 35, 100])}")
    return " ".join(ops)


def session(rng, tmp, n):
    lines = [SETUP]
    steps = []
    for k in range(n):
        target = rng.choice(["layer", "layer", "selection", "within"])
        pre = ""
        if target == "selection":
            pre = f"select-rect 1 {rng.randint(2, 20)} {rng.randint(2, 16)} {rng.randint(28, 50)} " \
                  f"{rng.randint(24, 40)} new\n"
        elif target == "within":
            pre = "select-rect 1 10 10 26 22 new\n"
        else:
            pre = "select-all 1\nselect-invert 1\n"
        line = f"transform {'selection' if target == 'selection' else 'layer'} 1 t{k}.txt " \
               + random_ops(rng) + " apply"
        steps.append(line)
        lines.append(pre + "hash\n" + line + "\nhash\nundo\nhash\nredo\nhash\n")
    script = os.path.join(tmp, "s.txt")
    with open(script, "w") as f:
        f.write("".join(lines))
    _, out, _ = zvtool("doc", script, os.path.join(tmp, "live.bmp"), "--record", os.path.join(tmp, "r.ze6"))
    return out.decode(), steps


def check(seed):
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as tmp:
        out, steps = session(rng, tmp, 4)
        hashes = re.findall(r"^hash (\w+)", out, re.M)
        assert len(hashes) == 4 * len(steps), (seed, out)
        for k, line in enumerate(steps):
            before, after, undone, redone = hashes[4 * k:4 * k + 4]
            # The output of the transform line alone: between its own echo and the next hash.
            i = out.index(line.split(" t" + str(k) + ".txt")[0] + " t" + str(k) + ".txt")
            refused = "refused" in out[i:out.index("hash", i)]
            if refused:
                assert after == before, (seed, line)
                continue
            assert undone == before, (seed, line, "undo does not give back the document")
            assert redone == after, (seed, line, "redo does not give back the transform")
        _, rep, _ = zvtool("replay", os.path.join(tmp, "r.ze6"), os.path.join(tmp, "replay.bmp"))
        final = re.findall(r"^hash (\w+)", rep.decode(), re.M)[-1]
        assert final == hashes[-1], (seed, steps, "the recording replays to other bytes")


for seed in range(12):
    check(seed)
print("ok")
