#!/usr/bin/env python3
"""Bad input to recording, playback, the GIF and the video, as a table of cases: a recording for another
program or other settings, a malformed line, files that cannot be written. Each says what is
wrong in one line on standard error, leaves nothing half-written behind, and the walk goes on
(its capture after the problem equals that of a clean run).

  bad_input_test.py --bin BUILD/bin

Exit codes: 0 passed, 1 failed.
"""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

# The title left at once, a capture of the first view, the right button.
WALK = "7 move 320 150\n7 press left\n7 release left\n20 capture view\n21 press right\n"
HEADER = "# korvath 1.0 maze_windowed depth=8 screen=1024x768 refresh=60\n"
# Turning for three seconds: a video that outgrows a disk with room for the capture.
TURNING = "7 move 320 150\n7 press left\n7 release left\n8 move 60 200\n190 capture view\n" \
    "191 press right\n"


def case(name, said, script=WALK, env=None, tool=None, status=0, kept=(), existing=None,
         file_limit=None):
    return dict(name=name, said=said, script=script, env=env or {}, tool=tool, status=status,
                kept=kept, existing=existing, file_limit=file_limit)


def limited(size):
    """A disk that is full after `size` bytes of a file: writes past them fail (EFBIG)."""
    def start():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return start


CASES = [
    case("a recording of the other program",
         "was recorded with maze_fullscreen; this run has maze_windowed",
         script=HEADER.replace("maze_windowed", "maze_fullscreen") + WALK),
    case("a recording of another desktop", "was recorded with screen 1024x768, refresh 60 Hz; "
         "this run has screen 800x600, refresh 30 Hz", script=HEADER + WALK,
         env={"KORVATH_SCREEN": "800x600", "KORVATH_REFRESH": "30"}),
    case("a recording of another version", "was recorded with version 0.1; this run has "
         "version 1.0", script=HEADER.replace("1.0", "0.1") + WALK),
    case("a malformed line", "line 4: unknown action 'jump'; line skipped",
         script=WALK.replace("7 release left\n", "7 release left\n12 jump 3\n")),
    case("a malformed key", "line 2: keydown needs a key",
         script=WALK.replace("7 press left\n", "7 keydown NOSUCHKEY\n7 press left\n")),
    case("a GIF in a folder that is not there", "cannot write the GIF {dir}/none/walk.gif: "
         "No such file or directory; the walk goes on without it",
         env={"KORVATH_GIF": "{dir}/none/walk.gif"}),
    case("a GIF where a folder is", "cannot write the GIF {dir}/captures: it is a folder",
         env={"KORVATH_GIF": "{dir}/captures"}),
    case("a recording in a folder that is not there", "cannot record to {dir}/none/walk.txt: "
         "No such file or directory; the walk goes on unrecorded",
         env={"KORVATH_RECORD": "{dir}/none/walk.txt"}),
    case("walk_gif into a folder that is not there", "walk_gif: no GIF was written",
         tool=["{dir}/walk.script", "{dir}/none/walk.gif"], status=1),
    # The program refuses the display, ends with 1, and says so through walk_gif.
    case("walk_gif over an old GIF with a walk that shows nothing: the old one stays",
         "walk_gif: maze_windowed ended with status 1", tool=["{dir}/walk.script", "{dir}/old.gif"],
         env={"KORVATH_DEPTH": "24"}, status=1, kept=("old.gif",), existing="old.gif"),
    case("walk_gif with no script", "walk_gif: cannot read the script {dir}/none.txt",
         tool=["{dir}/none.txt", "{dir}/walk.gif"], status=1),
    case("walk_gif with an unknown option", "walk_gif: unknown option '--fast'",
         tool=["--fast", "{dir}/walk.script", "{dir}/walk.gif"], status=2),
    case("a video in a folder that is not there", "cannot write the video {dir}/none/walk.mp4: "
         "No such file or directory; the walk goes on without it",
         env={"KORVATH_VIDEO": "{dir}/none/walk.mp4"}),
    case("a video of no known kind", "cannot write the video {dir}/walk.avi: its name ends in "
         "neither .mp4 nor .webm; the walk goes on without it",
         env={"KORVATH_VIDEO": "{dir}/walk.avi"}),
    case("an MP4 on a full disk", "the video {dir}/walk.mp4 could not be written: File too "
         "large; nothing is kept", script=TURNING, env={"KORVATH_VIDEO": "{dir}/walk.mp4"},
         file_limit=300000),
    case("a WebM on a full disk", "the video {dir}/walk.webm could not be written: File too "
         "large; nothing is kept", script=TURNING, env={"KORVATH_VIDEO": "{dir}/walk.webm"},
         file_limit=300000),
    case("walk_gif into a video in a folder that is not there", "walk_gif: no video was written",
         tool=["{dir}/walk.script", "{dir}/none/walk.webm"], status=1),
    case("a good MP4, for comparison", "the video {dir}/walk.mp4 has",
         env={"KORVATH_VIDEO": "{dir}/walk.mp4"}, kept=("walk.mp4",)),
    case("a good WebM, for comparison", "the video {dir}/walk.webm has",
         env={"KORVATH_VIDEO": "{dir}/walk.webm"}, kept=("walk.webm",)),
    case("a good GIF and recording, for comparison", "the GIF {dir}/walk.gif has",
         env={"KORVATH_GIF": "{dir}/walk.gif", "KORVATH_RECORD": "{dir}/walk.txt"},
         kept=("walk.gif", "walk.txt")),
]


def run_case(args, c, reference):
    work = tempfile.mkdtemp(prefix="korvath-bad-")
    try:
        fill = lambda text: text.replace("{dir}", work)
        script = os.path.join(work, "walk.script")
        with open(script, "w") as f:
            f.write(c["script"])
        os.makedirs(os.path.join(work, "captures"))
        old = b"GIF89a, an old one"
        if c["existing"]:
            with open(os.path.join(work, c["existing"]), "wb") as f:
                f.write(old)
        env = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
        env.update(KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                   KORVATH_CAPTURE=os.path.join(work, "captures"))
        env.update({k: fill(v) for k, v in c["env"].items()})
        if c["tool"]:
            command = [os.path.join(args.bin, "walk_gif")] + [fill(a) for a in c["tool"]]
        else:
            command = [os.path.join(args.bin, "maze_windowed"), os.path.join(args.bin, "image.mur")]
        limit = limited(c["file_limit"]) if c["file_limit"] else None
        result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=120, preexec_fn=limit)
        said = [l for l in result.stderr.decode(errors="replace").splitlines() if l.strip()]
        wanted = fill(c["said"])
        problems = []
        if result.returncode != c["status"]:
            problems.append("ended with %d, not %d" % (result.returncode, c["status"]))
        if sum(wanted in l for l in said) != 1:
            problems.append("did not say '%s' once" % wanted)
        if not c["tool"] and len(said) != 1:
            problems.append("said %d lines, not one" % len(said))
        if c["existing"] and open(os.path.join(work, c["existing"]), "rb").read() != old:
            problems.append("the old %s was not kept" % c["existing"])
        left = sorted(os.listdir(work))
        expected = sorted(["walk.script", "captures"] + list(c["kept"]))
        if left != expected:
            problems.append("left %s behind" % left)
        if not c["tool"]:
            view = os.path.join(work, "captures", "view.raw")
            if not os.path.exists(view):
                problems.append("the walk did not go on to its capture")
            elif reference is not None and open(view, "rb").read() != reference:
                problems.append("the walk's capture is not that of a clean run")
        if problems:
            return "%s: %s; it said: %s" % (c["name"], ", ".join(problems), said)
        return None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    # The clean run's capture, of each walk.
    references = {}
    for walk in (WALK, TURNING):
        work = tempfile.mkdtemp(prefix="korvath-bad-")
        script = os.path.join(work, "walk.script")
        with open(script, "w") as f:
            f.write(walk)
        env = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
        env.update(KORVATH_HOST="headless", KORVATH_SCRIPT=script, KORVATH_CAPTURE=work)
        subprocess.run([os.path.join(args.bin, "maze_windowed"),
                        os.path.join(args.bin, "image.mur")], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        references[walk] = open(os.path.join(work, "view.raw"), "rb").read()
        shutil.rmtree(work, ignore_errors=True)
    if references[WALK] == references[TURNING]:
        print("FAIL: the two walks end on the same view")
        return 1

    failures = 0
    for c in CASES:
        problem = run_case(args, c, references.get(c["script"]))
        if problem:
            print("FAIL: " + problem)
            failures += 1
        else:
            print("ok: " + c["name"])
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
