#!/usr/bin/env python3
"""A walk program end to end: the real program in a real window on an X server, driven by
xdotool as a user would, its screen taken by imagemagick and compared pixel for pixel with the
headless host's captures of the same actions.

  walk_e2e.py --program PATH --image PATH --window-tool PATH [--cpu-allowance F]

The program's title screen, its 3D view and (left button held) its map view must look as the
headless host captures them; a right click ends it with exit code 0; closing the window at the
title screen ends it with 0; walking for 10 s with the pointer at the centre must stay under 10%
of one core. Programs in exclusive mode (a 640 x 480 page) are recognised by their captures.

Exit codes: 0 passed, 1 failed, 77 skipped (no display, a tool or the program missing).
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import (SCRIPT, Failure, Program, cpu_seconds, log, missing_tool,  # noqa: E402
                     private_display, read_picture, read_ppm, run, run_in_work_folder,
                     stop_display, write_ppm)

SKIP = 77
SCREEN = (1280, 1024)
WALK_SECONDS = 10.0
CPU_LIMIT = 0.10


def screenshot(window, env):
    return read_ppm(run(["import", "-window", window, "-depth", "8", "ppm:-"], env=env))


def fit(pic_w, pic_h, out_w, out_h):
    """Where the host puts a picture: the largest whole factor that fits, centred."""
    factor = min(out_w // pic_w, out_h // pic_h)
    if factor < 1:
        raise Failure("the display is smaller than the picture")
    return (out_w - pic_w * factor) // 2, (out_h - pic_h * factor) // 2, factor


def scaled(picture, out_w, out_h):
    """The whole output as the host should show `picture` there: scaled, black around it."""
    pic_w, pic_h, pixels = picture
    x0, y0, factor = fit(pic_w, pic_h, out_w, out_h)
    black_row = bytes(out_w * 3)
    rows = [black_row] * out_h
    left, right = bytes(x0 * 3), bytes((out_w - x0 - pic_w * factor) * 3)
    for y in range(pic_h):
        source = pixels[y * pic_w * 3:(y + 1) * pic_w * 3]
        if factor == 1:
            middle = source
        else:
            middle = b"".join(source[i:i + 3] * factor for i in range(0, len(source), 3))
        row = left + middle + right
        for k in range(factor):
            rows[y0 + y * factor + k] = row
    return out_w, out_h, b"".join(rows)


def first_difference(shot, expected):
    w, h, a = shot
    ew, eh, b = expected
    if (w, h) != (ew, eh):
        return "the screenshot is %dx%d, expected %dx%d" % (w, h, ew, eh)
    differing = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    for i in range(0, len(a), 3):
        if a[i:i + 3] != b[i:i + 3]:
            p = i // 3
            return "%d pixels differ, the first at (%d, %d): %s, expected %s" % (
                differing, p % w, p // w, a[i:i + 3].hex(), b[i:i + 3].hex())
    return None


def own_display():
    """A private X server for this run where there is one to start, else the given display."""
    if not shutil.which("Xvfb"):
        return None, os.environ["DISPLAY"]
    return private_display(SCREEN, 24)


class Session:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.env = dict(os.environ)
        self.captures = {}
        self.exclusive = False

    def xdotool(self, *words):
        return run(["xdotool"] + [str(w) for w in words], env=self.env).decode()

    def headless_run(self):
        """The captures of the scripted actions, as colour pictures, by name."""
        for exclusive in (False, True):
            centre = (320, 240) if exclusive else (320, 200)
            script = os.path.join(self.work, "script.txt")
            with open(script, "w") as f:
                f.write(SCRIPT.format(x=centre[0], y=centre[1]))
            captures = os.path.join(self.work, "captures")
            shutil.rmtree(captures, ignore_errors=True)
            env = dict(self.env, KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                       KORVATH_CAPTURE=captures)
            program = Program([self.args.program, self.args.image], env,
                              os.path.join(self.work, "headless.log"))
            code = program.wait(60)
            program.stop()
            if code != 0:
                raise Failure("the headless run ended with %s:\n%s" % (code, program.output()))
            title = read_picture(os.path.join(captures, "title.png"))
            # A program in exclusive mode captures the whole 640 x 480 display: its pointer
            # positions are pixels of that display, so the script must say so.
            if (title[0], title[1]) == ((640, 480) if exclusive else (640, 400)):
                self.exclusive = exclusive
                for name in ("title", "view3d", "map"):
                    self.captures[name] = read_picture(os.path.join(captures, name + ".png"))
                return
        raise Failure("the headless captures are neither 640x400 nor 640x480")

    def start(self):
        env = dict(self.env, KORVATH_HOST="sdl")
        self.program = Program([self.args.program, self.args.image], env,
                               os.path.join(self.work, "sdl.log"))

    def window(self):
        """The program's visible window (made again when exclusive mode begins)."""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            found = run(["xdotool", "search", "--onlyvisible", "--pid",
                         str(self.program.process.pid)], env=self.env, check=False).split()
            if found:
                return found[-1].decode()
            if self.program.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failure("the program's window did not appear:\n" + self.program.output())

    def expected(self, name):
        key = "scaled " + name
        if key not in self.captures:
            picture = self.captures[name]
            self.captures[key] = (scaled(picture, *SCREEN) if self.exclusive else picture)
        return self.captures[key]

    def shot(self):
        return screenshot("root" if self.exclusive else self.window(), self.env)

    def expect_screen(self, name, seconds=15):
        expected = self.expected(name)
        deadline = time.monotonic() + seconds
        shot = None
        while time.monotonic() < deadline:
            shot = self.shot()
            if shot == expected:
                log("%s: the screen equals the headless capture" % name)
                return
            if self.program.process.poll() is not None:
                break
            time.sleep(0.1)
        if shot is not None:
            path = os.path.join(self.work, name + "-screen.ppm")
            write_ppm(path, shot)
            raise Failure("%s: %s (screenshot kept in %s)" % (
                name, first_difference(shot, expected), path))
        raise Failure("%s: the program ended:\n%s" % (name, self.program.output()))

    def pointer_to_centre(self):
        """The pointer at the work screen's centre, in the middle of its screen pixel."""
        if self.exclusive:
            x0, y0, f = fit(640, 480, *SCREEN)
            self.xdotool("mousemove", x0 + 320 * f + f // 2, y0 + 240 * f + f // 2)
        else:
            self.xdotool("mousemove", "--window", self.window(), 320, 200)

    def expect_exit_zero(self, what):
        code = self.program.wait(15)
        if code != 0:
            raise Failure("%s: the program %s:\n%s" % (
                what, "did not end" if code is None else "ended with %d" % code,
                self.program.output()))
        log("%s: the program ended with 0" % what)

    def walk(self):
        self.start()
        try:
            if not self.exclusive:
                self.xdotool("windowmove", "--sync", self.window(), 0, 0)
            self.expect_screen("title")
            self.pointer_to_centre()
            self.xdotool("click", 1)
            self.expect_screen("view3d")
            before = cpu_seconds(self.program.process.pid)
            started = time.monotonic()
            time.sleep(WALK_SECONDS)
            share = (cpu_seconds(self.program.process.pid) - before) / (time.monotonic() - started)
            log("walking %.0f s with the pointer at the centre: %.1f%% of one core" % (
                WALK_SECONDS, share * 100))
            limit = CPU_LIMIT * self.args.cpu_allowance
            if share >= limit:
                raise Failure("walking used %.1f%% of one core (limit %.1f%%)" % (
                    share * 100, limit * 100))
            # The pointer has not moved, so the view has not either.
            self.expect_screen("view3d", seconds=5)
            self.xdotool("mousedown", 1)
            self.expect_screen("map")
            self.xdotool("mouseup", 1)
            self.expect_screen("view3d")
            self.xdotool("click", 3)
            self.expect_exit_zero("right click")
        finally:
            self.program.stop()

    def close_at_title(self):
        self.start()
        try:
            self.expect_screen("title")
            run([self.args.window_tool, "close", self.window()], env=self.env)
            self.expect_exit_zero("window closed at the title screen")
        finally:
            self.program.stop()


def scenario(args, work):
    server = None
    try:
        session = Session(args, work)
        session.headless_run()
        server, display = own_display()
        session.env["DISPLAY"] = display
        session.walk()
        session.close_at_title()
    finally:
        stop_display(server)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--window-tool", required=True)
    parser.add_argument("--cpu-allowance", type=float, default=1.0,
                        help="factor on the processor limit (sanitizer builds run slower)")
    args = parser.parse_args()

    if not os.path.exists(args.program):
        log("skipped: %s was not built" % args.program)
        return SKIP
    if not os.environ.get("DISPLAY"):
        log("skipped: DISPLAY is not set (run under xvfb-run)")
        return SKIP
    missing = missing_tool(("xdotool", "import", "convert"))
    if missing:
        log("skipped: %s is not installed" % missing)
        return SKIP
    for path in (args.image, args.window_tool):
        if not os.path.exists(path):
            log("failed: %s does not exist" % path)
            return 1

    return run_in_work_folder("korvath-e2e-", lambda work: scenario(args, work))


if __name__ == "__main__":
    sys.exit(main())
