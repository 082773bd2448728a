#!/usr/bin/env python3
"""Processor time of the walk programs walking in a real window, for the record (not a test).

  walk_cpu.py --bin BUILD/bin [--seconds 10] [--runs 3] [--program maze_windowed ...]

Each program runs on the SDL host on a private Xvfb of 1280 x 1024 x 24 at its default 60 Hz;
xdotool clicks past the title and puts the pointer off centre (to the right, so the viewer
turns on the spot and the view changes every frame), and the program's own processor time
(user + system, from /proc) is read over the walk, with the X server's beside it. The figures
are shares of one core; the machine may be shared, so several runs are taken and each is shown.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from screens import cpu_seconds, private_display, run  # noqa: E402

SCREEN = (1280, 1024)


def window_of(pid, env):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                    check=False).split()
        if found:
            return found[-1].decode()
        time.sleep(0.05)
    raise RuntimeError("the program's window did not appear")


def xdotool(env, *words):
    run(["xdotool"] + [str(w) for w in words], env=env)


def walk(program, image, seconds, exclusive):
    server, display = private_display(SCREEN, 24)
    env = dict(os.environ, DISPLAY=display, KORVATH_HOST="sdl")
    log = tempfile.TemporaryFile()
    process = subprocess.Popen([program, image], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        window = window_of(process.pid, env)
        time.sleep(1.0)  # the title screen is up
        if exclusive:
            # The 640 x 480 page at factor 2, centred: work-screen (400, 200) is display row 240.
            x0, y0, f = (SCREEN[0] - 640 * 2) // 2, (SCREEN[1] - 480 * 2) // 2, 2
            xdotool(env, "mousemove", x0 + 400 * f, y0 + 240 * f)
        else:
            xdotool(env, "windowmove", "--sync", window, 0, 0)
            xdotool(env, "mousemove", "--window", window, 400, 200)
        xdotool(env, "click", 1)
        time.sleep(1.0)  # the walk has begun
        program_before, server_before = cpu_seconds(process.pid), cpu_seconds(server.pid)
        started = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - started
        program_share = (cpu_seconds(process.pid) - program_before) / elapsed
        server_share = (cpu_seconds(server.pid) - server_before) / elapsed
        if process.poll() is not None:
            raise RuntimeError("the program ended during the walk")
        # The figure counts only if the view kept changing.
        shots = []
        for _ in range(2):
            shots.append(run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env))
            time.sleep(0.2)
        if shots[0] == shots[1]:
            raise RuntimeError("the view did not change while walking")
        return program_share, server_share
    finally:
        process.kill()
        process.wait()
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True, help="the build's bin folder")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--program", action="append",
                        help="maze_windowed and/or maze_fullscreen (default both)")
    args = parser.parse_args()
    image = os.path.join(args.bin, "image.mur")
    for name in args.program or ["maze_windowed", "maze_fullscreen"]:
        shares = [walk(os.path.join(args.bin, name), image, args.seconds,
                       name == "maze_fullscreen") for _ in range(args.runs)]
        programs = " ".join("%.2f%%" % (100 * p) for p, _ in shares)
        servers = " ".join("%.2f%%" % (100 * s) for _, s in shares)
        print("%s walking %.0f s, pointer off centre: program %s of a core; Xvfb %s" % (
            name, args.seconds, programs, servers), flush=True)


if __name__ == "__main__":
    main()
