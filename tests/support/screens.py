"""What the end-to-end checks of the programs share: running the tools, the scripted actions
for the headless host, reading the pictures imagemagick writes, a private X server, the
processor time a program used, and a program run with its output in a file."""

import os
import shutil
import subprocess
import tempfile
import time

# The user's actions on the headless host. The frame clock jumps to 100 while the title screen
# waits; from the click on, one frame a picture. The pointer sits at the centre of the work
# screen, so the view stays the same however many frames pass.
SCRIPT = """\
100 capture title
100 move {x} {y}
100 press left
100 release left
130 capture view3d
130 press left
160 capture map
160 release left
170 press right
170 release right
"""


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def run_in_work_folder(prefix, body, parent=None):
    """Runs body(work) in a folder of its own (in parent, else the system's temporary folder):
    0 when it passes (the folder goes), 1 when it raises Failure (the folder stays, for a look
    at what it made)."""
    if parent:
        os.makedirs(parent, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix, dir=parent)
    try:
        body(work)
    except Failure as failure:
        log("failed: %s" % failure)
        log("(files kept in %s)" % work)
        return 1
    log("passed")
    shutil.rmtree(work, ignore_errors=True)
    return 0


def run(command, env=None, check=True, timeout=60, cwd=None):
    """The command's standard output. Through files, not pipes: helper processes (Wine's
    wineserver, desktop and device services) can outlive the command that started them and
    keep what it was given open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        result = subprocess.run(command, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                timeout=timeout, cwd=cwd)
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if check and result.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(command), result.returncode,
                                              stderr.decode(errors="replace")))
    return stdout


def read_ppm(data):
    """(width, height, rgb bytes) of a binary PPM as imagemagick writes it."""
    # The header is four words; exactly one blank follows the last (pixels may start with
    # bytes that look like blanks).
    words, at = [], 0
    while len(words) < 4 and at < len(data):
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        words.append(data[start:at])
    if len(words) < 4 or words[0] != b"P6" or words[3] != b"255":
        raise Failure("not a picture from imagemagick")
    width, height = int(words[1]), int(words[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        raise Failure("short picture")
    return width, height, pixels


def read_picture(path):
    return read_ppm(run(["convert", path, "-depth", "8", "ppm:-"]))


def write_ppm(path, picture):
    width, height, pixels = picture
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)


def private_display(size, depth, inside=None, options=(), reset=False):
    """(server, display name): an X server of this run's own, so that runs side by side never
    overlap their windows. With `inside` (a display name), a nested server (Xephyr) in a
    window on that display. `options` go to the server as they are; `reset` lets it reset
    whenever its last client leaves, as a desktop's server never does."""
    read_end, write_end = os.pipe()
    geometry = "%dx%dx%d" % (size[0], size[1], depth)
    if inside is None:
        command, env = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", geometry], None
    else:
        command = ["Xephyr", "-displayfd", str(write_end), "-screen", geometry]
        env = dict(os.environ, DISPLAY=inside)
    command += list(options) + ["-nolisten", "tcp"] + ([] if reset else ["-noreset"])
    server = subprocess.Popen(command, env=env,
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.endswith(b"\n"):
        server.kill()
        raise Failure("the private X server did not start")
    return server, ":" + number.decode().strip()


def stop_display(server):
    """Ends a server from private_display (None: there was none of our own)."""
    if server is not None:
        server.terminate()
        server.wait()


def missing_tool(tools):
    """The first of `tools` that is not on PATH, or None: a check without it is skipped."""
    return next((tool for tool in tools if not shutil.which(tool)), None)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3; utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wine_process_pid(prefix, name):
    """The process of the Wine prefix `prefix` whose name starts with `name` (the kernel keeps
    15 characters of it: "maze_fullscreen" for maze_fullscreen.exe, "wineserver64" for the
    server), or None. `wine PROGRAM` need not be the program's own process: where the 32-bit
    loader is installed, it starts a 64-bit program through start.exe."""
    wanted = b"WINEPREFIX=" + os.fsencode(prefix)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry, "rb") as f:
                if not f.read().strip().startswith(os.fsencode(name[:15])):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sdl_host",
                                 "lsan_suppressions.txt")


def with_leak_excuses(env):
    """In a sanitizer build, the leak check excuses the system libraries under SDL, with full
    stacks so that their frames can be recognised."""
    env = dict(env)
    asan = env.get("ASAN_OPTIONS", "")
    lsan = env.get("LSAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "fast_unwind_on_malloc=0"
    env["LSAN_OPTIONS"] = (lsan + ":" if lsan else "") + "suppressions=" + LSAN_SUPPRESSIONS
    return env


class Program:
    def __init__(self, args, env, log_path):
        env = with_leak_excuses(env)
        self.log_path = log_path
        self.log_file = open(log_path, "wb")
        self.process = subprocess.Popen(args, env=env, stdout=self.log_file,
                                        stderr=subprocess.STDOUT)

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def wait(self, seconds):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log_file.close()
