#!/usr/bin/env python3
"""Recording a real walk and playing it back, end to end under an X server.

  record_e2e.py --program PATH --image PATH

A walk in a real SDL window, driven by xdotool, is recorded (KORVATH_RECORD). At still moments
the test takes the window's picture with imagemagick and presses PrintScreen, which the
recording keeps as a capture. Played back headless, every capture must equal the window's
picture and the screenshot at the same frame. Played back in the SDL window (KORVATH_SCRIPT),
the window must show the headless playback's capture whenever the playback says it takes one,
and its own captures must equal the headless ones.

Exit codes: 0 passed, 1 failed, 77 skipped (no display, a tool or the program missing).
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import (Failure, Program, log, missing_tool, private_display, read_picture,  # noqa: E402
                     read_ppm, run_in_work_folder, stop_display, write_ppm)
from screens import run as run_words  # noqa: E402


def run(command, **kwargs):
    return run_words([str(w) for w in command], **kwargs)

SKIP = 77
SCREEN = (1280, 1024)

# Where the pointer goes, and for how long (s) before it goes to the next place; each step
# ends still, with the viewer at a wall or the pointer in the middle, and is then shot.
STEPS = [
    [(320, 60, 0)],                    # forwards to a wall
    [(100, 200, 0.5), (320, 200, 0)],  # a turn to the left, then standing
    [(320, 360, 0)],                   # backwards to a wall
    [(520, 200, 0.4), (330, 100, 0)],  # a turn to the right, then forwards to a wall
]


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


def shot(window, env):
    return read_ppm(run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env))


def still_shot(window, env, seconds=10):
    """The window's picture once it stays the same for a while."""
    deadline = time.monotonic() + seconds
    last = shot(window, env)
    while time.monotonic() < deadline:
        time.sleep(0.3)
        now = shot(window, env)
        if now == last:
            return now
        last = now
    raise Failure("the window did not come to rest")


def differ(a, b):
    if (a[0], a[1]) != (b[0], b[1]):
        return "%dx%d against %dx%d" % (a[0], a[1], b[0], b[1])
    n = sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])
    return "%d pixels differ" % n if n else None


def clean_env(extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
    env.update(extra)
    return env


def record_walk(args, work, display):
    """The live walk; returns the recording and, by screenshot name, the window's pictures."""
    shots_dir = os.path.join(work, "shots")
    os.makedirs(shots_dir)
    recording = os.path.join(work, "walk.txt")
    env = clean_env({"DISPLAY": display, "KORVATH_HOST": "sdl", "KORVATH_SCALE": "1",
                     "KORVATH_RECORD": recording, "XDG_PICTURES_DIR": shots_dir})
    program = Program([args.program, args.image], env, os.path.join(work, "live.log"))
    pictures = {}
    try:
        window = window_of(program, env)
        run(["xdotool", "windowmove", "--sync", window, 0, 0], env=env)
        still_shot(window, env)
        run(["xdotool", "mousemove", "--window", window, 320, 200], env=env)
        run(["xdotool", "click", 1], env=env)
        for step in STEPS + [["map"]]:
            if step == ["map"]:
                run(["xdotool", "mousedown", 1], env=env)
                run(["xdotool", "key", "3"], env=env)
            else:
                for x, y, hold in step:
                    run(["xdotool", "mousemove", "--window", window, x, y], env=env)
                    time.sleep(hold)
            picture = still_shot(window, env)
            # Screenshots are written under a temporary name first: only whole ones count.
            pngs = lambda: {n for n in os.listdir(shots_dir) if n.endswith(".png")}
            before = pngs()
            run(["xdotool", "key", "Print"], env=env)
            deadline = time.monotonic() + 10
            while pngs() == before and time.monotonic() < deadline:
                time.sleep(0.05)
            new = sorted(pngs() - before)
            if len(new) != 1:
                raise Failure("PrintScreen saved %s:\n%s" % (new, program.output()))
            if shot(window, env) != picture:
                raise Failure("the window moved on while its screenshot was taken")
            pictures[new[0][:-4]] = picture
            time.sleep(1.0)  # still for a while after the shot, for the playback's sake
        run(["xdotool", "mouseup", 1], env=env)
        run(["xdotool", "click", 3], env=env)
        code = program.wait(15)
        if code != 0:
            raise Failure("the recorded walk ended with %s:\n%s" % (code, program.output()))
    finally:
        program.stop()
    if len({p[2] for p in pictures.values()}) < len(pictures):
        raise Failure("two of the still moments look alike: the walk went nowhere")
    log("recorded a walk with %d screenshots" % len(pictures))
    return recording, shots_dir, pictures


def play_headless(args, work, recording):
    captures = os.path.join(work, "headless")
    env = clean_env({"KORVATH_HOST": "headless", "KORVATH_SCRIPT": recording,
                     "KORVATH_CAPTURE": captures})
    program = Program([args.program, args.image], env, os.path.join(work, "headless.log"))
    code = program.wait(60)
    program.stop()
    if code != 0:
        raise Failure("the headless playback ended with %s:\n%s" % (code, program.output()))
    return captures


def play_in_window(args, work, display, recording, expected):
    captures = os.path.join(work, "window")
    env = clean_env({"DISPLAY": display, "KORVATH_HOST": "sdl", "KORVATH_SCALE": "1",
                     "KORVATH_SCRIPT": recording, "KORVATH_CAPTURE": captures})
    program = Program([args.program, args.image], env, os.path.join(work, "window.log"))
    seen = set()
    try:
        window = window_of(program, env)
        run(["xdotool", "windowmove", "--sync", window, 0, 0], env=env)
        deadline = time.monotonic() + 60
        while program.process.poll() is None and time.monotonic() < deadline:
            for line in program.output().splitlines():
                if not line.startswith("korvath: capture ") or " at frame " not in line:
                    continue
                name = line.split()[2]
                if name in seen:
                    continue
                seen.add(name)
                problem = differ(shot(window, env), expected[name])
                if problem:
                    raise Failure("played in the window, %s: %s" % (name, problem))
                log("%s: the window shows the headless playback's capture" % name)
            time.sleep(0.02)
        code = program.wait(15)
        if code != 0:
            raise Failure("the playback in the window ended with %s:\n%s" % (code, program.output()))
    finally:
        program.stop()
    if seen != set(expected):
        raise Failure("the window's playback took %s, the recording has %s" % (
            sorted(seen), sorted(expected)))
    return captures


def scenario(args, work):
    server = None
    try:
        server, display = private_display(SCREEN, 24)
        recording, shots_dir, pictures = record_walk(args, work, display)
        headless = play_headless(args, work, recording)
        expected = {}
        for name, picture in sorted(pictures.items()):
            capture = read_picture(os.path.join(headless, name + ".png"))
            for what, other in (("the window", picture),
                                ("the screenshot", read_picture(os.path.join(shots_dir,
                                                                             name + ".png")))):
                problem = differ(capture, other)
                if problem:
                    write_ppm(os.path.join(work, name + "-live.ppm"), other)
                    raise Failure("played back headless, %s is not %s: %s" % (name, what, problem))
            expected[name] = capture
            log("%s: the headless playback equals the live window and screenshot" % name)
        window = play_in_window(args, work, display, recording, expected)
        for name in expected:
            a = open(os.path.join(window, name + ".raw"), "rb").read()
            b = open(os.path.join(headless, name + ".raw"), "rb").read()
            if a != b:
                raise Failure("the window's playback captured %s otherwise than headless" % name)
    finally:
        stop_display(server)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--image", required=True)
    args = parser.parse_args()
    if not os.path.exists(args.program):
        log("skipped: %s was not built" % args.program)
        return SKIP
    if not os.environ.get("DISPLAY") or not shutil.which("Xvfb"):
        log("skipped: no X server (run under xvfb-run)")
        return SKIP
    missing = missing_tool(("xdotool", "import", "convert"))
    if missing:
        log("skipped: %s is not installed" % missing)
        return SKIP
    return run_in_work_folder("korvath-record-e2e-", lambda work: scenario(args, work))


if __name__ == "__main__":
    sys.exit(main())
