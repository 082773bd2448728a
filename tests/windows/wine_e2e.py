#!/usr/bin/env python3
"""The Windows programs end to end under Wine, each scenario on an X server of its own: the real
programs on Wine's user32, gdi32, WinG, DirectDraw and DirectSound, driven by xdotool and
window_probe.exe, their screens taken by imagemagick and compared with the Linux build's
headless captures of the same actions.

  wine_e2e.py --scenario NAME --windows-bin DIR --linux-bin DIR [--icon-dir DIR] [--msi FILE]

Scenarios:
  windowed-16    the "Non-palettized Display" box, then title, 3D view and map equal to the
                 captures at KORVATH_DEPTH=16 at 5-6-5 precision; wing32.dll, then the fallback
  windowed-8     no box; every palette index of a capture one colour throughout the screen;
                 the fallback's screens equal wing32.dll's; 10 s of walking measured; closing
                 the window at the title screen and during the walk
  fullscreen-8   the same in Wine's virtual desktop (640 x 480 x 8 mode), and the walk whole
                 again after another window took the activation
  nested-24      on a 24-bit display, docs/windows.txt's recipe: an 8-bit Xephyr on it, and
                 maze_windowed.exe (no argument, from its folder) on that shows the title
  class-icon-8   (with --icon-dir; a prefix without a virtual desktop, so that the window is
                 an X window of its own) the icons Wine gives the full-screen program's X
                 window, which it takes from the window class, are make_icon's render
  boxes          "Wrong Display Mode" (full-screen program, 16 bits) and "Incorrect Display
                 Mode" (windowed program, 24 bits), each dismissed with Enter
  quoted-16      a wall image in a folder with a blank: its path quoted, as Explorer gives a
                 dropped file, walks on that image (the Linux captures of the same file);
                 unquoted, the words are many and the walk is on image.mur as ever
  installer      (with --msi) msiexec /i quietly; the Start-menu shortcuts' targets; the
                 installed maze_windowed.exe walks from the shortcut's target and folder; the
                 "Apps and features" entry's command (quietly) leaves no file, shortcut or
                 entry of it
Every program must end with exit code 0. The Wine prefix comes from WINEPREFIX, with a virtual
desktop for its programs (scripts/windows.sh makes it).

Exit codes: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import argparse
import os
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
        p = subprocess.run([program, image], env=env, capture_output=True, timeout=120)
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
    def __init__(self, args, work, depth, desktop_depth=None):
        """An X display of `depth` bits; with `desktop_depth`, a nested one (Xephyr) of
        `depth` bits on a display of that depth, as docs/windows.txt tells a user to do."""
        self.args = args
        self.work = work
        self.depth = depth
        self.outer = None
        if desktop_depth is not None:
            self.outer, outer_display = private_display(SCREEN, desktop_depth)
            self.server, display = private_display(SCREEN, depth, inside=outer_display)
        else:
            self.server, display = private_display(SCREEN, depth)
        self.env = dict(os.environ, DISPLAY=display, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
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

    def expect_exit_zero(self, what):
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program did not end:\n%s" % (what, self.output()))
        if code != 0:
            raise Failure("%s: the program ended with %d:\n%s" % (what, code, self.output()))
        log("%s: the program ended with 0" % what)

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
        if found != caption + "|" + text:
            raise Failure("the box reads %r, expected %r" % (found, caption + "|" + text))
        log("box: %s: %s" % (caption, text))
        # Enter dismisses it; X sends keys to the window under the pointer: the desktop.
        self.xdotool("mousemove", SCREEN[0] - 5, SCREEN[1] - 5)
        self.xdotool("key", "Return")

    # --- the screen -----------------------------------------------------------------------
    def area(self):
        """The picture's place on the screen: the window's client area, or in exclusive mode
        the whole 640 x 480 display at the desktop's origin."""
        if self.program == "maze_fullscreen":
            return 0, 0, 640, 480
        x, y, _, _ = (int(v) for v in self.wait_for("the window", ["client"]).split())
        return x, y, 640, 400

    def shot(self):
        root = read_ppm(run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env))
        return crop(root, *self.area())

    def expect_screen(self, name, headless, seconds=20):
        deadline = time.monotonic() + seconds
        problem, shot = "no screenshot", None
        while time.monotonic() < deadline:
            shot = self.shot()
            if self.depth == 16:
                expected = to_565(headless.pictures[name][2])
                problem = None if to_565(shot[2]) == expected else "differs at 5-6-5 precision"
            else:
                problem = index_mismatch(headless.indices[name], shot)
            if problem is None:
                log("%s: the screen is the headless capture (%s)" % (
                    name, "5-6-5" if self.depth == 16 else "one colour per index"))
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
            self.expect_exit_zero("%s%s: right click" % (program, " (fallback)" if fallback else ""))
            return shots
        finally:
            self.stop()

    def close_at_title(self, program, headless):
        self.start(program)
        try:
            self.expect_screen("title", headless)
            self.probe("close")
            self.expect_exit_zero("%s: window closed at the title screen" % program)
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
            self.expect_exit_zero("%s: window closed during the walk" % program)
        finally:
            self.stop()

    def refused(self, program, caption, text):
        self.start(program)
        try:
            self.expect_box(caption, text)
            self.expect_exit_zero("%s on %d bits: \"%s\" dismissed" % (program, self.depth, caption))
        finally:
            self.stop()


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
        s.expect_exit_zero("maze_windowed on an 8-bit Xephyr on a 24-bit display")
    finally:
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


def quoted_path(args, work, linux):
    folder = os.path.join(work, "My Walls")
    os.makedirs(folder)
    other = os.path.join(folder, "other wall.mur")
    other_wall_image(os.path.join(args.windows_bin, "image.mur"), other)
    box = ("Non-palettized Display", "In order to increase speed, change to 256 colors.")
    # The Linux program is given the path as one argument, as the shell gives it.
    other_headless = Headless(linux("maze_windowed"), other, 16, False, work, label="other")
    headless = Headless(linux("maze_windowed"), os.path.join(args.windows_bin, "image.mur"),
                        16, False, work)
    if other_headless.pictures["view3d"] == headless.pictures["view3d"]:
        raise Failure("the other wall image looks like image.mur")
    s = Scenario(args, work, 16)
    try:
        # Wine quotes an argument with blanks in the command line, as Explorer does.
        path = windows_path(other)
        log("the argument: %s" % path)
        s.walk("maze_windowed", other_headless, box=box, arguments=[path])
        log("quoted: the walk is on the named file")
        s.walk("maze_windowed", headless, box=box, arguments=path.split(" "))
        log("unquoted: the walk is on image.mur, as before")
    finally:
        s.close()


def installer(args, work, linux):
    if not args.msi:
        raise Failure("the installer scenario needs --msi")
    headless = Headless(linux("maze_windowed"), os.path.join(args.windows_bin, "image.mur"),
                        8, False, work)
    s = Scenario(args, work, 8)
    prefix = s.env["WINEPREFIX"]
    drive_c = os.path.join(prefix, "drive_c")
    # No entries of the host's desktop for the shortcuts.
    s.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=,winemenubuilder.exe=d"
    name = args.product

    def entry():
        ok, command = succeeds(["wine", args.probe, "uninstall", name], s.env, args.windows_bin)
        return command if ok else None

    def shortcuts():
        found = []
        for root, _, files in os.walk(drive_c):
            if os.path.basename(root) == "korvath" and "Start Menu" in root:
                found += [os.path.join(root, f) for f in files]
                found.append(root)
        return sorted(found)

    def uninstall(command):
        # The entry's own command, quietly: "MsiExec.exe /X{product}".
        words = command.split()
        if len(words) != 2 or words[0].lower() != "msiexec.exe" or not words[1].startswith("/X"):
            raise Failure("the entry's command is %r" % command)
        run(["wine", "msiexec", words[1], "/qn"], env=s.env, timeout=120)

    try:
        left = entry()
        if left:  # from a run that failed halfway
            uninstall(left)
        if shortcuts() or entry():
            raise Failure("korvath is installed before the test: %s" % shortcuts())
        run(["wine", "msiexec", "/i", windows_path(args.msi), "/qn"], env=s.env, timeout=120)
        command = entry()
        if not command:
            raise Failure("no \"Apps and features\" entry called %s" % name)
        log("installed; the entry removes it with %s" % command)
        links = {os.path.basename(f): f for f in shortcuts() if f.endswith(".lnk")}
        if sorted(links) != ["korvath (full screen).lnk", "korvath.lnk"]:
            raise Failure("the Start-menu shortcuts are %s" % sorted(links))
        targets = {}
        for link, path in links.items():
            target, folder = s.probe("shortcut", windows_path(path)).split("|")
            targets[link] = (target, folder)
            log("shortcut %s: %s in %s" % (link, target, folder))
        target, folder = targets["korvath.lnk"]
        if not target.lower().endswith("\\korvath\\maze_windowed.exe") or \
                not targets["korvath (full screen).lnk"][0].lower().endswith(
                    "\\korvath\\maze_fullscreen.exe"):
            raise Failure("the shortcuts' targets are %s" % targets)
        installed = run(["winepath", "-u", folder], env=s.env).decode().strip()
        files = sorted(os.listdir(installed))
        expected = sorted(["maze_windowed.exe", "maze_fullscreen.exe", "wallimage.exe",
                           "maze_render.exe", "image.mur", "README.txt"])
        if files != expected:
            raise Failure("installed in %s: %s" % (installed, files))
        # As the Start menu starts it: the target, in the shortcut's folder, no argument.
        s.walk("maze_windowed", headless, arguments=[], exe=target, cwd=installed)
        log("the installed program walks from its shortcut")
        uninstall(command)
        left = ([installed] if os.path.exists(installed) else []) + shortcuts() + \
            (["the entry " + name] if entry() else [])
        if left:
            raise Failure("left after the removal: %s" % left)
        log("removed: no file, shortcut or entry left")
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
    elif args.scenario == "windowed-8":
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
    elif args.scenario == "fullscreen-8":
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
    elif args.scenario == "quoted-16":
        quoted_path(args, work, linux)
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
    return run_in_work_folder("korvath-wine-e2e-", lambda work: scenario(args, work))


if __name__ == "__main__":
    sys.exit(main())
