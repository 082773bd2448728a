#!/usr/bin/env python3
"""The Windows programs end to end under Wine, each scenario on an X server of its own: the real
programs on Wine's user32, gdi32, WinG, DirectDraw and DirectSound, driven by xdotool and
window_probe.exe, their screens taken by imagemagick and compared with the Linux build's
headless captures of the same actions.

  wine_e2e.py --scenario NAME --windows-bin DIR --linux-bin DIR [--icon-dir DIR] [--msi FILE]

Scenarios:
  windowed-16    the "Non-palettized Display" box, then title, 3D view and map equal to the
                 captures at KORVATH_DEPTH=16 at 5-6-5 precision; wing32.dll, then the fallback
  windowed-8-wine-colours
                 no box; an 8-bit display shows only Wine's reserved colours, so what is
                 compared is what Wine can show: the title's black and white exact, and every
                 palette index of a capture one colour throughout the screen; the fallback's
                 screens equal wing32.dll's; 10 s of walking measured; closing the window at
                 the title screen and during the walk
  fullscreen-8-wine-colours
                 the same in Wine's virtual desktop (640 x 480 x 8 mode), and the walk whole
                 again after another window took the activation
  nested-24      on a 24-bit display, docs/windows.txt's recipe: an 8-bit Xephyr on it, and
                 maze_windowed.exe (no argument, from its folder) on that shows the title
  class-icon-8   (with --icon-dir; a prefix without a virtual desktop, so that the window is
                 an X window of its own) the icons Wine gives the full-screen program's X
                 window, which it takes from the window class, are make_icon's render
  boxes          "Wrong Display Mode" (full-screen program, 16 bits) and "Incorrect Display
                 Mode" (windowed program, 24 bits), each dismissed with Enter; status 1
  names-16       the names Explorer hands over: a quoted path with a blank, a path of 120
                 characters, a Japanese name, an emoji, each walks on that file (the Linux
                 captures of the same file); unquoted, the words are many and the walk is on
                 image.mur as ever; a missing file, a text file named .gif, a cut GIF and a
                 bad raw file each end with status 1 after the box "korvath" with the line
                 that says why
  dpi-16         (a prefix without a virtual desktop) at LogPixels 192 the client is 1280 x 800
                 and each picture pixel a 2 x 2 block of the capture; at 96, 640 x 400
  installer      (with --msi; --msi32 installs the 32-bit product beside it and removes it
                 first) msiexec /i quietly; the Start-menu shortcuts' names and targets; the
                 compatibility values for both programs; README.txt and LICENSE.txt with
                 Windows line ends; EstimatedSize; the installed maze_windowed.exe walks from
                 the shortcut's target and folder; the "Apps and features" entry's command
                 (quietly) leaves no file, shortcut, value or entry of it; the user's
                 ~/.local/share as it was
A walk, a right click and a close end with exit code 0, a failure with 1. The Wine prefix
comes from WINEPREFIX (scripts/windows.sh makes it).

Exit codes: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import (SCRIPT, Failure, cpu_seconds, log, missing_tool, private_display,  # noqa: E402
                     read_picture, read_ppm, run, run_in_work_folder, stop_display,
                     wine_process_pid, write_ppm)

SKIP = 77
SCREEN = (1024, 768)
# No Mono or Gecko, and no menu entries of the host's desktop (entries are separated by ';').
WINE_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"
WALK_SECONDS = 10.0
# Not a speed goal: a paced program stays far below it, one that spins holds the whole core.
SPIN_LIMIT = 0.5


def succeeds(command, env, cwd):
    """(whether it ended with 0, its standard output)."""
    try:
        return True, run(command, env=env, cwd=cwd).decode(errors="replace").strip()
    except Failure:
        return False, ""


def crop(picture, x, y, w, h):
    pw, ph, pixels = picture
    if x < 0 or y < 0 or x + w > pw or y + h > ph:
        raise Failure("the area %dx%d+%d+%d is not on the %dx%d screen" % (w, h, x, y, pw, ph))
    rows = [pixels[((y + r) * pw + x) * 3:((y + r) * pw + x + w) * 3] for r in range(h)]
    return w, h, b"".join(rows)


def to_565(pixels):
    return bytes(v >> (2 if i % 3 == 1 else 3) for i, v in enumerate(pixels))


class Headless:
    """The Linux program's captures of the scripted actions at a given depth."""

    def __init__(self, program, image, depth, exclusive, work, label="image.mur"):
        centre = (320, 240) if exclusive else (320, 200)
        folder = os.path.join(work, "captures-%s-%d-%s" % (os.path.basename(program), depth,
                                                            label))
        os.makedirs(folder, exist_ok=True)
        script = os.path.join(folder, "script.txt")
        with open(script, "w") as f:
            f.write(SCRIPT.format(x=centre[0], y=centre[1]))
        env = dict(os.environ, KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                   KORVATH_CAPTURE=folder, KORVATH_DEPTH=str(depth))
        env.pop("DISPLAY", None)
        # From the image's folder, by its own name, as the launcher starts a long path: the
        # name buffer takes 79 bytes, and a work folder's path may be longer.
        p = subprocess.run([program, os.path.basename(image)], env=env, capture_output=True,
                           timeout=120, cwd=os.path.dirname(os.path.abspath(image)))
        if p.returncode != 0:
            raise Failure("the headless run ended with %d: %s" % (p.returncode, p.stderr))
        self.size = (640, 480) if exclusive else (640, 400)
        self.pictures, self.indices = {}, {}
        for name in ("title", "view3d", "map"):
            self.pictures[name] = read_picture(os.path.join(folder, name + ".png"))
            with open(os.path.join(folder, name + ".raw"), "rb") as f:
                self.indices[name] = f.read()


def index_mismatch(indices, shot):
    """None when every index shows as one colour throughout, else what is out of place."""
    colour_of = {}
    w = shot[0]
    pixels = shot[2]
    for p, index in enumerate(indices):
        colour = pixels[p * 3:p * 3 + 3]
        seen = colour_of.setdefault(index, (colour, p))
        if seen[0] != colour:
            return "index %d shows %s at (%d, %d) but %s at (%d, %d)" % (
                index, seen[0].hex(), seen[1] % w, seen[1] // w, colour.hex(), p % w, p // w)
    # Indices shown as one colour must still tell the picture apart: the background and the
    # lines drawn on it are never the same colour.
    if len(set(c for c, _ in colour_of.values())) < 2:
        return "the screen shows a single colour"
    return None


class Scenario:
    def __init__(self, args, work, depth, desktop_depth=None, screen=SCREEN):
        """An X display of `depth` bits; with `desktop_depth`, a nested one (Xephyr) of
        `depth` bits on a display of that depth, as docs/windows.txt tells a user to do."""
        self.args = args
        self.work = work
        self.depth = depth
        self.screen = screen
        self.scale = 1  # window pixels per picture pixel (the desktop's DPI)
        self.bare = False  # a prefix without a virtual desktop
        self.outer = None
        if desktop_depth is not None:
            self.outer, outer_display = private_display(screen, desktop_depth)
            self.server, display = private_display(screen, depth, inside=outer_display)
        else:
            self.server, display = private_display(screen, depth)
        # A UTF-8 locale: the names of the files reach Wine as they are written.
        self.env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
                        WINEDLLOVERRIDES=WINE_OVERRIDES, LANG="C.UTF-8")
        self.env.pop("KORVATH_WING", None)
        self.reset_wine()
        self.process = None
        self.log_file = None

    def reset_wine(self):
        # A fresh wineserver, so that the virtual desktop opens on this scenario's display.
        run(["wineserver", "-k"], env=self.env, check=False)
        run(["wineserver", "-w"], env=self.env, check=False)

    def close(self):
        self.stop()
        self.reset_wine()
        for server in (self.server, self.outer):
            stop_display(server)

    # --- the program ----------------------------------------------------------------------
    def start(self, program, fallback=False, arguments=("image.mur",), exe=None, cwd=None):
        """`program` from the build's folder with `arguments`, or the file `exe` (a Windows
        path) in the folder `cwd`."""
        env = dict(self.env)
        if fallback:
            env["KORVATH_WING"] = "fallback"
        self.log_path = os.path.join(self.work, "%s-%d.log" % (program, self.depth))
        self.log_file = open(self.log_path, "ab")
        self.process = subprocess.Popen(["wine", exe or program + ".exe"] + list(arguments),
                                        cwd=cwd or self.args.windows_bin, env=env,
                                        stdout=self.log_file, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.program = program

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")[-3000:]

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.log_file:
            self.log_file.close()
            self.log_file = None

    def expect_exit(self, what, status=0):
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program did not end:\n%s" % (what, self.output()))
        if code != status:
            raise Failure("%s: the program ended with %d, not %d:\n%s" % (
                what, code, status, self.output()))
        log("%s: the program ended with %d" % (what, status))

    def probe(self, *words, check=True):
        out = run(["wine", self.args.probe] + list(words), env=self.env, check=check,
                  cwd=self.args.windows_bin)
        return out.decode(errors="replace").strip()

    def xdotool(self, *words):
        return run(["xdotool"] + [str(w) for w in words], env=self.env).decode()

    def wait_for(self, what, probe_words, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ok, out = succeeds(["wine", self.args.probe] + probe_words, self.env,
                               self.args.windows_bin)
            if ok:
                return out
            if self.process.poll() is not None:
                raise Failure("%s: the program ended with %d first:\n%s" % (
                    what, self.process.returncode, self.output()))
            time.sleep(0.2)
        raise Failure("%s: not there after %d s:\n%s" % (what, seconds, self.output()))

    def no_box(self):
        if succeeds(["wine", self.args.probe, "box"], self.env, self.args.windows_bin)[0]:
            raise Failure("a message box is showing")

    def expect_box(self, caption, text):
        found = self.wait_for("the box \"%s\"" % caption, ["box"])
        deadline = time.monotonic() + 10
        while found == "|" and time.monotonic() < deadline:  # seen before its text was there
            time.sleep(0.2)
            found = self.wait_for("the box \"%s\"" % caption, ["box"])
        if found != caption + "|" + text:
            raise Failure("the box reads %r, expected %r" % (found, caption + "|" + text))
        log("box: %s: %s" % (caption, text))
        self.dismiss_box()

    def dismiss_box(self):
        # Enter dismisses it; X sends keys to the window under the pointer: the virtual
        # desktop, or without one the box itself (at the centre).
        if self.bare:
            self.xdotool("mousemove", self.screen[0] // 2, self.screen[1] // 2)
        else:
            self.xdotool("mousemove", self.screen[0] - 5, self.screen[1] - 5)
        self.xdotool("key", "Return")

    # --- the screen -----------------------------------------------------------------------
    def area(self):
        """The picture's place on the screen: the window's client area, or in exclusive mode
        the whole 640 x 480 display at the desktop's origin."""
        if self.program == "maze_fullscreen":
            return 0, 0, 640, 480
        x, y, w, h = (int(v) for v in self.wait_for("the window", ["client"]).split())
        # The window's size is the programs' own rule (7 borders beside the picture), which
        # under Wine leaves one column more than the picture at every scale.
        if w not in (640 * self.scale, 640 * self.scale + 1) or h != 400 * self.scale:
            raise Failure("the window's client area is %d x %d, not %d x %d" % (
                w, h, 640 * self.scale, 400 * self.scale))
        if self.scale > 1 and not getattr(self, "client_said", False):
            log("the window's client area: %d x %d" % (w, h))
            self.client_said = True
        return x, y, 640 * self.scale, 400 * self.scale

    def shot(self):
        root = read_ppm(run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env))
        return crop(root, *self.area())

    def expect_screen(self, name, headless, seconds=20):
        deadline = time.monotonic() + seconds
        problem, shot = "no screenshot", None
        if self.depth == 16:
            expected = to_565(scaled(headless.pictures[name], self.scale)[2])
        while time.monotonic() < deadline:
            shot = self.shot()
            if self.depth == 16:
                problem = None if to_565(shot[2]) == expected else "differs at 5-6-5 precision"
            else:
                problem = index_mismatch(headless.indices[name], shot)
                if problem is None and name == "title":
                    problem = title_mismatch(headless.indices[name], shot)
            if problem is None:
                log("%s: the screen is the headless capture (%s)" % (
                    name, "5-6-5" if self.depth == 16 else
                    "one colour per index, in Wine's reserved colours; the title's black and "
                    "white exact"))
                if self.scale > 1:
                    log("%s: each picture pixel a %d x %d block" % (name, self.scale, self.scale))
                return shot
            if self.process.poll() is not None:
                break
            time.sleep(0.2)
        path = os.path.join(self.work, "%s-%s-%d.ppm" % (self.program, name, self.depth))
        if shot is not None:
            write_ppm(path, shot)
        raise Failure("%s: %s (screenshot kept in %s)\n%s" % (name, problem, path, self.output()))

    def pointer_to_centre(self):
        x, y, w, h = self.area()
        self.xdotool("mousemove", x + w // 2, y + h // 2)

    def measure_walk(self):
        """The program's share of one core while walking; the wineserver's and the X server's
        beside it in the log."""
        prefix = self.env["WINEPREFIX"]
        program = wine_process_pid(prefix, self.program)
        if program is None:
            raise Failure("no process of %s to measure" % self.program)
        others = {"wineserver": wine_process_pid(prefix, "wineserver"), "X server": self.server.pid}
        pids = dict(others, program=program)
        before = {name: cpu_seconds(pid) for name, pid in pids.items() if pid}
        started = time.monotonic()
        time.sleep(WALK_SECONDS)
        elapsed = time.monotonic() - started
        shares = {name: (cpu_seconds(pids[name]) - before[name]) / elapsed for name in before}
        log("walking %.0f s with the pointer at the centre: %.1f%% of one core (%s)" % (
            WALK_SECONDS, shares["program"] * 100, ", ".join(
                "%s %.1f%%" % (name, shares[name] * 100) for name in others if name in shares)))
        return shares["program"]

    # --- the walks ------------------------------------------------------------------------
    def walk(self, program, headless, fallback=False, measure=False, reactivate=False,
             box=None, **start):
        """Title, 3D view and map; returns the three screenshots. Ends with a right click."""
        self.start(program, fallback, **start)
        try:
            if box:
                self.expect_box(*box)
            shots = {"title": self.expect_screen("title", headless)}
            if not box:
                self.no_box()
            self.pointer_to_centre()
            self.xdotool("click", 1)
            shots["view3d"] = self.expect_screen("view3d", headless)
            if measure:
                share = self.measure_walk()
                if share >= SPIN_LIMIT:
                    raise Failure("walking used %.0f%% of one core: the present is not paced" % (
                        share * 100))
                self.expect_screen("view3d", headless, seconds=5)
            if reactivate:
                log(self.probe("activate-other", "1500"))
                self.pointer_to_centre()
                shots["view3d"] = self.expect_screen("view3d", headless)
                log("view3d: whole again after another window was active")
            self.xdotool("mousedown", 1)
            shots["map"] = self.expect_screen("map", headless)
            self.xdotool("mouseup", 1)
            self.expect_screen("view3d", headless)
            self.xdotool("click", 3)
            self.expect_exit("%s%s: right click" % (program, " (fallback)" if fallback else ""))
            return shots
        finally:
            self.stop()

    def walk_view(self, program, headless, box=None, **start):
        """Title and 3D view, then the right button ends the walk with 0."""
        self.start(program, **start)
        try:
            if box:
                self.expect_box(*box)
            self.expect_screen("title", headless)
            self.pointer_to_centre()
            self.xdotool("click", 1)
            self.expect_screen("view3d", headless)
            self.xdotool("click", 3)
            self.expect_exit("%s: right click" % program)
        finally:
            self.stop()

    def close_at_title(self, program, headless):
        self.start(program)
        try:
            self.expect_screen("title", headless)
            self.probe("close")
            self.expect_exit("%s: window closed at the title screen" % program)
        finally:
            self.stop()

    def close_walking(self, program, headless):
        self.start(program)
        try:
            self.expect_screen("title", headless)
            self.pointer_to_centre()
            self.xdotool("click", 1)
            self.expect_screen("view3d", headless)
            self.probe("close")
            self.expect_exit("%s: window closed during the walk" % program)
        finally:
            self.stop()

    def refused(self, program, caption, text, arguments=("image.mur",), first_box=None):
        """The box that says why, then the end with status 1 (a failure)."""
        self.start(program, arguments=arguments)
        try:
            if first_box:
                self.expect_box(*first_box)
            self.expect_box(caption, text)
            self.expect_exit("%s on %d bits: \"%s\" dismissed" % (program, self.depth, caption),
                             1)
        finally:
            self.stop()


def scaled(picture, factor):
    """The picture with each pixel a factor x factor block."""
    if factor == 1:
        return picture
    w, h, pixels = picture
    rows = []
    for y in range(h):
        row = b"".join(pixels[p:p + 3] * factor for p in range(y * w * 3, (y + 1) * w * 3, 3))
        rows.extend([row] * factor)
    return w * factor, h * factor, b"".join(rows)


def title_mismatch(indices, shot):
    """What Wine shows honestly at 8 bits: the title's background (index 0) black and its text
    and drawing (index 255) white, as the system palette's fixed ends give them."""
    pixels = shot[2]
    counts = {0: 0, 255: 0}
    for p, index in enumerate(indices):
        if index in counts:
            want = b"\0\0\0" if index == 0 else b"\xff\xff\xff"
            if pixels[p * 3:p * 3 + 3] != want:
                return "index %d shows %s at (%d, %d)" % (index, pixels[p * 3:p * 3 + 3].hex(),
                                                          p % shot[0], p // shot[0])
            counts[index] += 1
    if not counts[0] or not counts[255]:
        return "the title has no black and white to compare"
    return None


def same_shots(a, b, what):
    for name in a:
        if a[name] != b[name]:
            raise Failure("%s: %s differs" % (what, name))
    log("%s: the same screens" % what)


def x_window_icons(env, name):
    """{size: [ARGB, ...]} of the X window titled `name`, from its _NET_WM_ICON."""
    deadline = time.monotonic() + 30
    while True:
        found = run(["xdotool", "search", "--name", "^%s$" % name], env=env, check=False)
        if found.split():
            break
        if time.monotonic() > deadline:
            raise Failure("no X window called %s" % name)
        time.sleep(0.2)
    text = run(["xprop", "-id", found.split()[0], "-notype", "-f", "_NET_WM_ICON", "32c",
                "=$0+", "_NET_WM_ICON"], env=env).decode()
    if "=" not in text:
        raise Failure("the window has no icon: %s" % text.strip())
    values = [int(v) for v in text.split("=", 1)[1].split(",")]
    icons = {}
    while len(values) >= 2:
        w, h = values[0], values[1]
        icons[w] = values[2:2 + w * h]
        values = values[2 + w * h:]
    return icons


def class_icon(args, work):
    """On the 8-bit desktop Wine gives the X window's icons a one-bit mask and colours through
    the desktop: the shape must be the render's (opaque where its alpha is at least a half),
    and the colours near the render's."""
    if not args.icon_dir:
        raise Failure("the class-icon scenario needs --icon-dir")
    s = Scenario(args, work, 8)
    try:
        # No virtual desktop: Wine cannot change the mode and says so (SetDisplayMode), but
        # the window is there first.
        s.start("maze_fullscreen")
        icons = x_window_icons(s.env, "Nom fen\u00eatre")
    finally:
        s.close()
    if 32 not in icons:
        raise Failure("no 32 x 32 icon on the window: %s" % sorted(icons))
    for size, argb in sorted(icons.items()):
        png = os.path.join(args.icon_dir, "%dx%d" % (size, size), "apps", "korvath.png")
        render = list(Image.open(png).convert("RGBA").getdata())
        if len(argb) != len(render):
            raise Failure("the %d x %d icon has %d pixels" % (size, size, len(argb)))
        errors = []
        for value, (r, g, b, a) in zip(argb, render):
            if (value >> 24 >= 128) != (a >= 128):
                raise Failure("the %d x %d icon's shape is not the render's" % (size, size))
            if a >= 128:
                errors.append(abs((value >> 16 & 255) - r) + abs((value >> 8 & 255) - g) +
                              abs((value & 255) - b))
        mean = sum(errors) / (3.0 * len(errors))
        # Through the 8-bit desktop the colours come back a few steps off (4 to 5 here);
        # another picture is tens of steps off.
        if mean > 12:
            raise Failure("the %d x %d icon's colours are %.1f off the render's" % (size, size,
                                                                                 mean))
        log("the window's %d x %d icon is the program's own: the render's shape, colours %.1f "
            "off on average" % (size, size, mean))


def nested_display(args, work, linux):
    """A 24-bit desktop, where the windowed program refuses to start ("Incorrect Display
    Mode"), and the way round it that docs/windows.txt gives: an 8-bit Xephyr on it, and the
    program on that display."""
    headless = Headless(linux("maze_windowed"), os.path.join(args.windows_bin, "image.mur"),
                        8, False, work)
    s = Scenario(args, work, 8, desktop_depth=24)
    try:
        s.start("maze_windowed", arguments=[])
        s.expect_screen("title", headless)
        s.no_box()
        s.probe("close")
        s.expect_exit("maze_windowed on an 8-bit Xephyr on a 24-bit display")
    finally:
        s.close()


def set_dpi(env, dpi):
    """The desktop's DPI setting of the prefix (Wine's LogPixels; 96 is 100%)."""
    run(["wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
         "REG_DWORD", "/d", str(dpi), "/f"], env=env)
    run(["wineserver", "-w"], env=env, check=False)


def high_dpi(args, work, linux):
    """At 200% (LogPixels 192) the windowed program's client is 1280 x 800 and every picture
    pixel a 2 x 2 block of the headless capture; the pointer still steers in picture pixels.
    At 96 nothing changes. A screen large enough for the doubled window, one X server."""
    headless = Headless(linux("maze_windowed"), os.path.join(args.windows_bin, "image.mur"),
                        16, False, work)
    s = Scenario(args, work, 16, screen=(1600, 1200))
    s.bare = True
    try:
        for dpi, scale in ((192, 2), (96, 1)):
            s.reset_wine()
            set_dpi(s.env, dpi)
            s.scale = scale
            log("LogPixels %d:" % dpi)
            s.walk_view("maze_windowed", headless, box=NON_PALETTIZED)
            log("LogPixels %d: the picture %d x %d" % (dpi, 640 * scale, 400 * scale))
    finally:
        set_dpi(s.env, 96)
        s.close()


def windows_path(path):
    """A file of this machine as Wine's programs name it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def other_wall_image(source, target):
    """image.mur with its palette turned by 100 entries: the same walls in other colours."""
    with open(source, "rb") as f:
        data = f.read()
    palette = data[4:4 + 768]
    with open(target, "wb") as f:
        f.write(data[:4] + palette[300:] + palette[:300] + data[4 + 768:])


def gif_of(raw_path, target):
    """The raw wall image as a GIF87a file of the same pixels and palette (PIL writes 87a when
    nothing needs 89a)."""
    with open(raw_path, "rb") as f:
        data = f.read()
    w, h = data[0] << 8 | data[1], data[2] << 8 | data[3]
    picture = Image.frombytes("P", (w, h), data[772:772 + w * h])
    picture.putpalette(list(data[4:772]))
    picture.save(target, "GIF", optimize=False)


NON_PALETTIZED = ("Non-palettized Display", "In order to increase speed, change to 256 colors.")


def names(args, work, linux):
    """The names Explorer hands over, and the files the programs cannot load. On a 16-bit
    display the windowed program shows its own colours, so a walk on the named file is told
    from one on image.mur: the other image is image.mur with its palette turned."""
    image = os.path.join(args.windows_bin, "image.mur")
    folder = os.path.join(work, "My Walls")
    os.makedirs(folder)
    other = os.path.join(folder, "other wall.mur")
    other_wall_image(image, other)
    other_gif = os.path.join(work, "other.gif")
    gif_of(other, other_gif)
    # A path of 120 characters, as a file dropped from deep in a user's folders.
    deep = os.path.join(work, "wall pictures")
    deep = os.path.join(deep, "d" * (120 - len(windows_path(deep)) - len("\\sandstone.gif") - 1))
    os.makedirs(deep)
    files = {
        "a path of 120 characters": os.path.join(deep, "sandstone.gif"),
        "a Japanese name": os.path.join(work, "\u8ff7\u8def.gif"),
        "an emoji and a blank": os.path.join(work, "\U0001f600 wall.gif"),
    }
    for path in files.values():
        shutil.copyfile(other_gif, path)
    if len(windows_path(files["a path of 120 characters"])) != 120:
        raise Failure("the long path is %d characters" % len(windows_path(
            files["a path of 120 characters"])))
    # What cannot be loaded, with the console's line that says why.
    text_gif = os.path.join(work, "notes.gif")
    with open(text_gif, "w") as f:
        f.write("not a picture\n")
    cut_gif = os.path.join(work, "cut.gif")
    with open(other_gif, "rb") as f:
        data = f.read()
    with open(cut_gif, "wb") as f:
        f.write(data[:len(data) // 2])
    bad_mur = os.path.join(work, "bad.mur")
    with open(bad_mur, "wb") as f:
        f.write(b"abc")
    # The Linux program is given each path as one argument, as the shell gives it.
    other_headless = Headless(linux("maze_windowed"), other, 16, False, work, label="other")
    gif_headless = Headless(linux("maze_windowed"), other_gif, 16, False, work, label="gif")
    headless = Headless(linux("maze_windowed"), image, 16, False, work)
    if other_headless.pictures["view3d"] == headless.pictures["view3d"]:
        raise Failure("the other wall image looks like image.mur")
    failures = [
        ("a file that does not exist", os.path.join(work, "\u8ff7\u8def-none.gif"),
         "can't find file"),
        ("a text file named .gif", text_gif, "not a GIF file (GIF87a)"),
        ("a GIF cut in half", cut_gif, None),
        ("a raw file of 3 bytes", bad_mur, "can't load wall image"),
    ]
    expected_lines = {}
    for what, path, line in failures:
        if line is None:  # the reader's own words, as the Linux program says them
            p = subprocess.run([linux("maze_windowed"), os.path.basename(path)],
                               capture_output=True, timeout=60, cwd=os.path.dirname(path),
                               env=dict(os.environ, KORVATH_HOST="headless"))
            said = [l for l in p.stderr.decode().splitlines() if not l.startswith("korvath:")]
            if p.returncode != 1 or not said:
                raise Failure("the Linux program on %s ended with %d: %s" % (
                    what, p.returncode, p.stderr))
            line = said[-1]
        expected_lines[what] = line
    s = Scenario(args, work, 16)
    try:
        # Wine quotes an argument with blanks in the command line, as Explorer does.
        path = windows_path(other)
        log("the argument: %s" % path)
        s.walk("maze_windowed", other_headless, box=NON_PALETTIZED, arguments=[path])
        log("quoted: the walk is on the named file")
        s.walk("maze_windowed", headless, box=NON_PALETTIZED, arguments=path.split(" "))
        log("unquoted: the walk is on image.mur, as before")
        for what, path in files.items():
            log("%s: %s" % (what, windows_path(path)))
            s.walk_view("maze_windowed", gif_headless, box=NON_PALETTIZED,
                        arguments=[windows_path(path)])
            log("%s: the walk is on the named file" % what)
        for what, path, _ in failures:
            start = time.monotonic()
            s.start("maze_windowed", arguments=[windows_path(path)])
            try:
                s.expect_box(*NON_PALETTIZED)
                deadline = time.monotonic() + 20
                found = s.wait_for("the box \"korvath\"", ["box"])
                while not found.startswith("korvath|") and time.monotonic() < deadline:
                    time.sleep(0.2)  # the first box still going
                    found = s.wait_for("the box \"korvath\"", ["box"])
                caption, _, text = found.partition("|")
                if caption != "korvath" or text.splitlines()[-1:] != [expected_lines[what]]:
                    raise Failure("%s: the box reads %r, expected the caption korvath and the "
                                  "line %r" % (what, found, expected_lines[what]))
                log("%s: box: %s: %s" % (what, caption, " / ".join(text.splitlines())))
                # The key can come before the box takes the keyboard, or go to the window
                # under the pointer instead: again, then its OK pressed as by a click.
                for attempt in range(4):
                    if attempt < 2:
                        s.dismiss_box()
                    else:
                        s.probe("box-ok", check=False)
                    try:
                        s.process.wait(timeout=4)
                        break
                    except subprocess.TimeoutExpired:
                        pass
                s.expect_exit(what, 1)
            finally:
                s.stop()
            log("%s: %.1f s" % (what, time.monotonic() - start))
    finally:
        s.close()


LAYERS = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers"


def registry_values(env, key, view):
    """{name: data} of the string values under `key`, in the 32-bit or 64-bit view."""
    out = run(["wine", "reg", "query", key, "/reg:%d" % view], env=env, check=False)
    values = {}
    for line in out.decode(errors="replace").splitlines():
        words = line.strip().split("    ")
        if len(words) == 3:
            values[words[0]] = words[2]
    return values


def files_under(folder):
    """Every file and folder below `folder` (none when it does not exist)."""
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.join(root, f) for f in dirs + files]
    return sorted(found)


class Product:
    """One installer in the scenario's prefix: its entry, Start-menu folder and files."""

    def __init__(self, s, msi, name, bits):
        self.s, self.msi, self.name, self.bits = s, msi, name, bits
        self.menu = name  # the Start-menu folder is named as the product
        if bits == 32:
            self.shortcuts = ["korvath (32-bit).lnk", "korvath (32-bit, full screen).lnk"]
        else:
            self.shortcuts = ["korvath (full screen).lnk", "korvath.lnk"]
        # The compatibility value's place: the machine's for the 64-bit product, the user's
        # (one key for both views) for the 32-bit one.
        self.layers = ("HKLM\\" if bits == 64 else "HKCU\\") + LAYERS

    def entry(self):
        ok, command = succeeds(["wine", self.s.args.probe, "uninstall", self.name], self.s.env,
                               self.s.args.windows_bin)
        return command if ok else None

    def menu_files(self):
        found = []
        for root, _, files in os.walk(os.path.join(self.s.env["WINEPREFIX"], "drive_c")):
            if os.path.basename(root) == self.menu and "Start Menu" in root:
                found += [os.path.join(root, f) for f in files]
                found.append(root)
        return sorted(found)

    def install(self):
        run(["wine", "msiexec", "/i", windows_path(self.msi), "/qn"], env=self.s.env, timeout=120)
        command = self.entry()
        if not command:
            raise Failure("no \"Apps and features\" entry called %s" % self.name)
        log("%s installed; the entry removes it with %s" % (self.name, command))

    def uninstall(self):
        # The entry's own command, quietly: "MsiExec.exe /X{product}".
        command = self.entry()
        words = (command or "").split()
        if len(words) != 2 or words[0].lower() != "msiexec.exe" or not words[1].startswith("/X"):
            raise Failure("the entry's command is %r" % command)
        run(["wine", "msiexec", words[1], "/qn"], env=self.s.env, timeout=120)

    def targets(self):
        """{shortcut: (target, folder)}, checked to be the product's two."""
        links = {os.path.basename(f): f for f in self.menu_files() if f.endswith(".lnk")}
        if sorted(links) != self.shortcuts:
            raise Failure("%s's Start-menu shortcuts are %s" % (self.name, sorted(links)))
        targets = {}
        for link, path in links.items():
            target, folder = self.s.probe("shortcut", windows_path(path)).split("|")
            targets[link] = (target, folder)
            log("shortcut %s: %s in %s" % (link, target, folder))
        return targets

    def compatibility(self, folder):
        """The 256-colour layer for both installed programs' full paths."""
        values = registry_values(self.s.env, self.layers, self.bits)
        for program in ("maze_windowed.exe", "maze_fullscreen.exe"):
            path = folder.rstrip("\\") + "\\" + program
            found = {k.lower(): v for k, v in values.items()}.get(path.lower())
            if found != "~ 256COLOR":
                raise Failure("%s\\%s holds %r for %s: %s" % (self.layers, path, found, program,
                                                             values))
            log("compatibility: %s\\%s = %s" % (self.layers, path, found))

    def no_compatibility(self):
        values = [k for k in registry_values(self.s.env, self.layers, self.bits)
                  if "\\korvath\\" in k.lower()]
        if values:
            raise Failure("the compatibility values stay after the removal: %s" % values)


def installer(args, work, linux):
    """Install, the shortcuts, the files, the compatibility layer, walk from the shortcut,
    remove; with --msi32 (the 64-bit build), the 32-bit product installed beside it and
    removed first, which must leave the 64-bit product's entries whole. Wine's menu builder
    writes nothing into the user's ~/.local/share (a home of the scenario's own)."""
    if not args.msi:
        raise Failure("the installer scenario needs --msi")
    headless = Headless(linux("maze_windowed"), os.path.join(args.windows_bin, "image.mur"),
                        8, False, work)
    s = Scenario(args, work, 8)
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".local", "share"))
    s.env["HOME"] = home
    s.env.pop("XDG_DATA_HOME", None)
    share_before = files_under(os.path.join(home, ".local", "share"))
    bits = 32 if args.product.endswith("(32-bit)") else 64
    main = Product(s, args.msi, args.product, bits)
    beside = None
    if args.msi32 and os.path.exists(args.msi32):
        beside = Product(s, args.msi32, "korvath (32-bit)", 32)
    elif args.msi32:
        log("no 32-bit installer made (%s): the product is installed alone" % args.msi32)
    products = [main] + ([beside] if beside else [])
    try:
        for p in products:
            if p.entry():  # from a run that failed halfway
                p.uninstall()
            if p.menu_files() or p.entry():
                raise Failure("%s is installed before the test: %s" % (p.name, p.menu_files()))
        main.install()
        if beside:
            beside.install()
            beside_targets = beside.targets()
            beside.compatibility(beside_targets["korvath (32-bit).lnk"][1])
            beside.uninstall()
            if beside.menu_files() or beside.entry():
                raise Failure("the 32-bit product left %s" % beside.menu_files())
            beside.no_compatibility()
            log("the 32-bit product installed beside and removed: its own entries gone")
        targets = main.targets()
        windowed = [l for l in targets if "full screen" not in l][0]
        fullscreen = [l for l in targets if "full screen" in l][0]
        target, folder = targets[windowed]
        program_files = "\\program files\\" if bits == 64 else "\\program files"
        if not target.lower().endswith("\\korvath\\maze_windowed.exe") or \
                not targets[fullscreen][0].lower().endswith("\\korvath\\maze_fullscreen.exe") or \
                program_files not in target.lower():
            raise Failure("the shortcuts' targets are %s" % targets)
        main.compatibility(folder)
        installed = run(["winepath", "-u", folder], env=s.env).decode().strip()
        files = sorted(os.listdir(installed))
        expected = sorted(["maze_windowed.exe", "maze_fullscreen.exe", "wallimage.exe",
                           "maze_render.exe", "image.mur", "README.txt", "LICENSE.txt"])
        if files != expected:
            raise Failure("installed in %s: %s" % (installed, files))
        for text in ("README.txt", "LICENSE.txt"):
            with open(os.path.join(installed, text), "rb") as f:
                data = f.read()
            if data.count(b"\n") < 10 or data.count(b"\r\n") != data.count(b"\n"):
                raise Failure("%s has not Windows line ends throughout" % text)
        with open(os.path.join(installed, "LICENSE.txt"), "rb") as f:
            if b"MIT License" not in f.read():
                raise Failure("LICENSE.txt is not the MIT licence")
        log("installed: %s, README.txt and LICENSE.txt with Windows line ends" % ", ".join(files))
        out = run(["wine", "reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion"
                   "\\Uninstall", "/s", "/reg:%d" % bits], env=s.env).decode(errors="replace")
        block = [b for b in out.split("\r\n\r\n") if "    " + main.name + "\r" in b or
                 ("DisplayName    REG_SZ    %s\r" % main.name) in b]
        size = [l.split()[-1] for b in block for l in b.splitlines() if "EstimatedSize" in l]
        if not size or int(size[0], 16) < 1000:
            raise Failure("the entry's EstimatedSize is %s" % size)
        log("the entry's EstimatedSize: %d KiB" % int(size[0], 16))
        # As the Start menu starts it: the target, in the shortcut's folder, no argument.
        s.walk("maze_windowed", headless, arguments=[], exe=target, cwd=installed)
        log("the installed program walks from its shortcut")
        main.uninstall()
        left = ([installed] if os.path.exists(installed) else []) + main.menu_files() + \
            (["the entry " + main.name] if main.entry() else [])
        if left:
            raise Failure("left after the removal: %s" % left)
        main.no_compatibility()
        log("removed: no file, shortcut, compatibility value or entry left")
        share_after = files_under(os.path.join(home, ".local", "share"))
        if share_after != share_before:
            raise Failure("~/.local/share changed: %s" % sorted(set(share_after) -
                                                                 set(share_before)))
        log("~/.local/share as it was: %d files before and after" % len(share_after))
    finally:
        s.close()


def scenario(args, work):
    linux = lambda name: os.path.join(args.linux_bin, name)
    image = os.path.join(args.windows_bin, "image.mur")
    if args.scenario == "windowed-16":
        headless = Headless(linux("maze_windowed"), image, 16, False, work)
        s = Scenario(args, work, 16)
        try:
            box = ("Non-palettized Display", "In order to increase speed, change to 256 colors.")
            dll = s.walk("maze_windowed", headless, box=box)
            fallback = s.walk("maze_windowed", headless, fallback=True, box=box)
            same_shots(dll, fallback, "the WinG fallback at 16 bits")
        finally:
            s.close()
    elif args.scenario == "windowed-8-wine-colours":
        headless = Headless(linux("maze_windowed"), image, 8, False, work)
        s = Scenario(args, work, 8)
        try:
            dll = s.walk("maze_windowed", headless, measure=True)
            fallback = s.walk("maze_windowed", headless, fallback=True)
            same_shots(dll, fallback, "the WinG fallback at 8 bits")
            s.close_at_title("maze_windowed", headless)
            s.close_walking("maze_windowed", headless)
        finally:
            s.close()
    elif args.scenario == "fullscreen-8-wine-colours":
        headless = Headless(linux("maze_fullscreen"), image, 8, True, work)
        s = Scenario(args, work, 8)
        try:
            s.walk("maze_fullscreen", headless, measure=True, reactivate=True)
            s.close_at_title("maze_fullscreen", headless)
            s.close_walking("maze_fullscreen", headless)
        finally:
            s.close()
    elif args.scenario == "boxes":
        s = Scenario(args, work, 16)
        try:
            s.refused("maze_fullscreen", "Wrong Display Mode", "Please, switch to 256 colors mode.")
        finally:
            s.close()
        s = Scenario(args, work, 24)
        try:
            s.refused("maze_windowed", "Incorrect Display Mode", "Change to 16, 256 or 64K colors.")
        finally:
            s.close()
    elif args.scenario == "nested-24":
        nested_display(args, work, linux)
    elif args.scenario == "class-icon-8":
        class_icon(args, work)
    elif args.scenario == "dpi-16":
        high_dpi(args, work, linux)
    elif args.scenario == "names-16":
        names(args, work, linux)
    elif args.scenario == "installer":
        installer(args, work, linux)
    else:
        raise Failure("no scenario %s" % args.scenario)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--linux-bin", required=True)
    parser.add_argument("--icon-dir", default="")
    parser.add_argument("--msi", default="")
    parser.add_argument("--msi32", default="", help="the 32-bit installer, to install beside")
    parser.add_argument("--product", default="korvath", help="the installer's product name")
    args = parser.parse_args()
    args.windows_bin = os.path.abspath(args.windows_bin)
    args.linux_bin = os.path.abspath(args.linux_bin)
    args.probe = os.path.join(args.windows_bin, "window_probe.exe")
    tools = ["Xvfb", "xdotool", "xprop", "import", "convert", "wine", "wineserver"]
    if args.scenario == "nested-24":
        tools.append("Xephyr")
    missing = missing_tool(tools)
    if missing:
        log("skipped: %s is not installed" % missing)
        return SKIP
    if not os.environ.get("WINEPREFIX"):
        log("failed: WINEPREFIX is not set")
        return 1
    # The work folders lie beside the prefix, not among the many entries of /tmp: Wine makes up
    # a folder's short name from a hash of its long one, and in a crowded folder two names can
    # share it, so that a short name opens the other folder.
    parent = os.path.join(os.path.dirname(os.environ["WINEPREFIX"]), "wine-e2e-work")
    return run_in_work_folder("korvath-wine-e2e-", lambda work: scenario(args, work), parent)


if __name__ == "__main__":
    sys.exit(main())
