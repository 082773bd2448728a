#!/usr/bin/env python3
"""The tree stays as .clang-format lays it out: every C++ source and header of the folders
below, read by clang-format, needs no change.

  format_test.py --source DIR [--clang-format PROGRAM]

Exits 77 (skipped) without clang-format, or with a major version other than the one the tree
was laid out with: another version wraps a few lines otherwise, which says nothing about the
tree.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
FOLDERS = ["app", "image", "zorv", "backend", "platform", "tools", "tests", "bench", "fuzz"]
SUFFIXES = (".cpp", ".h")
# The version the tree was laid out with (Debian 12's).
MAJOR_VERSION = 14


def sources(root):
    found = []
    for folder in FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(("build", ".")))
            found += [os.path.join(dirpath, f) for f in sorted(filenames) if f.endswith(SUFFIXES)]
    return found


def unformatted(files, style_root):
    """The files clang-format would change, with its first complaint about each."""
    bad = {}
    for start in range(0, len(files), 100):
        run = subprocess.run(
            [ARGS.clang_format, "--dry-run", "--style=file", "--ferror-limit=1"]
            + files[start:start + 100],
            cwd=style_root, capture_output=True, text=True, check=False)
        for line in run.stderr.splitlines():
            m = re.match(r"(.+?):(\d+):\d+: (?:warning|error): code should be clang-formatted", line)
            if m and m.group(1) not in bad:
                bad[m.group(1)] = int(m.group(2))
    return bad


class Format(unittest.TestCase):
    def test_every_source_is_laid_out_as_clang_format_says(self):
        files = sources(ARGS.source)
        self.assertGreater(len(files), 100, "the sources were not found")
        bad = unformatted(files, ARGS.source)
        self.assertEqual(
            bad, {}, "clang-format -i FILE lays these out (first line that differs):\n"
            + "\n".join("  %s:%d" % (os.path.relpath(f, ARGS.source), n)
                        for f, n in sorted(bad.items())))

    def test_a_file_laid_out_otherwise_is_found(self):
        with tempfile.TemporaryDirectory() as tmp:
            shutil.copy(os.path.join(ARGS.source, ".clang-format"), tmp)
            good = os.path.join(tmp, "good.cpp")
            with open(good, "w") as f:
                f.write("int twice(int x) { return 2 * x; }\n")
            bad = os.path.join(tmp, "bad.cpp")
            with open(bad, "w") as f:
                f.write("int twice(int x)\n{\n    return 2*x;\n}\n")
            self.assertEqual(unformatted([good, bad], tmp), {bad: 1})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--clang-format", default="clang-format")
    ARGS, rest = parser.parse_known_args()
    program = shutil.which(ARGS.clang_format)
    if program is None:
        print("clang-format not found: skipped")
        return 77
    version = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    m = re.search(r"version (\d+)\.", version)
    if not m or int(m.group(1)) != MAJOR_VERSION:
        print("clang-format %s is not version %d: skipped" % (version.strip(), MAJOR_VERSION))
        return 77
    ARGS.clang_format = program
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
