#!/usr/bin/env python3
"""The 10 s walk of walk_gif_test.py as videos made by walk_gif, read by FFmpeg's own tools:
the MP4 is H.264 and the WebM VP9, both decode at 60 frames a second, last as long as the walk
to within 1%, every frame is 38 dB or more against the headless capture of its picture
(FFmpeg's psnr filter, the picture doubled and put into the video's own Y'CbCr, BT.709 in
the limited range), and each file is at most a fifth of the walk's GIF.

  walk_video_test.py --bin BUILD/bin

Prints the sizes and the least and mean PSNR (for the note).
Exit codes: 0 passed, 1 failed, 77 skipped (FFmpeg's tools missing).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "support"))
from screens import missing_tool  # noqa: E402
from walk_gif_test import WALK, Failure, run  # noqa: E402

SKIP = 77
RATE = 60
LEAST_PSNR = 38.0


def probe(path, *entries):
    shown = []
    for e in entries:
        shown += ["-show_entries", e]
    out, _ = run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0"] + shown +
                 ["-of", "default=noprint_wrappers=1", path])
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def frame_psnrs(video, captures, work):
    """Each frame's PSNR against the capture of its picture (frame k, picture k + 1)."""
    stats = os.path.join(work, os.path.basename(video) + ".psnr")
    run(["ffmpeg", "-v", "error", "-i", video, "-framerate", str(RATE), "-start_number", "1",
         "-i", os.path.join(captures, "p%d.png"), "-filter_complex",
         "[0:v]settb=1/60,setpts=N,format=yuv420p[a];"
         "[1:v]settb=1/60,setpts=N,scale=iw*2:ih*2:flags=neighbor,"
         "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int,"
         "format=yuv420p[b];[a][b]psnr=stats_file=" + stats.replace(":", "\\:"),
         "-f", "null", "-"])
    values = []
    with open(stats) as f:
        for line in f:
            m = re.search(r"psnr_avg:(\S+)", line)
            values.append(float("inf") if m.group(1) == "inf" else float(m.group(1)))
    return values


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    args = parser.parse_args()
    missing = missing_tool(("ffmpeg", "ffprobe"))
    if missing:
        print("skipped: %s is missing (Debian's ffmpeg)" % missing)
        return SKIP
    program = os.path.join(args.bin, "maze_windowed")
    walk_gif = os.path.join(args.bin, "walk_gif")
    work = tempfile.mkdtemp(prefix="korvath-video-")
    try:
        script = os.path.join(work, "walk.script")
        with open(script, "w") as f:
            f.write(WALK)
        recording = os.path.join(work, "walk.txt")
        clean = {k: v for k, v in os.environ.items() if not k.startswith("KORVATH_")}
        run([program, os.path.join(args.bin, "image.mur")],
            env=dict(clean, KORVATH_HOST="headless", KORVATH_SCRIPT=script,
                     KORVATH_RECORD=recording))
        lines = open(recording).read().splitlines()
        actions = [l.split() for l in lines if l and not l.startswith("#")]
        click = int(next(a for a in actions if a[1:3] == ["press", "left"])[0])
        last_picture = int(actions[-1][0]) - 1
        # A capture of every picture; after the title's wait the clock is one ahead of them.
        played = os.path.join(work, "played.txt")
        with open(played, "w") as f:
            f.write("\n".join(lines) + "\n")
            for n in range(1, last_picture + 1):
                f.write("%d capture p%d\n" % (n + 1 if n >= click else n, n))
        captures = os.path.join(work, "captures")
        files = {name: os.path.join(work, "walk." + name) for name in ("gif", "mp4", "webm")}
        run([walk_gif, played, files["mp4"]], env=dict(clean, KORVATH_CAPTURE=captures))
        run([walk_gif, recording, files["webm"]], env=clean)
        run([walk_gif, recording, files["gif"]], env=clean)
        gif_size = os.path.getsize(files["gif"])
        walk_seconds = last_picture / RATE

        report = []
        for name, codec in (("mp4", "h264"), ("webm", "vp9")):
            video = files[name]
            info = probe(video, "stream=codec_name,r_frame_rate,nb_read_frames", "format=duration")
            if info.get("codec_name") != codec or info.get("r_frame_rate") != "60/1":
                raise Failure("%s: %s at %s, not %s at 60/1" % (name, info.get("codec_name"),
                                                              info.get("r_frame_rate"), codec))
            duration = float(info["duration"])
            frames = int(info["nb_read_frames"])
            if abs(duration - walk_seconds) > 0.01 * walk_seconds or \
                    abs(frames / RATE - walk_seconds) > 0.01 * walk_seconds:
                raise Failure("%s lasts %.3f s (%d frames), the walk %.3f s" % (
                    name, duration, frames, walk_seconds))
            psnrs = frame_psnrs(video, captures, work)
            if len(psnrs) < last_picture:
                raise Failure("%s: %d frames compared, of %d pictures" % (name, len(psnrs),
                                                                         last_picture))
            least = min(psnrs)
            if least < LEAST_PSNR:
                raise Failure("%s: frame %d is %.2f dB from its picture" % (
                    name, psnrs.index(least), least))
            size = os.path.getsize(video)
            if size * 5 > gif_size:
                raise Failure("%s is %d bytes, more than a fifth of the GIF's %d" % (
                    name, size, gif_size))
            finite = [p for p in psnrs if p != float("inf")]
            report.append("%s (%s): %d bytes, %.1f%% of the GIF, %.3f s, %d frames at 60/s, "
                          "PSNR least %.2f dB, mean %.2f dB" % (
                              name, codec, size, 100.0 * size / gif_size, duration, frames,
                              least, sum(finite) / len(finite)))
        print("the walk: %d pictures, %.3f s; its GIF %d bytes" % (last_picture, walk_seconds,
                                                                 gif_size))
        for line in report:
            print(line)
        print("passed")
        shutil.rmtree(work, ignore_errors=True)
        return 0
    except Failure as failure:
        print("failed: %s (files kept in %s)" % (failure, work))
        return 1


if __name__ == "__main__":
    sys.exit(main())
