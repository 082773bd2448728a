#!/usr/bin/env python3
"""Interrupted walks, outputs at odd paths and hostile scripts, as a table of cases, each run
from outside against the real programs: what the user reads (one line on standard error) and
what is left on disk.

  interruptions_test.py --bin BUILD/bin --gif-frames PATH [--window] [--only NAME...]

Ctrl+C, SIGTERM and SIGHUP during a recorded GIF walk (headless, and with --window in an SDL
window under a private Xvfb) leave a complete recording and a GIF that decodes with every
picture up to the signal; a second signal ends at once; SIGKILL leaves the recording up to its
last line and a partial GIF named as one, both removed by the next run; a file-size limit is a
write that fails; a symbolic link, a device and a FIFO with a reader are written as what they
are; the same file in and out is refused; a far-off frame, 60 MiB of script, a million bad
lines, binary junk, a NUL and a long capture name are bounded; walk_gif refuses a wall image
that does not load.

Prints one line a case: "ok: NAME: WHAT THE USER READ" or "FAIL: NAME: ...". Exit codes: 0
passed, 1 failed, 77 skipped (--window without Xvfb).
"""

import argparse
import os
import re
import resource
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import private_display, stop_display, missing_tool, with_leak_excuses  # noqa: E402

SKIP = 77

# Leaves the title at frame 7, then walks (a move every 20 frames) for far longer than a case
# lasts.
LONG_WALK = "7 move 320 150\n7 press left\n7 release left\n" + "".join(
    "%d move %d 150\n" % (f, 250 + (f * 7) % 140) for f in range(20, 20000, 20)) + "20000 close\n"
# The title left at once, a capture of the first view, the right button.
SHORT_WALK = "7 move 320 150\n7 press left\n7 release left\n20 capture view\n21 press right\n"


class Failure(Exception):
    pass


class Run:
    def __init__(self, status, said, seconds, peak_kb):
        self.status, self.said, self.seconds, self.peak_kb = status, said, seconds, peak_kb

    def line(self, *needles):
        """The first line said that holds every needle (Failure when none does)."""
        for l in self.said:
            if all(n in l for n in needles):
                return l
        raise Failure("did not say %s; it said %s" % (" ... ".join(needles), self.said[:6]))


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
    env.update({k: v for k, v in extra.items() if v is not None})
    # A sanitizer build excuses the system libraries under SDL their leaks.
    return with_leak_excuses(env)


def run(command, env, signals=(), after=0.0, timeout=60, limit_bytes=None, gap=0.05):
    """Runs command; `signals` are sent `after` seconds in, `gap` seconds apart."""
    def limits():
        if limit_bytes is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))
    err = tempfile.TemporaryFile()
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err,
                             stdin=subprocess.DEVNULL, preexec_fn=limits)
    if signals:
        time.sleep(after)
        for number in signals:
            os.kill(child.pid, number)  # not send_signal, which would reap the child first
            time.sleep(gap)
    status, peak = None, 0
    deadline = start + timeout
    while status is None:
        pid, raw, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            status = os.waitstatus_to_exitcode(raw)
            peak = usage.ru_maxrss
            break
        if time.monotonic() > deadline:
            child.kill()
            pid, raw, usage = os.wait4(child.pid, 0)
            status = "still running after %d s" % timeout
            break
        time.sleep(0.01)
    seconds = time.monotonic() - start
    err.seek(0)
    said = [l for l in err.read().decode("utf-8", "replace").splitlines() if l.strip()]
    return Run(status, said, seconds, peak)


class Case:
    def __init__(self, args, work):
        self.args, self.work = args, work

    def at(self, name):
        return os.path.join(self.work, name)

    def write(self, name, text):
        with open(self.at(name), "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
        return self.at(name)

    def program(self, name="maze_windowed"):
        return [os.path.join(self.args.bin, name), os.path.join(self.args.bin, "image.mur")]

    def tool(self, *words):
        return [os.path.join(self.args.bin, "walk_gif")] + list(words)

    def listing(self, folder=None):
        return sorted(os.listdir(folder or self.work))

    def gif_pictures(self, path):
        """(frames, total delay in hundredths, first picture, rate) of a GIF giflib decodes."""
        out = tempfile.mkdtemp(dir=self.work)
        result = subprocess.run([self.args.gif_frames, path, out], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        shutil.rmtree(out, ignore_errors=True)
        if result.returncode != 0:
            raise Failure("the GIF does not decode: %s" % result.stderr.decode(errors="replace"))
        lines = result.stdout.decode().splitlines()
        frames = [l for l in lines if not l.startswith("comment")]
        comment = " ".join(l for l in lines if l.startswith("comment"))
        m = re.search(r"pictures from (\d+) at (\d+) Hz", comment)
        if not m:
            raise Failure("the GIF says not where it begins: %s" % comment)
        return len(frames), sum(int(l.split()[0]) for l in frames), int(m.group(1)), int(m.group(2))


def complete_lines(text):
    return text.endswith("\n") and all(re.match(r"^(#.*|\d+ \w.*)$", l) for l in text.splitlines())


# ---- the cases ---------------------------------------------------------------------------------
# Each returns the line the user read; a Failure says what went wrong.

def signalled_walk(c, number, display=None):
    script = c.write("walk.script", LONG_WALK)
    env = clean_env(KORVATH_SCRIPT=script, KORVATH_RECORD=c.at("walk.txt"),
                    KORVATH_GIF=c.at("walk.gif"), KORVATH_REFRESH="60")
    if display:
        env["DISPLAY"] = display
    else:
        env["KORVATH_HOST"] = "headless"
    r = run(c.program(), env, signals=[number], after=2.5)
    if r.status != 0:
        raise Failure("ended with %s; it said %s" % (r.status, r.said))
    said = r.line(signal.Signals(number).name, "the walk ends as when its window is closed")
    if c.listing() != ["walk.gif", "walk.script", "walk.txt"]:
        raise Failure("left %s" % c.listing())
    recording = open(c.at("walk.txt")).read()
    last = recording.splitlines()[-1]
    if not complete_lines(recording) or not re.match(r"^\d+ close$", last):
        raise Failure("the recording does not end with its close: %r" % last)
    closed_at = int(last.split()[0])
    shown = int(re.search(r"has \d+ frames of (\d+) pictures", r.line("the GIF")).group(1))
    frames, delay, first, rate = c.gif_pictures(c.at("walk.gif"))
    # Every picture up to the signal, at the walk's speed: to within a tick of 2 hundredths.
    expected = (shown - first + 1) * 100 / rate
    if shown < 60 or abs(delay - expected) > 2 or abs(closed_at - shown) > 2:
        raise Failure("%d pictures (closed at frame %d), the GIF %d frames of %d cs from picture "
                      "%d, not %.0f cs" % (shown, closed_at, frames, delay, first, expected))
    return said


def title_wait_signal(c, display):
    """In the window at the title, the program waits in SDL's event wait: the signal ends it."""
    env = clean_env(DISPLAY=display, KORVATH_RECORD=c.at("walk.txt"))
    r = run(c.program(), env, signals=[signal.SIGTERM], after=2.0)
    if r.status != 0:
        raise Failure("ended with %s; it said %s" % (r.status, r.said))
    said = r.line("SIGTERM", "the walk ends")
    if r.seconds > 2.0 + 1.0:
        raise Failure("took %.1f s to end after the signal" % (r.seconds - 2.0))
    if not open(c.at("walk.txt")).read().splitlines()[-1].endswith(" close"):
        raise Failure("the recording does not end with its close")
    return said + " (ended %.2f s after it)" % (r.seconds - 2.0)


def stale_partials_go(c, names):
    """The next run writing the same paths removes what a killed run left."""
    script = c.write("short.script", SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                                   KORVATH_CAPTURE=c.at("captures"),
                                   KORVATH_RECORD=c.at("walk.txt"), KORVATH_GIF=c.at("walk.gif")))
    left = [n for n in c.listing() if ".partial-" in n]
    if r.status != 0 or left or not all(os.path.exists(c.at(n)) for n in names):
        raise Failure("the next run left %s (status %s)" % (c.listing(), r.status))


def second_signal(c):
    """The first signal ends the walk, whose GIF then waits to go into a FIFO that its reader
    does not read: the second ends the program at once."""
    os.mkfifo(c.at("walk.gif"))
    reader = os.open(c.at("walk.gif"), os.O_RDONLY | os.O_NONBLOCK)
    script = c.write("walk.script", LONG_WALK)
    env = clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script, KORVATH_REFRESH="60",
                    KORVATH_RECORD=c.at("walk.txt"), KORVATH_GIF=c.at("walk.gif"))
    r = run(c.program(), env, signals=[signal.SIGINT, signal.SIGINT], after=2.0, gap=1.0)
    os.close(reader)
    if r.status != -signal.SIGINT:
        raise Failure("ended with %s, not by the signal" % r.status)
    said = r.line("SIGINT", "the walk ends")
    # The recording, completed before the GIF, is there.
    if not open(c.at("walk.txt")).read().splitlines()[-1].endswith(" close"):
        raise Failure("the recording was not completed: %s" % c.listing())
    return "the second SIGINT, a second after the first, ended it at once: " + said


def killed(c):
    script = c.write("walk.script", LONG_WALK)
    env = clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script, KORVATH_REFRESH="60",
                    KORVATH_RECORD=c.at("walk.txt"), KORVATH_GIF=c.at("walk.gif"))
    r = run(c.program(), env, signals=[signal.SIGKILL], after=2.5)
    if r.status != -signal.SIGKILL:
        raise Failure("ended with %s" % r.status)
    partial = {n.split(".partial-")[0]: n for n in c.listing() if ".partial-" in n}
    if sorted(partial) != ["walk.gif", "walk.txt"] or any(
            not re.match(r"^walk\.(gif|txt)\.partial-\w{6}$", n) for n in partial.values()):
        raise Failure("left %s" % c.listing())
    recording = open(c.at(partial["walk.txt"])).read()
    moves = sum(" move " in l for l in recording.splitlines())
    if not complete_lines(recording) or moves < 5:
        raise Failure("the recording holds %d moves, its end %r" % (moves, recording[-40:]))
    stale_partials_go(c, ["walk.txt", "walk.gif"])
    return "left %s (%d lines, each whole) and %s; the next run removed them" % (
        partial["walk.txt"], len(recording.splitlines()), partial["walk.gif"])


def file_size_limit(c):
    script = c.write("walk.script", LONG_WALK.replace("20000 close", "600 capture view\n601 close"))
    env = clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script, KORVATH_GIF=c.at("walk.gif"),
                    KORVATH_RECORD=c.at("walk.txt"), KORVATH_CAPTURE=c.at("captures"))
    r = run(c.program(), env, limit_bytes=1 << 20)
    if r.status != 0:
        raise Failure("ended with %s" % r.status)
    said = r.line("the GIF", "could not be written: File too large; nothing is kept")
    if not os.path.exists(c.at("captures/view.png")) or c.listing() != ["captures", "walk.script",
                                                                        "walk.txt"]:
        raise Failure("the walk did not go on to its capture, or left %s" % c.listing())
    return said


def symbolic_link(c):
    os.mkdir(c.at("elsewhere"))
    c.write("elsewhere/target.gif", "old")
    os.symlink("elsewhere/target.gif", c.at("link.gif"))
    script = c.write("walk.script", SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                                   KORVATH_GIF=c.at("link.gif")))
    if r.status != 0 or not os.path.islink(c.at("link.gif")):
        raise Failure("link.gif is no longer a link (status %s)" % r.status)
    if open(c.at("elsewhere/target.gif"), "rb").read(6) != b"GIF89a" or c.listing(
            c.at("elsewhere")) != ["target.gif"]:
        raise Failure("the target is not the GIF, or its folder holds %s" % c.listing(c.at("elsewhere")))
    return "link.gif still links to elsewhere/target.gif, which is the GIF; " + r.line("the GIF")


def device(c):
    # A character device of the test's own where it may make one (the null device's numbers);
    # /dev/null itself only where it cannot (as a normal user, who cannot replace it).
    path = c.at("null")
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    except PermissionError:
        path = "/dev/null"
    script = c.write("walk.script", SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                                   KORVATH_GIF=path, KORVATH_RECORD=path))
    if not stat.S_ISCHR(os.stat(path).st_mode):
        raise Failure("%s is no longer a device" % path)
    if r.status != 0 or [l for l in r.said if "cannot" in l or "could not" in l]:
        raise Failure("status %s, said %s" % (r.status, r.said))
    return "%s is still a character device; %s" % (os.path.basename(path), r.line("the GIF"))


def fifo_reader(path, got):
    """Reads the FIFO until its writer has come and gone (or 30 s pass)."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    poller = select.poll()
    poller.register(fd, select.POLLIN)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        events = poller.poll(200)
        if not events:
            continue
        chunk = os.read(fd, 65536)
        if chunk:
            got.append(chunk)
        elif events[0][1] & select.POLLHUP:
            break
    os.close(fd)


def fifo(c):
    for name in ("walk.gif", "walk.txt"):
        os.mkfifo(c.at(name))
    got = {"walk.gif": [], "walk.txt": []}
    readers = [threading.Thread(target=fifo_reader, args=(c.at(n), got[n])) for n in got]
    for t in readers:
        t.start()
    time.sleep(0.2)
    script = c.write("walk.script", SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                                   KORVATH_GIF=c.at("walk.gif"), KORVATH_RECORD=c.at("walk.txt")))
    for t in readers:
        t.join()
    if not all(stat.S_ISFIFO(os.stat(c.at(n)).st_mode) for n in got):
        raise Failure("the FIFOs were replaced: %s" % c.listing())
    gif = c.write("read.gif", b"".join(got["walk.gif"]))
    c.gif_pictures(gif)
    recording = b"".join(got["walk.txt"]).decode(errors="replace")
    if r.status != 0 or not recording.startswith("# korvath") or " press right\n" not in recording:
        raise Failure("status %s, the reader got %r" % (r.status, recording[:80]))
    return "both readers got their file (a GIF that decodes, the recording); " + r.line("the GIF")


def same_file(c):
    script = c.write("walk.txt", SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                                   KORVATH_RECORD=script, KORVATH_CAPTURE=c.at("captures")))
    if open(script).read() != SHORT_WALK or r.status != 0:
        raise Failure("the script was replaced (status %s)" % r.status)
    said = r.line("cannot record to", "it is the script this walk plays; the walk goes on unrecorded")
    t = run(c.tool(script, script), clean_env())
    if open(script).read() != SHORT_WALK or t.status != 2:
        raise Failure("walk_gif replaced the script (status %s)" % t.status)
    return said + " | " + t.line("walk_gif:", "is the script")


def far_frame(c):
    text = "7 move 320 150\n7 press left\n7 release left\n12 move 330 200\n1000000000 press right\n"
    script = c.write("walk.script", text)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script), timeout=30)
    if r.status != 0 or r.seconds > 20:
        raise Failure("status %s after %.0f s" % (r.status, r.seconds))
    said = r.line("line 5: frame 1000000000 is beyond 24 hours at 60 Hz (frame 5184000)")
    t = run(c.tool(script, c.at("walk.gif")), clean_env(), timeout=60)
    if t.status != 0 or t.seconds > 40:
        raise Failure("walk_gif: status %s after %.0f s" % (t.status, t.seconds))
    return said


def big_script(c):
    line = "12 move 330 200\n"
    head = "7 move 320 150\n7 press left\n7 release left\n"
    count = (60 << 20) // len(line)
    script = c.write("walk.script", head + line * count + "20 press right\n")
    size = os.path.getsize(script)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script), timeout=120)
    if r.status != 0 or (c.args.memory_bounds and r.peak_kb * 1024 > 2 * size):
        raise Failure("status %s, peak %d MB for %d MB" % (r.status, r.peak_kb >> 10, size >> 20))
    return "%d MB of script: %d MB at the peak, %.1f s" % (size >> 20, r.peak_kb >> 10, r.seconds)


def million_lines(c):
    ok = c.write("ok.script", "7 move 320 150\n7 press left\n7 release left\n" +
                 "8 move 330 200\n" * 1000000 + "9 press right\n")
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=ok), timeout=120)
    if r.status != 0 or (c.args.memory_bounds and r.peak_kb > 40 << 10):
        raise Failure("status %s, peak %d MB" % (r.status, r.peak_kb >> 10))
    bad = c.write("bad.script", "1 jump\n" * 1000000 + SHORT_WALK)
    b = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=bad), timeout=120)
    if b.status != 0 or len(b.said) > 21:
        raise Failure("status %s, %d lines said" % (b.status, len(b.said)))
    return "10^6 good lines: %d MB at the peak; 10^6 bad: %d lines said, the last %r" % (
        r.peak_kb >> 10, len(b.said), b.line("more bad lines skipped"))


def junk(c):
    data = bytearray()
    seed = 12345
    while len(data) < 1 << 20:
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        data.append(seed >> 16 & 0xFF)
    script = c.write("junk.script", bytes(data) + SHORT_WALK.encode())
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script), timeout=60)
    raw = [l for l in r.said if re.search(r"[\x00-\x1f\x7f]", l)]
    if r.status != 0 or raw or len(r.said) > 21 or max(map(len, r.said)) > 300:
        raise Failure("status %s, %d lines, %d with control bytes, longest %d" % (
            r.status, len(r.said), len(raw), max(map(len, r.said))))
    return "%d lines said, none longer than %d characters, no control byte: %s" % (
        len(r.said), max(map(len, r.said)), r.said[0])


def nul(c):
    script = c.write("nul.script", b"6 move 3\x002 200\n" + SHORT_WALK.encode())
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script))
    return r.line("line 1: control byte \\x00 in the line; line skipped")


def long_names(c):
    script = c.write("names.script", "1 capture %s\n1 capture -x\n1 capture %s\n" % (
        "a" * 5000, "b" * 100) + SHORT_WALK)
    r = run(c.program(), clean_env(KORVATH_HOST="headless", KORVATH_SCRIPT=script))
    rule = "capture needs a name of at most 100 letters, digits, '_', '-' and '.', not starting " \
           "with '.' or '-'"
    if sum(rule in l for l in r.said) != 2 or any("line 3" in l for l in r.said):
        raise Failure("said %s" % r.said)
    return r.line("line 1:", rule)


def bad_image(c):
    script = c.write("walk.script", SHORT_WALK)
    c.write("old.gif", "an old GIF")
    t = run(c.tool(script, c.at("old.gif"), "--image", "/etc/passwd"), clean_env())
    if t.status != 1 or open(c.at("old.gif")).read() != "an old GIF" or c.listing() != [
            "old.gif", "walk.script"]:
        raise Failure("status %s, left %s" % (t.status, c.listing()))
    return t.line("walk_gif:", "/etc/passwd")


def table(args):
    cases = [
        ("SIGINT, headless", lambda c: signalled_walk(c, signal.SIGINT)),
        ("SIGTERM, headless", lambda c: signalled_walk(c, signal.SIGTERM)),
        ("SIGHUP, headless", lambda c: signalled_walk(c, signal.SIGHUP)),
        ("a second signal", second_signal),
        ("SIGKILL", killed),
        ("a file-size limit", file_size_limit),
        ("a symbolic link", symbolic_link),
        ("a character device", device),
        ("a FIFO with a reader", fifo),
        ("the same file in and out", same_file),
        ("frame 10^9", far_frame),
        ("60 MiB of script", big_script),
        ("10^6 lines", million_lines),
        ("binary junk", junk),
        ("a NUL", nul),
        ("long and '-' capture names", long_names),
        ("walk_gif on a bad image", bad_image),
    ]
    if args.window:
        cases += [
            ("SIGINT, window", lambda c: signalled_walk(c, signal.SIGINT, args.display)),
            ("SIGTERM, window", lambda c: signalled_walk(c, signal.SIGTERM, args.display)),
            ("SIGHUP, window", lambda c: signalled_walk(c, signal.SIGHUP, args.display)),
            ("SIGTERM, window at the title", lambda c: title_wait_signal(c, args.display)),
        ]
    return [(n, f) for n, f in cases if not args.only or n in args.only]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--gif-frames", required=True)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--only", nargs="*")
    parser.add_argument("--no-memory-bounds", action="store_true",
                        help="report the peak memory figures without holding them to bounds")
    args = parser.parse_args()
    args.memory_bounds = not args.no_memory_bounds
    server = None
    if args.window:
        if missing_tool(["Xvfb"]):
            print("skipped: no Xvfb")
            return SKIP
        server, args.display = private_display((1024, 768), 24)
    failures = 0
    try:
        for name, body in table(args):
            work = tempfile.mkdtemp(prefix="korvath-interrupt-")
            try:
                print("ok: %s: %s" % (name, body(Case(args, work))), flush=True)
            except Failure as failure:
                failures += 1
                print("FAIL: %s: %s" % (name, failure), flush=True)
            finally:
                shutil.rmtree(work, ignore_errors=True)
    finally:
        stop_display(server)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
