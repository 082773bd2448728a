#!/usr/bin/env python3
"""The programs' exit status on Linux, one table for both hosts: a program that cannot walk
(no wall image it can load, a display it refuses, a screen too small) ends with 1; a walk
ended with the right button, and a window closed at the title screen, end with 0. The SDL2
host in a real window on a private Xvfb (its message boxes dismissed with Enter through
xdotool), the headless host without a display.

  exit_status_e2e.py --bin DIR

Exit codes: 0 passed, 1 failed, 77 skipped (a tool missing)."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import (Failure, log, missing_tool, private_display, run, run_in_work_folder,  # noqa: E402
                     stop_display, with_leak_excuses)

SKIP = 77
WALK = "100 move 320 200\n100 press left\n100 release left\n110 press right\n110 release right\n"
CLOSE = "100 close\n"


def gif_of(bin_dir, raw_path, target):
    """The wall image as a GIF87a file: its PNG by wallimage, made GIF87a by imagemagick."""
    prefix = os.path.join(os.path.dirname(target), "picture")
    run([os.path.join(bin_dir, "wallimage"), raw_path, "--out", prefix])
    run(["convert", prefix + ".png", "GIF87:" + target])


def cases(bin_dir, work):
    image = os.path.join(bin_dir, "image.mur")
    gif = os.path.join(work, "wall.gif")
    gif_of(bin_dir, image, gif)
    cut = os.path.join(work, "cut.gif")
    with open(gif, "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[:len(data) // 2])
    text = os.path.join(work, "notes.gif")
    with open(text, "w") as f:
        f.write("not a picture\n")
    bad = os.path.join(work, "bad.mur")
    with open(bad, "wb") as f:
        f.write(b"abc")
    # (what, program, image, settings, script, a box to dismiss, status)
    return [
        ("a missing file", "maze_windowed", os.path.join(work, "none.mur"), {}, None, None, 1),
        ("a text file named .gif", "maze_windowed", text, {}, None, None, 1),
        ("a GIF cut in half", "maze_windowed", cut, {}, None, None, 1),
        ("a raw file of 3 bytes", "maze_fullscreen", bad, {}, None, None, 1),
        ("a 24-bit desktop", "maze_windowed", image, {"KORVATH_DEPTH": "24"}, None,
         "Incorrect Display Mode", 1),
        ("a 16-bit desktop", "maze_fullscreen", image, {"KORVATH_DEPTH": "16"}, None,
         "Wrong Display Mode", 1),
        ("a screen of 639 x 480", "maze_windowed", image, {"KORVATH_SCREEN": "639x480"}, None,
         "korvath", 1),
        ("the right button in the walk", "maze_windowed", gif, {}, WALK, None, 0),
        ("the right button in the walk", "maze_fullscreen", image, {}, WALK, None, 0),
        ("the window closed at the title", "maze_windowed", image, {}, CLOSE, None, 0),
        ("the window closed at the title", "maze_fullscreen", image, {}, CLOSE, None, 0),
    ]


def dismiss(env, caption, process):
    """Enter on the SDL2 host's message box of that title."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and process.poll() is None:
        # (xdotool's search does not see SDL's box; xwininfo lists it by its title.)
        tree = run(["xwininfo", "-root", "-tree"], env=env, check=False).decode(errors="replace")
        windows = [line.split()[0] for line in tree.splitlines() if '"%s"' % caption in line]
        if windows:
            run(["xdotool", "key", "--window", windows[0], "Return"], env=env, check=False)
            return
        time.sleep(0.2)
    raise Failure("no message box \"%s\"" % caption)


def table(args, work):
    server, display = private_display((1024, 768), 24)
    rows, failures = [], 0
    try:
        for what, program, image, settings, script, box, status in cases(args.bin, work):
            for host in ("headless", "sdl"):
                env = dict(os.environ, KORVATH_HOST=host, **settings)
                env.pop("KORVATH_SCRIPT", None)
                if host == "sdl":
                    env = with_leak_excuses(env)
                    env["DISPLAY"] = display
                else:
                    env.pop("DISPLAY", None)
                if script:
                    path = os.path.join(work, "script-%d.txt" % len(rows))
                    with open(path, "w") as f:
                        f.write(script)
                    env["KORVATH_SCRIPT"] = path
                p = subprocess.Popen([os.path.join(args.bin, program), image], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                if box and host == "sdl":
                    dismiss(env, box, p)
                try:
                    _, err = p.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    p.kill()
                    _, err = p.communicate()
                code = p.returncode
                ok = code == status
                failures += not ok
                rows.append("%-32s %-16s %-9s %3d %s" % (what, program, host, code,
                                                          "" if ok else "FAILED, not %d: %s" % (
                                                              status, err.decode()[-300:])))
    finally:
        stop_display(server)
    log("%-32s %-16s %-9s %s" % ("case", "program", "host", "status"))
    for row in rows:
        log(row)
    if failures:
        raise Failure("%d cases ended with another status" % failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    missing = missing_tool(["Xvfb", "xdotool", "xwininfo", "convert"])
    if missing:
        log("skipped: %s is not installed" % missing)
        return SKIP
    return run_in_work_folder("korvath-exit-status-", lambda work: table(args, work))


if __name__ == "__main__":
    sys.exit(main())
