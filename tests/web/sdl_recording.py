#!/usr/bin/env python3
"""sdl_recording.py --bin BUILD/bin --out FILE: a short walk in a real SDL window on a private
Xvfb, driven by xdotool (forwards, a turn each way, the map, the right button), recorded with
KORVATH_RECORD into FILE, for the page tests to make a link of. Exit 0 when recorded."""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import Failure, Program, private_display, stop_display  # noqa: E402
from screens import run as run_words  # noqa: E402


def run(command, **kwargs):
    return run_words([str(w) for w in command], **kwargs)


def window_of(program, env):
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
                    env=env, check=False).split()
        if found:
            return found[-1].decode()
        if program.process.poll() is not None:
            break
        time.sleep(0.05)
    raise Failure("the program's window did not appear:\n" + program.output())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    server, display = private_display((1024, 768), 24)
    env = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
    env.update({"DISPLAY": display, "KORVATH_HOST": "sdl", "KORVATH_SCALE": "1",
                "KORVATH_RECORD": args.out})
    program = Program([os.path.join(args.bin, "maze_windowed"), os.path.join(args.bin, "image.mur")],
                      env, args.out + ".log")
    try:
        window = window_of(program, env)
        run(["xdotool", "windowmove", "--sync", window, "0", "0"], env=env)
        time.sleep(0.5)
        run(["xdotool", "mousemove", "--window", window, 320, 200], env=env)
        run(["xdotool", "click", 1], env=env)
        for x, y, hold in [(320, 80, 0.6), (120, 200, 0.5), (520, 170, 0.5), (320, 300, 0.4)]:
            run(["xdotool", "mousemove", "--window", window, str(x), str(y)], env=env)
            time.sleep(hold)
        run(["xdotool", "mousedown", "1"], env=env)
        run(["xdotool", "key", "4"], env=env)
        time.sleep(0.4)
        run(["xdotool", "mouseup", "1"], env=env)
        run(["xdotool", "mousemove", "--window", window, "330", "190"], env=env)
        time.sleep(0.3)
        run(["xdotool", "click", "3"], env=env)
        code = program.wait(15)
        if code != 0:
            raise Failure("the recorded walk ended with %s:\n%s" % (code, program.output()))
    except Failure as failure:
        print("failed: %s" % failure)
        return 1
    finally:
        program.stop()
        stop_display(server)
    return 0


if __name__ == "__main__":
    sys.exit(main())
