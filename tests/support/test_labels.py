#!/usr/bin/env python3
"""Every test of a build carries labels, and only the known ones (tests/CMakeLists.txt says
what each means), so that `ctest -L unit` and the other parts of the suite miss no test.

  test_labels.py CTEST BUILD   lists the build's tests with CTEST and names every one
                               without a label or with an unknown one; exit 1 if any
"""

import json
import subprocess
import sys

KNOWN = {"unit", "x11", "web", "windows", "e2e", "install"}


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    problems = []
    for test in tests:
        labels = []
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels = prop["value"]
        unknown = sorted(set(labels) - KNOWN)
        if not labels:
            problems.append(f"{test['name']}: no label")
        elif unknown:
            problems.append(f"{test['name']}: unknown label {', '.join(unknown)}")
    if not tests:
        problems.append(f"no tests listed in {build}")
    for problem in problems:
        print(problem)
    print(f"{len(tests)} tests, {len(problems)} without known labels")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
