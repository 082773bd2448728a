#!/usr/bin/env python3
"""The Windows programs' resources and headers, read back from the .exe files with icoutils'
wrestool and icotool and MinGW's objdump: the icon (every size, pixel for pixel the render
make_icon drew, and the Linux build's where it has that size), the version information, the
manifest, the Windows version of the header, and no symbols or debug sections.

  resources_test.py --bin DIR --icon-dir DIR --version V --objdump PROGRAM [--linux-bin DIR]

Exit codes: 0 passed, 1 failed, 77 skipped (a tool missing).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from PIL import Image

SKIP = 77
PROGRAMS = ("maze_windowed", "maze_fullscreen", "wallimage", "maze_render")
ICON_RESOURCE = 32512  # the frame asks the full-screen program's module for it
ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 256}
SUPPORTED_OS = {  # Vista, 7, 8, 8.1, 10 and 11
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


class Failure(Exception):
    pass


def output(command):
    p = subprocess.run(command, capture_output=True)
    if p.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(command), p.returncode,
                                              p.stderr.decode(errors="replace")))
    return p.stdout


def version_nodes(data, at=0):
    """The VS_VERSIONINFO tree as (key, value, children) from `at`: value is text for text
    nodes, else bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    p = at + 6
    key_end = p
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[p:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    if kind == 1:
        raw = data[p:p + 2 * value_length]
        value = raw.decode("utf-16-le").rstrip("\0")
        p += 2 * value_length
    else:
        value = data[p:p + value_length]
        p += value_length
    children = []
    p = (p + 3) & ~3
    while p < end:
        child, p = version_nodes(data, p)
        children.append(child)
        p = (p + 3) & ~3
    return (key, value, children), end


def version_strings(data):
    (key, fixed, children), _ = version_nodes(data)
    if key != "VS_VERSION_INFO":
        raise Failure("no VS_VERSION_INFO: %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise Failure("no fixed file information")
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                for name, value, _ in entries:
                    strings[name] = value
    quad = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return quad(file_ms, file_ls), quad(product_ms, product_ls), strings


def check_icon(exe, work, args):
    ico = os.path.join(work, "icon.ico")
    with open(ico, "wb") as f:
        f.write(output(["wrestool", "-x", "-t", "14", "-n", str(ICON_RESOURCE), exe]))
    folder = os.path.join(work, "icons")
    os.makedirs(folder)
    output(["icotool", "-x", "-o", folder, ico])
    sizes = set()
    for name in os.listdir(folder):
        image = Image.open(os.path.join(folder, name)).convert("RGBA")
        size = image.size[0]
        sizes.add(size)
        references = [os.path.join(args.icon_dir, "%dx%d" % (size, size), "apps", "korvath.png")]
        if args.linux_bin:
            references.append(os.path.join(args.linux_bin, "..", "dist", "icons",
                                           "%dx%d" % (size, size), "apps", "korvath.png"))
        for reference in references:
            if reference != references[0] and not os.path.exists(reference):
                continue  # a size the Linux desktop does not use
            if Image.open(reference).convert("RGBA").tobytes() != image.tobytes():
                raise Failure("the %dx%d icon is not %s" % (size, size, reference))
    if sizes != ICON_SIZES:
        raise Failure("icon sizes %s, expected %s" % (sorted(sizes), sorted(ICON_SIZES)))


def check_program(name, work, args, linux_version):
    exe = os.path.join(args.bin, name + ".exe")
    listing = output(["wrestool", "-l", exe]).decode()
    for wanted in ("--type=14 --name=%d " % ICON_RESOURCE, "--type=16 --name=1 ",
                   "--type=24 --name=1 "):
        if wanted not in listing:
            raise Failure("%s: no resource %s in:\n%s" % (name, wanted.strip(), listing))
    groups = [line for line in listing.splitlines() if line.startswith("--type=14 ")]
    if len(groups) != 1:
        raise Failure("%s: the main icon must be the only icon group:\n%s" % (name, listing))
    check_icon(exe, work, args)

    file_version, product_version, strings = version_strings(
        output(["wrestool", "-x", "--raw", "-t", "16", "-n", "1", exe]))
    numbers = tuple(int(n) for n in args.version.split(".")) + (0, 0, 0)
    for quad in (file_version, product_version):
        if quad != numbers[:4]:
            raise Failure("%s: version %s, expected %s" % (name, quad, numbers[:4]))
    expected = {"ProductName": "korvath", "ProductVersion": args.version,
                "FileVersion": args.version, "OriginalFilename": name + ".exe",
                "InternalName": name}
    for key, value in expected.items():
        if strings.get(key) != value:
            raise Failure("%s: %s is %r, expected %r" % (name, key, strings.get(key), value))
    if not strings.get("FileDescription", "").startswith("korvath "):
        raise Failure("%s: FileDescription %r" % (name, strings.get("FileDescription")))
    if linux_version is not None and linux_version != "korvath " + strings["ProductVersion"]:
        raise Failure("%s: version %s, the Linux programs say %r" % (
            name, strings["ProductVersion"], linux_version))

    manifest = ElementTree.fromstring(
        output(["wrestool", "-x", "--raw", "-t", "24", "-n", "1", exe]))
    found = {e.get("Id").lower() for e in manifest.iter()
             if e.tag.endswith("}supportedOS")}
    if found != SUPPORTED_OS:
        raise Failure("%s: the manifest names %s" % (name, sorted(found)))
    levels = [e.get("level") for e in manifest.iter() if e.tag.endswith("}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        raise Failure("%s: execution level %s" % (name, levels))

    headers = output([args.objdump, "-p", exe]).decode()
    fields = {}
    for line in headers.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            fields.setdefault(parts[0], parts[1])
    for field, value in (("MajorSubsystemVersion", "6"), ("MinorSubsystemVersion", "0"),
                         ("MajorOSystemVersion", "6"), ("MinorOSystemVersion", "0")):
        if fields.get(field) != value:
            raise Failure("%s: %s is %s, expected %s" % (name, field, fields.get(field), value))
    sections = output([args.objdump, "-h", exe]).decode()
    if ".debug" in sections:
        raise Failure("%s keeps debug sections:\n%s" % (name, sections))
    if "no symbols" not in output([args.objdump, "-t", exe]).decode():
        raise Failure("%s keeps its symbols" % name)
    print("%s.exe: icon %d (%d sizes, the render), version %s, \"%s\", manifest, Windows 6.0, "
          "stripped" % (name, ICON_RESOURCE, len(ICON_SIZES), args.version,
                        strings["FileDescription"]), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--icon-dir", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--linux-bin", default="")
    args = parser.parse_args()
    for tool in ("wrestool", "icotool", args.objdump):
        if not shutil.which(tool):
            print("skipped: %s is not installed" % tool)
            return SKIP
    linux_version = None
    if args.linux_bin:
        linux_version = output([os.path.join(args.linux_bin, "maze_windowed"),
                                "--version"]).decode().strip()
    try:
        for name in PROGRAMS:
            with tempfile.TemporaryDirectory(prefix="korvath-resources-") as work:
                check_program(name, work, args, linux_version)
    except Failure as failure:
        print("failed: %s" % failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
