#!/usr/bin/env python3
"""compare_gifs.py PAGE.gif HEADLESS.gif: the page's GIF of a walk, decoded by Pillow, shows at
every tick what the headless playback's GIF shows at the same moment of the walk. Each GIF's
comment says from which picture it begins (the page's starts when Record was pressed).
Exit 0 when they agree, 1 otherwise, with one line saying where."""

import re
import sys

from PIL import Image

TICK_CS = 2


def ticks(path):
    """(first picture, rate, one picture per tick of the GIF) as Pillow shows it."""
    with Image.open(path) as im:
        comment = im.info.get("comment", b"").decode(errors="replace")
        m = re.search(r"pictures from (\d+) at (\d+) Hz", comment)
        if not m:
            raise SystemExit("%s: no comment saying where it begins: %r" % (path, comment))
        shown = []
        for i in range(im.n_frames):
            im.seek(i)
            picture = im.convert("RGB").tobytes()
            delay = im.info.get("duration", 0) // 10
            if delay < TICK_CS or delay % TICK_CS:
                raise SystemExit("%s: frame %d lasts %d hundredths" % (path, i, delay))
            shown += [picture] * (delay // TICK_CS)
        return int(m.group(1)), int(m.group(2)), shown


def first_tick(picture, rate):
    return -(-50 * (picture - 1) // rate)


def main():
    page_first, page_rate, page = ticks(sys.argv[1])
    head_first, head_rate, head = ticks(sys.argv[2])
    if page_rate != head_rate:
        print("the page's GIF is at %d Hz, the headless one at %d Hz" % (page_rate, head_rate))
        return 1
    offset = first_tick(page_first, page_rate) - first_tick(head_first, head_rate)
    if offset < 0 or offset + len(page) != len(head):
        print("the page's GIF covers ticks %d to %d, the headless one 0 to %d" % (
            offset, offset + len(page), len(head)))
        return 1
    for i, picture in enumerate(page):
        if picture != head[offset + i]:
            print("tick %d of the page's GIF is not what the headless playback shows" % i)
            return 1
    print("the page's GIF (from picture %d, %d ticks) equals the headless playback's" % (
        page_first, len(page)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
