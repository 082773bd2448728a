#!/usr/bin/env python3
"""Start-up time of the walk programs in a real window, for the record (not a test).

  start_up.py --bin BUILD/bin [--runs 10]

The time from starting a program to its first picture on the display (first_picture: the
screen read over and over until it differs from what it showed before), on a private Xvfb of
1280 x 1024 x 24 with a black root window and no window manager, beside a bare SDL2 window
program (bare_window: a window, its surface filled and shown) in the same run, SDL's default
way and with its surface handed to the display as it is. The programs take turns, run after
run, and the medians are shown with their ratio to the bare window's.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from screens import Failure, private_display, stop_display  # noqa: E402


def black_display():
    """(server, display name): a private Xvfb whose root window is black."""
    return private_display((1280, 1024), 24, options=["-br"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    b = os.path.abspath(args.bin)
    image = os.path.join(b, "image.mur")
    programs = [
        ("bare SDL2 window", [os.path.join(b, "bare_window")]),
        ("bare SDL2 window, its surface as it is", [os.path.join(b, "bare_window"), "--surface"]),
        ("maze_windowed", [os.path.join(b, "maze_windowed"), image]),
        ("maze_fullscreen", [os.path.join(b, "maze_fullscreen"), image]),
    ]
    server, display = black_display()
    env = dict(os.environ, DISPLAY=display, KORVATH_HOST="sdl")
    times = {name: [] for name, _ in programs}
    try:
        for _ in range(args.runs):
            for name, command in programs:
                out = subprocess.run([os.path.join(b, "first_picture")] + command, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     check=True, timeout=60)
                times[name].append(float(out.stdout))
    finally:
        stop_display(server)
    bare = statistics.median(times[programs[0][0]])
    print("| program | median ms | x bare window | all runs |")
    print("|---|---|---|---|")
    for name, _ in programs:
        median = statistics.median(times[name])
        runs = " ".join("%.0f" % t for t in times[name])
        print("| %s | %.1f | %.2f | %s |" % (name, median, median / bare, runs))


if __name__ == "__main__":
    main()
