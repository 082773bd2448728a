#!/usr/bin/env python3
"""The programs users run carry no test code: nm -C of each lists none of the symbols that only
the builds for the tests define (cmake/TestBuild.cmake), and the test programs given show each
of them, so that a name the table spells wrong, or an nm that sees nothing, fails too.

  test_symbols.py --nm NM --platform linux|windows [--install BUILD] [--shipped FILE ...]
                  --tests FILE ...

--install BUILD installs BUILD into a scratch prefix (cmake --install) and takes every program
of its bin/; --shipped names programs directly (the Windows .exe files as linked, before they
are stripped). Header-only test code (zorv/testing.h, backend/wing/wing_backend.h) is inlined
where it is used and so is out of nm's sight: only test programs include those headers.
"""

import argparse
import os
import subprocess
import sys
import tempfile

# The test symbols, as nm -C shows them (a name, or a name up to its parameters; a namespace
# ends with ::), and where they are: both builds, or the stand-in's (Linux) alone.
TEST_SYMBOLS = [
    ("view_testing", "both"),
    ("reset_view_testing", "both"),
    ("draw_3d_view_in_order", "both"),
    ("draw_marker_lines", "both"),
    ("project_wall", "both"),
    ("reset_rasterizer_state", "both"),
    ("reset_3d_view_state", "both"),
    ("reset_image_by_columns", "both"),
    ("reset_backend_state", "both"),
    ("memory_backend_set_present_hook", "both"),
    ("memory_backend_set_unavailable", "both"),
    ("stand_in_testing::", "linux"),
]


def symbol_names(nm, path):
    r = subprocess.run([nm, "-C", path], capture_output=True, text=True)
    if r.returncode != 0:
        raise SystemExit("%s %s failed: %s" % (nm, path, r.stderr.strip()))
    names = set()
    for line in r.stdout.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            names.add(parts[2])
        elif len(parts) == 2:
            names.add(parts[1])
    return names


def matches(name, symbol):
    if symbol.endswith("::"):
        return name.startswith(symbol)
    return name == symbol or name.startswith(symbol + "(")


def found(names, symbol):
    return sorted(n for n in names if matches(n, symbol))


def installed_programs(build, prefix):
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    programs = []
    bin_dir = os.path.join(prefix, "bin")
    for entry in sorted(os.listdir(bin_dir)):
        path = os.path.join(bin_dir, entry)
        with open(path, "rb") as f:
            if f.read(4) == b"\x7fELF":
                programs.append(path)
    return programs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nm", required=True)
    parser.add_argument("--platform", choices=["linux", "windows"], required=True)
    parser.add_argument("--install")
    parser.add_argument("--shipped", nargs="*", default=[])
    parser.add_argument("--tests", nargs="+", required=True)
    args = parser.parse_args()
    symbols = [s for s, where in TEST_SYMBOLS if where in ("both", args.platform)]

    problems = []
    with tempfile.TemporaryDirectory(prefix="korvath-symbols-") as prefix:
        shipped = list(args.shipped)
        if args.install:
            shipped += installed_programs(args.install, prefix)
        if not shipped:
            problems.append("no programs to look at")
        for program in shipped:
            base = os.path.basename(program)
            names = symbol_names(args.nm, program)
            if not names:
                problems.append("%s: nm lists no symbols at all" % base)
            carried = [n for symbol in symbols for n in found(names, symbol)]
            problems += ["%s carries %s" % (base, n) for n in carried]
            print("%s: %d symbols, %d of them the tests'" % (base, len(names), len(carried)))

    in_tests = set()
    for program in args.tests:
        in_tests |= symbol_names(args.nm, program)
    for symbol in symbols:
        if not found(in_tests, symbol):
            problems.append("no test program given shows %s: the check would not see it" % symbol)

    for problem in problems:
        print(problem)
    print("passed" if not problems else "failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
