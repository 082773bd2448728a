#!/usr/bin/env python3
"""Starts of the windowed program on an X server that resets itself, while another client
connects in a loop beside them: every start opens its window (none runs headless or fails),
and with no display and KORVATH_HOST=sdl the program ends with 1 and SDL's reason.

  display_starts.py --program maze_windowed --image image.mur [--starts N] [--count-retries]

The server is a private Xvfb started as the tests' xvfb-run starts theirs, without -noreset:
when its last client leaves it resets, and hangs up on a client that connects meanwhile. The
program plays a script that closes its window at once. With --count-retries (needs strace)
each start's connections to the server are counted: more than one is a start that was tried
again. Prints the figures; exit codes: 0 passed, 1 failed, 77 skipped (no Xvfb or xdpyinfo).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from screens import private_display, with_leak_excuses  # noqa: E402

SKIP = 77


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--image", required=True)
    parser.add_argument("--starts", type=int, default=1000)
    parser.add_argument("--count-retries", action="store_true")
    args = parser.parse_args()
    needed = ["Xvfb", "xdpyinfo"] + (["strace"] if args.count_retries else [])
    missing = [t for t in needed if not shutil.which(t)]
    if missing:
        print("skipped: %s missing" % missing[0])
        return SKIP
    work = tempfile.mkdtemp(prefix="korvath-starts-")
    script = os.path.join(work, "close.txt")
    with open(script, "w") as f:
        f.write("1 close\n")
    # A server that resets when its last client leaves, as xvfb-run starts it: the starts
    # must survive connecting during a reset.
    server, display = private_display((1280, 1024), 24, reset=True)
    # Another client, connecting and leaving in a loop: the server resets whenever it leaves
    # alone.
    neighbour = subprocess.Popen(["sh", "-c", "while :; do xdpyinfo >/dev/null 2>&1; done"],
                                 env=dict(os.environ, DISPLAY=display))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("KORVATH_") and k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(DISPLAY=display, KORVATH_SCRIPT=script)
    env = with_leak_excuses(env)
    failed, retried, fallbacks = [], 0, 0
    start = time.monotonic()
    try:
        for i in range(args.starts):
            command = [args.program, args.image]
            trace = os.path.join(work, "trace")
            if args.count_retries:
                command = ["strace", "-f", "-qq", "-e", "trace=connect", "-o", trace] + command
            result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=60)
            said = result.stderr.decode(errors="replace")
            if "headless" in said:
                fallbacks += 1
            if result.returncode != 0 or "cannot" in said or "headless" in said:
                failed.append("start %d: status %d: %s" % (i + 1, result.returncode, said.strip()))
            if args.count_retries:
                with open(trace) as f:
                    connects = len(re.findall(r'connect\(.*X11-unix/X', f.read()))
                # SDL connects once for the video, and once more for its event wakeups.
                if connects > 2:
                    retried += 1
    finally:
        neighbour.kill()
        neighbour.wait()
        server.terminate()
        server.wait()
    seconds = time.monotonic() - start
    print("%d starts in %.0f s: %d opened their window, %d failed, %d ran headless"
          % (args.starts, seconds, args.starts - len(failed), len(failed), fallbacks))
    if args.count_retries:
        print("%d starts connected more than once (tried again after a hang-up)" % retried)
    for line in failed[:10]:
        print("  " + line)

    # No display, and a window asked for: SDL's reason and status 1.
    env = {k: v for k, v in env.items() if k not in ("DISPLAY", "KORVATH_SCRIPT")}
    env["KORVATH_HOST"] = "sdl"
    result = subprocess.run([args.program, args.image], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=60)
    said = result.stderr.decode(errors="replace").strip()
    print("no display, KORVATH_HOST=sdl: status %d: %s" % (result.returncode, said))
    shutil.rmtree(work, ignore_errors=True)
    ok = not failed and result.returncode == 1 and "x11 not available" in said
    print("passed" if ok else "failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
