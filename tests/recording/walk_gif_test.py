#!/usr/bin/env python3
"""A 10 s walk's GIF, made by walk_gif from a recording, decoded by giflib (gif_frames),
Pillow and ImageMagick: every picture the GIF takes equals the headless capture of the same
picture, the three decoders agree, the GIF lasts as long as the walk to within 1%, a still
stretch is one long frame, and the walk's frames use the one global table.

  walk_gif_test.py --bin BUILD/bin --gif-frames PATH [--depth D] [--fullscreen]

At depth 8 the GIF takes the desktop's palette indices; at 16 bits it gives the
colours indices of its own. With --fullscreen the walk is the full-screen program's (its
pointer positions are pixels of the 640 x 480 display, the work screen 40 rows down).

Prints the GIF's size and what the changed rectangles and merged frames saved (for the note).
Exit codes: 0 passed, 1 failed, 77 skipped (a decoder missing).
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import missing_tool  # noqa: E402

SKIP = 77
RATE = 60
TICK_CS = 2

# The user's actions on the headless host: the title left at frame 100 (the clock jumps there
# while the title waits), then 600 frames of walking: forwards, turning both ways, backwards,
# the map with another scale, standing still, and the right button.
WALK = """\
100 move 320 200
100 press left
100 release left
110 move 320 100
170 move 120 200
230 move 500 150
300 move 320 300
360 press left
380 key 5
400 move 200 200
440 release left
460 move 320 200
560 move 420 60
640 move 320 200
700 press right
700 release right
"""


class Failure(Exception):
    pass


def run(command, env=None):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise Failure("%s ended with %d: %s" % (" ".join(command), result.returncode,
                                                result.stderr.decode(errors="replace")))
    return result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    words, at = [], 0
    while len(words) < 4:
        while data[at:at + 1].isspace() or data[at:at + 1] == b"#":
            if data[at:at + 1] == b"#":  # a comment (ImageMagick keeps the GIF's) to its line's end
                at = data.index(b"\n", at)
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        words.append(data[start:at])
    w, h = int(words[1]), int(words[2])
    return w, h, data[at + 1:at + 1 + w * h * 3]


def first_tick(picture):
    """The first tick at or after the moment picture n (from 1) begins."""
    return -(-50 * (picture - 1) // RATE)


def by_giflib(tool, gif, work):
    out = os.path.join(work, "giflib")
    os.makedirs(out)
    text, _ = run([tool, gif, out])
    frames, comments = [], []
    for i, line in enumerate(l for l in text.splitlines()):
        if line.startswith("comment "):
            comments.append(line[8:])
            continue
        delay, x, y, w, h, table = line.split()
        frames.append({"delay": int(delay), "rect": (int(x), int(y), int(w), int(h)),
                       "table": table,
                       "rgb": read_ppm(os.path.join(out, "%04d.ppm" % len(frames)))})
    return frames, comments


def by_pillow(gif):
    from PIL import Image
    frames = []
    with Image.open(gif) as im:
        for i in range(im.n_frames):
            im.seek(i)
            rgb = im.convert("RGB")
            frames.append({"delay": im.info.get("duration", 0) // 10,
                           "rgb": (rgb.width, rgb.height, rgb.tobytes())})
    return frames


def by_imagemagick(gif, work):
    out = os.path.join(work, "im")
    os.makedirs(out)
    run(["convert", gif, "-coalesce", "-depth", "8", os.path.join(out, "%04d.ppm")])
    delays, _ = run(["identify", "-format", "%T\n", gif])
    names = sorted(glob.glob(os.path.join(out, "*.ppm")))
    return [{"delay": int(d), "rgb": read_ppm(n)} for d, n in zip(delays.split(), names)]


def shown_at(frames, tick):
    """The decoded picture a viewer shows at the given tick of the GIF."""
    t = 0
    for f in frames:
        if t <= tick * TICK_CS < t + f["delay"]:
            return f["rgb"]
        t += f["delay"]
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--gif-frames", required=True)
    parser.add_argument("--depth", default="8")
    parser.add_argument("--fullscreen", action="store_true")
    args = parser.parse_args()
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("skipped: Pillow is missing (python3-pil)")
        return SKIP
    missing = missing_tool(("convert", "identify", "gifsicle"))
    if missing:
        print("skipped: %s is missing" % missing)
        return SKIP
    program = os.path.join(args.bin, "maze_fullscreen" if args.fullscreen else "maze_windowed")
    image = os.path.join(args.bin, "image.mur")
    work = tempfile.mkdtemp(prefix="korvath-gif-")
    try:
        # The walk, recorded as it plays.
        script = os.path.join(work, "walk.script")
        walk = WALK
        if args.fullscreen:
            walk = "\n".join(" ".join(w[:2] + [w[2], str(int(w[3]) + 40)]) if w[1:2] == ["move"]
                             else " ".join(w) for w in (l.split() for l in WALK.splitlines()))
        with open(script, "w") as f:
            f.write(walk + "\n")
        recording = os.path.join(work, "walk.txt")
        env = dict(os.environ, KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                   KORVATH_RECORD=recording, KORVATH_DEPTH=args.depth)
        for name in ("KORVATH_GIF", "KORVATH_CAPTURE", "KORVATH_REFRESH"):
            env.pop(name, None)
        run([program, image], env=env)
        lines = open(recording).read().splitlines()
        actions = [l.split() for l in lines if l and not l.startswith("#")]
        # The title's wait took one frame of the recording's clock: picture = frame - 1 after it.
        click = int(next(a for a in actions if a[1:3] == ["press", "left"])[0])
        last = int(actions[-1][0])
        first_picture, last_picture = click, last - 1
        # Captures of the pictures, every third of the walk, played with the GIF.
        pictures = list(range(first_picture, last_picture + 1, 3))
        played = os.path.join(work, "played.txt")
        with open(played, "w") as f:
            f.write("\n".join(lines) + "\n")
            for n in pictures:
                f.write("%d capture p%d\n" % (n + 1, n))
        captures = os.path.join(work, "captures")
        gif = os.path.join(work, "walk.gif")
        env = dict(os.environ, KORVATH_CAPTURE=captures, KORVATH_DEPTH=args.depth)
        env.pop("KORVATH_REFRESH", None)
        run([os.path.join(args.bin, "walk_gif"), played, gif] +
            (["--fullscreen"] if args.fullscreen else []), env=env)

        giflib, comments = by_giflib(args.gif_frames, gif, work)
        decoded = {"giflib": giflib, "Pillow": by_pillow(gif),
                   "ImageMagick": by_imagemagick(gif, work)}
        for name, frames in decoded.items():
            if [f["delay"] for f in frames] != [f["delay"] for f in giflib]:
                raise Failure("%s reads other delays than giflib" % name)
            for i, (a, b) in enumerate(zip(frames, giflib)):
                if a["rgb"] != b["rgb"]:
                    raise Failure("%s shows frame %d otherwise than giflib" % (name, i))
            if len(frames) != len(giflib):
                raise Failure("%s reads %d frames, giflib %d" % (name, len(frames), len(giflib)))
        begins = [re.match(r"korvath .*: pictures from (\d+) at (\d+) Hz$", c) for c in comments]
        begins = [m for m in begins if m]
        if len(begins) != 1 or int(begins[0].group(2)) != RATE:
            raise Failure("the GIF's comment does not say where it begins and its rate: %r"
                          % comments)
        # The GIF begins with the first picture of the size the walk keeps (the full-screen
        # program shows its window for a few pictures first).
        gif_first = int(begins[0].group(1))
        if gif_first > first_picture:
            raise Failure("the GIF begins at picture %d, after the walk's start" % gif_first)
        offset = first_tick(gif_first)

        from PIL import Image
        taken = 0
        for n in pictures:
            if first_tick(n + 1) == first_tick(n) or n < gif_first:
                continue  # no tick falls on this picture: the GIF leaves it out
            with Image.open(os.path.join(captures, "p%d.png" % n)) as c:
                expected = (c.width, c.height, c.convert("RGB").tobytes())
            for name, frames in decoded.items():
                if shown_at(frames, first_tick(n) - offset) != expected:
                    raise Failure("%s: the GIF at picture %d is not its capture" % (name, n))
            taken += 1
        if taken == 0:
            raise Failure("no capture was compared")

        total_cs = sum(f["delay"] for f in giflib)
        walk_cs = (last_picture - gif_first + 1) * 100.0 / RATE
        if abs(total_cs - walk_cs) > 0.01 * walk_cs:
            raise Failure("the GIF lasts %.2f s, the walk %.2f s" % (total_cs / 100, walk_cs / 100))
        if any(f["delay"] < 2 for f in giflib):
            raise Failure("a delay is shorter than 2 hundredths")
        # Standing still (frames 460 to 560) is one frame that stays.
        if max(f["delay"] for f in giflib) < 100:
            raise Failure("the still stretch was not merged into one frame")
        walk_start = first_tick(first_picture) - offset
        t = 0
        for i, f in enumerate(giflib):
            if t >= walk_start * TICK_CS and f["table"] != "global":
                raise Failure("frame %d of the walk has a table of its own" % i)
            t += f["delay"]

        size = os.path.getsize(gif)
        whole = os.path.join(work, "whole.gif")
        run(["gifsicle", "--unoptimize", gif, "-o", whole])
        ticks = total_cs // TICK_CS
        full = sum(f["rect"][2] * f["rect"][3] for f in giflib)
        print("%s, depth %s: walk of %d pictures (%.2f s): GIF %d bytes, %d frames for %d ticks, lasting %.2f s"
              % (os.path.basename(program), args.depth, last_picture, walk_cs / 100, size, len(giflib), ticks, total_cs / 100))
        print("changed rectangles: %d of %d pixels written; the same frames whole: %d bytes"
              % (full, len(giflib) * giflib[0]["rgb"][0] * giflib[0]["rgb"][1],
                 os.path.getsize(whole)))
        print("merged: %d frames stand for %d ticks (one frame a tick whole would be about "
              "%d bytes)" % (len(giflib), ticks, os.path.getsize(whole) * ticks // len(giflib)))
        print("compared %d pictures with their captures in giflib, Pillow and ImageMagick" % taken)
        print("passed")
        shutil.rmtree(work, ignore_errors=True)
        return 0
    except Failure as failure:
        print("failed: %s (files kept in %s)" % (failure, work))
        return 1


if __name__ == "__main__":
    sys.exit(main())
