#!/usr/bin/env python3
"""The Windows tools against the Linux ones: wallimage.exe and maze_render.exe under Wine must
print the same, end with the same code and write the same files as wallimage and maze_render.
Raw files are compared byte for byte, PNG files by their pixels (the two platforms' PNG
writers compress differently)."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def run(command, cwd):
    p = subprocess.run(command, cwd=cwd, capture_output=True, timeout=120)
    out = p.stdout.replace(b"\r\n", b"\n")
    # Wine's own diagnostics (sound drivers of the machine) are not the tool's.
    err = b"\n".join(l for l in p.stderr.replace(b"\r\n", b"\n").split(b"\n")
                     if not l.startswith(b"ALSA lib "))
    return p.returncode, out, err


def same_files(name, linux_dir, windows_dir):
    linux_files = sorted(os.listdir(linux_dir))
    windows_files = sorted(os.listdir(windows_dir))
    check(linux_files == windows_files, f"{name}: files {linux_files} vs {windows_files}")
    for f in set(linux_files) & set(windows_files):
        a, b = os.path.join(linux_dir, f), os.path.join(windows_dir, f)
        if f.endswith(".png"):
            with Image.open(a) as ia, Image.open(b) as ib:
                check(ia.size == ib.size and ia.convert("RGB").tobytes() == ib.convert("RGB").tobytes(),
                      f"{name}: {f} pixels differ")
        else:
            with open(a, "rb") as fa, open(b, "rb") as fb:
                check(fa.read() == fb.read(), f"{name}: {f} bytes differ")


def compare(name, linux_command, windows_command, inputs, work):
    """Runs both in folders of their own holding the same inputs, with the same arguments."""
    case = os.path.join(work, name)
    dirs = {}
    for side in ("linux", "windows"):
        d = os.path.join(case, side)
        os.makedirs(os.path.join(d, "out"))
        for src, as_name in inputs:
            shutil.copyfile(src, os.path.join(d, as_name))
        dirs[side] = d
    a = run(linux_command, dirs["linux"])
    b = run(windows_command, dirs["windows"])
    check(a[0] == b[0], f"{name}: exit code {a[0]} vs {b[0]}")
    check(a[1] == b[1], f"{name}: standard output differs:\n{a[1]!r}\n{b[1]!r}")
    check(a[2] == b[2], f"{name}: standard error differs:\n{a[2]!r}\n{b[2]!r}")
    same_files(name, os.path.join(dirs["linux"], "out"), os.path.join(dirs["windows"], "out"))
    return a[0]


def make_inputs(work, source_dir, image_mur):
    made = os.path.join(work, "inputs")
    os.makedirs(made)
    files = []
    for sub, ext in (("gif", ".gif"), ("raw", ".mur")):
        folder = os.path.join(source_dir, "fuzz", "seeds", sub)
        for f in sorted(os.listdir(folder)):
            if f.endswith(ext):
                files.append(os.path.join(folder, f))
    files.append(image_mur)
    # A GIF of another maker with a full 256-colour table, and one cut short.
    full = Image.new("P", (64, 48))
    full.putpalette([(i * 7) % 256 for i in range(768)])
    full.putdata([(x * 5 + y * 3) % 256 for y in range(48) for x in range(64)])
    full_path = os.path.join(made, "pil_256.gif")
    full.save(full_path)
    files.append(full_path)
    with open(full_path, "rb") as f:
        data = f.read()
    cut_path = os.path.join(made, "cut_short.gif")
    with open(cut_path, "wb") as f:
        f.write(data[: len(data) // 2])
    files.append(cut_path)
    # A raw image 1024 wide, the widest the views sample from.
    wide_path = os.path.join(made, "wide_1024.mur")
    with open(wide_path, "wb") as f:
        f.write(bytes([4, 0, 0, 64]))
        f.write(bytes((i * 3) % 256 for i in range(768)))
        f.write(bytes((x ^ y) % 256 for y in range(64) for x in range(1024)))
    return files, wide_path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--linux-bin", required=True)
    ap.add_argument("--windows-bin", required=True)
    ap.add_argument("--source", required=True)
    args = ap.parse_args()
    args.linux_bin, args.windows_bin = os.path.abspath(args.linux_bin), os.path.abspath(args.windows_bin)
    wine = shutil.which("wine")
    linux_wallimage = os.path.join(args.linux_bin, "wallimage")
    linux_render = os.path.join(args.linux_bin, "maze_render")
    win_wallimage = os.path.join(args.windows_bin, "wallimage.exe")
    win_render = os.path.join(args.windows_bin, "maze_render.exe")
    work = tempfile.mkdtemp(prefix="korvath-same-output-")
    try:
        files, wide = make_inputs(work, args.source, os.path.join(args.windows_bin, "image.mur"))
        with open(os.path.join(args.linux_bin, "image.mur"), "rb") as a, \
                open(os.path.join(args.windows_bin, "image.mur"), "rb") as b:
            check(a.read() == b.read(), "image.mur made by the two builds differs")

        for path in files:
            base = os.path.basename(path)
            stem = os.path.splitext(base)[0]
            tool_args = [base, "--out", "out/" + stem]
            compare("wallimage_" + base, [linux_wallimage] + tool_args, [wine, win_wallimage] + tool_args,
                    [(path, base)], work)
        for i, extra in enumerate([[], ["missing.mur"], ["a.mur", "b.mur"], ["--repeat", "x"]]):
            compare(f"wallimage_arguments_{i}", [linux_wallimage] + extra,
                    [wine, win_wallimage] + extra, [], work)

        image = os.path.join(args.windows_bin, "image.mur")
        # Viewer states: open corridors, every kind of heading, positions a few units from a
        # wall (the near plane cuts the walls into slivers), the map at several scales.
        states = [
            ("3072", "3072", "64", "2", False), ("3072", "3072", "0", "2", False),
            ("2049", "3072", "128", "2", False), ("2050", "3000", "160", "2", False),
            ("3072", "2049", "37", "2", False), ("4094", "3072", "0", "2", False),
            ("2060", "2060", "96", "2", False), ("3500", "2047", "200", "2", False),
            ("3072", "3072", "255", "0", True), ("5000", "7000", "13", "5", True),
            ("2049", "2049", "192", "7", True),
        ]
        for n, (x, y, h, s, map_view) in enumerate(states):
            for image_path, tag in ((image, "image"), (wide, "wide")):
                base = os.path.basename(image_path)
                r_args = ["--image", base, "--x", x, "--y", y, "--heading", h, "--shift", s,
                          "--out", f"out/frame"] + (["--map"] if map_view else [])
                code = compare(f"maze_render_{tag}_{n}", [linux_render] + r_args,
                               [wine, win_render] + r_args, [(image_path, base)], work)
                check(code == 0, f"maze_render_{tag}_{n}: exit code {code}")
        compare("maze_render_bad_heading", [linux_render, "--image", "x", "--heading", "999"],
                [wine, win_render, "--image", "x", "--heading", "999"], [], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} differences", file=sys.stderr)
        return 1
    print("same output")
    return 0


if __name__ == "__main__":
    sys.exit(main())
