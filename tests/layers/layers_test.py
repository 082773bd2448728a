#!/usr/bin/env python3
"""Calls go one way: every #include of the tree goes from a layer to one below it, or to a
seam listed here, and the stand-in's parts use only the parts below them, no two of its files
using each other. The build enforces the same with an include root per target
(cmake/IncludeRoots.cmake); this test reads the sources, so that it also covers the stand-in's
parts inside their one target, and the built objects, for the calls between its files.

  layers_test.py --source DIR [--nm NM --objects OBJECTS]

OBJECTS: the stand-in's object files, separated by ';' (CMake's $<TARGET_OBJECTS:...>).
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import unittest

ARGS = None

# ---- the layers ---------------------------------------------------------------------------------

# The Windows calls as the programs see them (the stand-in's declarations, or the real SDK's).
API = ["platform/windows.h", "platform/ddraw.h", "platform/wing.h", "platform/dsound.h"]
# Declared by platform/, defined by the stand-in and by the Windows glue, called from above.
PLATFORM_SEAMS = ["platform/resume.h", "platform/failure_report.h", "platform/flip_pacing.h"]

# What a file of each layer may include besides its own folder: the layers below it and the
# seams. A name ending in '/' is a folder, else a file. The top (tools, tests, benchmarks,
# fuzz targets) may include any file, the tests' control surfaces for tests only.
REACHES = {
    "app": ["image/", "zorv/",
            # The program's --help text: the platform's main prints what app/help.cpp defines.
            "platform/program_help.h", "words/program_help.inc"],
    "image": ["zorv/"],
    "zorv": ["platform/windows.h", "platform/dsound.h",
             # The resource numbers the frame loads, the resume at shutdown, the report of a
             # failed start.
             "platform/resources.h", "platform/resume.h", "platform/failure_report.h"],
    # The backend contract, which zorv declares and each backend defines.
    "backend/ddraw": ["zorv/backend.h", "zorv/zorv.h"] + API + ["platform/flip_pacing.h"],
    "backend/wing": ["zorv/backend.h", "zorv/zorv.h"] + API,
    "backend/memory": ["zorv/backend.h", "zorv/zorv.h"] + API,
    # The API headers and the seams themselves.
    "platform": API,
    "platform/win32": API + PLATFORM_SEAMS,
}

# The stand-in's parts, from the bottom up: each may use the parts of the tiers below its own,
# never one beside it. (platform/standin/README.md draws the same.)
STAND_IN_TIERS = [
    ["core"],                               # the desktop and its picture; the host seam
    ["output"],                             # the recording and its clock, GIF, video, files
    ["user"],                               # windows and the message queue
    ["gdi", "ddraw", "system"],             # the Windows calls that draw into them
    ["host"],                               # what the hosts share
    ["host/headless", "host/sdl", "host/web"],
    ["start", "testing"],                   # main(); the tests' control surface
]
STAND_IN_PARTS = [p for tier in STAND_IN_TIERS for p in tier]
TIER = {p: i for i, tier in enumerate(STAND_IN_TIERS) for p in tier}
# What the parts reach outside the stand-in, and what one part alone reaches besides.
STAND_IN_REACHES = API + PLATFORM_SEAMS
STAND_IN_PART_REACHES = {"start": ["platform/program_help.h", "words/stand_in_help.inc"]}
# The one call from a part to one above it: host() makes the default host of a tool that asks
# before a program's start installed one, and only the start knows every host.
STAND_IN_UP_CALLS = {("core", "start"): ["stand_in::default_host()"]}

# The tests' control surfaces: for the folder that declares them, the part that defines them,
# and the tests, benchmarks and fuzz targets.
TEST_SURFACES = {
    "platform/testing.h": ["platform/standin/testing/"],
    "zorv/testing.h": ["zorv/"],
    "app/views_testing.h": ["app/"],
}
# A header that belongs to a part other than its folder's.
FILE_UNITS = {"platform/testing.h": "platform/standin/testing"}

TOP = ["tools", "tests", "bench", "fuzz"]
SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def unit_of(path):
    """The layer, or the stand-in's part, a file of the tree belongs to (None: no layer)."""
    if path in FILE_UNITS:
        return FILE_UNITS[path]
    parts = path.split("/")
    if parts[0] in TOP or parts[0] in ("app", "image", "zorv"):
        return parts[0]
    if parts[0] == "backend" and len(parts) > 2:
        return "/".join(parts[:2])
    if parts[0] == "platform":
        if len(parts) == 2:
            return "platform"
        if parts[1] == "win32":
            return "platform/win32"
        if parts[1] == "standin" and len(parts) > 3:
            rest = "/".join(parts[2:])
            for part in sorted(STAND_IN_PARTS, key=len, reverse=True):
                if rest.startswith(part + "/"):
                    return "platform/standin/" + part
    return None


def own_folder(unit):
    return unit + "/"


def matches(name, entries):
    return any(name.startswith(e) if e.endswith("/") else name == e for e in entries)


def stand_in_part(unit):
    return unit[len("platform/standin/"):] if unit and unit.startswith("platform/standin/") else None


def reaches(unit, name):
    """Whether a file of `unit` may include `name`, and if not, why."""
    if unit in TOP:
        if name in TEST_SURFACES and unit == "tools":
            return False, "the tools never reach the tests' control surfaces"
        return True, ""
    if name in TEST_SURFACES:
        if matches(f"{unit}/", TEST_SURFACES[name]):
            return True, ""
        return False, f"{name} is a test surface: only tests reach it"
    if name == "zorv/backend.h" and unit not in ("zorv",) and not unit.startswith("backend/"):
        return False, "zorv/backend.h is the backend contract: zorv and the backends only"
    part = stand_in_part(unit)
    if part:
        target = stand_in_part(unit_of(name))
        if target:
            if target == part or TIER[target] < TIER[part]:
                return True, ""
            return False, (f"the stand-in's {part}/ (tier {TIER[part]}) reaches only the parts "
                           f"below it, not {target}/ (tier {TIER[target]})")
        if matches(name, STAND_IN_REACHES + STAND_IN_PART_REACHES.get(part, [])):
            return True, ""
        return False, f"the stand-in's {part}/ reaches its parts, the API and its seams only"
    if unit == "platform" and unit_of(name) == "platform":
        return True, ""
    if unit != "platform" and name.startswith(own_folder(unit)):
        return True, ""
    if matches(name, REACHES.get(unit, [])):
        return True, ""
    below = ", ".join(REACHES.get(unit, [])) or "nothing else"
    return False, f"{unit}/ reaches only its own folder and {below}"


def tree_includes(source):
    """{file: [quoted includes]} for every C and C++ file of the tree."""
    found = {}
    for folder, dirs, files in os.walk(source):
        rel = os.path.relpath(folder, source)
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "node_modules"]
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                path = os.path.normpath(os.path.join(rel, f)).replace(os.sep, "/")
                with open(os.path.join(folder, f), encoding="utf-8", errors="replace") as text:
                    found[path] = INCLUDE.findall(text.read())
    return found


def include_problems(includes, exists):
    """The includes that go the wrong way, one line each."""
    problems = []
    for path, names in sorted(includes.items()):
        unit = unit_of(path)
        if unit is None:
            problems.append(f"{path}: in no layer (tests/layers/layers_test.py lists them)")
            continue
        for name in names:
            if unit in ("tests", "bench", "fuzz") and "/" not in name:
                continue  # a header beside the test
            if ".." in name.split("/") or "/" not in name:
                problems.append(f'{path}: "{name}": name it from the top of the tree')
                continue
            if not name.startswith("words/") and not exists(name):
                problems.append(f'{path}: "{name}": no such file in the tree')
                continue
            ok, why = reaches(unit, name)
            if not ok:
                problems.append(f'{path}: "{name}": {why}')
    return problems


# ---- the stand-in's files, by the calls between them ---------------------------------------------

STRONG = set("TDBRGS")


def stand_in_file(obj):
    """platform/standin/PART/FILE.cpp of an object file of the stand-in's targets."""
    m = re.search(r"/standin/(.+?\.(?:cpp|cc|c))\.o(?:bj)?$", obj.replace(os.sep, "/"))
    return "platform/standin/" + m.group(1) if m else None


def object_calls(nm, objects):
    """{file: {file it uses: [symbols]}} from the objects' defined and undefined symbols."""
    defined = collections.defaultdict(set)
    used = {}
    for obj in objects:
        path = stand_in_file(obj)
        if not path:
            continue
        out = subprocess.run([nm, "-C", obj], check=True, capture_output=True, text=True).stdout
        used.setdefault(path, set())
        for line in out.splitlines():
            m = re.match(r"^\s*[0-9a-fA-F]*\s+(\w)\s+(.*)$", line)
            if not m:
                continue
            kind, name = m.groups()
            if kind == "U":
                used[path].add(name)
            elif kind in STRONG:
                defined[name].add(path)
    calls = {}
    for path, names in used.items():
        calls[path] = collections.defaultdict(list)
        for name in sorted(names):
            for definer in defined.get(name, ()):
                if definer != path:
                    calls[path][definer].append(name)
    return calls


def call_problems(calls):
    """Calls from a part to one not below it (apart from the one seam), and files using each
    other, directly or round a circle."""
    problems = []
    graph = collections.defaultdict(set)
    for path, targets in sorted(calls.items()):
        part = stand_in_part(unit_of(path))
        for target, names in sorted(targets.items()):
            other = stand_in_part(unit_of(target))
            if part is None or other is None:
                continue
            allowed = STAND_IN_UP_CALLS.get((part, other), [])
            if all(n in allowed for n in names):
                if allowed:
                    continue  # the seam: not an arrow of the order
            elif other != part and TIER[other] >= TIER[part]:
                shown = ", ".join(n for n in names if n not in allowed)[:200]
                problems.append(f"{path} calls up into {target}: {shown}")
            graph[path].add(target)
    # Files using each other: the strongly connected groups of more than one file.
    index, low, stack, on, counter = {}, {}, [], set(), [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                problems.append("files using each other: " + " <-> ".join(sorted(group)))

    sys.setrecursionlimit(10000)
    for v in sorted(set(graph) | {w for ws in graph.values() for w in ws}):
        if v not in index:
            visit(v)
    return problems


# ---- the tests ------------------------------------------------------------------------------------

class IncludesGoOneWay(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.includes = tree_includes(ARGS.source)

    def problems(self, includes):
        return include_problems(includes, lambda name: os.path.isfile(
            os.path.join(ARGS.source, name)))

    def planted(self, path, name):
        includes = dict(self.includes)
        includes[path] = includes[path] + [name]
        return self.problems(includes)

    def test_the_tree(self):
        self.assertGreater(len(self.includes), 200)
        self.assertEqual(self.problems(self.includes), [])

    def test_every_listed_entry_is_in_the_tree(self):
        listed = API + PLATFORM_SEAMS + list(TEST_SURFACES) + [
            e for entries in list(REACHES.values()) + list(STAND_IN_PART_REACHES.values())
            for e in entries if not e.startswith("words/")]
        missing = [e for e in listed
                   if not os.path.exists(os.path.join(ARGS.source, e.rstrip("/")))]
        self.assertEqual(missing, [])
        parts = [p for p in STAND_IN_PARTS
                 if not os.path.isdir(os.path.join(ARGS.source, "platform/standin", p))]
        self.assertEqual(parts, [])

    def test_every_stand_in_folder_is_a_part(self):
        root = os.path.join(ARGS.source, "platform/standin")
        for folder, _, files in os.walk(root):
            if any(f.endswith(SOURCE_SUFFIXES) for f in files):
                rel = os.path.relpath(folder, root).replace(os.sep, "/")
                with self.subTest(folder=rel):
                    self.assertIsNotNone(unit_of(f"platform/standin/{rel}/x.cpp"))

    def test_a_planted_include_the_wrong_way_fails(self):
        cases = [
            ("zorv/draw.cpp", "app/walk.h", "zorv/ reaches"),
            ("image/gif.cpp", "app/world.h", "image/ reaches"),
            ("app/view3d.cpp", "zorv/backend.h", "backend contract"),
            ("app/view3d.cpp", "platform/windows.h", "app/ reaches"),
            ("backend/wing/wing_backend.cpp", "backend/ddraw/ddraw_backend.h", "backend/wing/"),
            ("zorv/draw.cpp", "platform/standin/core/core.h", "zorv/ reaches"),
            ("platform/windows.h", "zorv/zorv.h", "platform/ reaches"),
            ("platform/standin/core/desktop.cpp",
             "platform/standin/host/headless/headless_host.h", "below it, not host/headless/"),
            ("platform/standin/core/desktop.cpp", "platform/standin/user/user.h", "not user/"),
            ("platform/standin/user/window_system.cpp", "platform/standin/ddraw/ddraw.h",
             "not ddraw/"),
            ("platform/standin/host/sdl/sdl_host.cpp",
             "platform/standin/host/headless/headless_host.h", "not host/headless/"),
            ("platform/standin/ddraw/ddraw.cpp", "platform/testing.h", "test surface"),
            ("tools/wallimage.cpp", "platform/testing.h", "control surfaces"),
            ("zorv/draw.cpp", "../app/walk.h", "from the top of the tree"),
            ("zorv/draw.cpp", "zorv/nothing_here.h", "no such file"),
        ]
        for path, name, why in cases:
            with self.subTest(path=path, name=name):
                problems = self.planted(path, name)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(f'{path}: "{name}"', problems[0])
                self.assertIn(why, problems[0])

    def test_what_goes_down_passes(self):
        for path, name in [("app/view3d.cpp", "zorv/line_walk.h"),
                           ("platform/standin/host/sdl/sdl_host.cpp",
                            "platform/standin/core/core.h"),
                           ("platform/standin/testing/testing.cpp", "platform/testing.h"),
                           ("tests/zorv_core/input_test.cpp", "zorv/testing.h")]:
            with self.subTest(path=path, name=name):
                self.assertEqual(self.planted(path, name), [])


class StandInFilesCallDown(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not ARGS.objects:
            raise unittest.SkipTest("no objects given")
        objects = [o for o in ARGS.objects.split(";") if o]
        cls.calls = object_calls(ARGS.nm, objects)

    def with_call(self, user, definer, name):
        calls = {p: collections.defaultdict(list, {t: list(n) for t, n in ts.items()})
                 for p, ts in self.calls.items()}
        calls.setdefault(user, collections.defaultdict(list))[definer].append(name)
        return call_problems(calls)

    def test_the_stand_in(self):
        self.assertGreater(len(self.calls), 50)
        self.assertEqual(call_problems(self.calls), [])

    def test_the_seam_is_used(self):
        # The one call up is there and is the declared one: the list stays true.
        ups = {(stand_in_part(unit_of(p)), stand_in_part(unit_of(t))): names
               for p, ts in self.calls.items() for t, names in ts.items()
               if TIER[stand_in_part(unit_of(t))] > TIER[stand_in_part(unit_of(p))]}
        self.assertEqual(ups, STAND_IN_UP_CALLS)

    def test_a_planted_call_up_fails(self):
        problems = self.with_call("platform/standin/core/desktop.cpp",
                                  "platform/standin/host/headless/headless_host.cpp",
                                  "stand_in::headless_user()")
        self.assertEqual(len(problems), 2, problems)  # the arrow up, and the circle it closes
        self.assertIn("core/desktop.cpp calls up into platform/standin/host/headless", problems[0])

    def test_two_files_using_each_other_fail(self):
        # objects.cpp asks wing.cpp for its bitmaps: wing.cpp must not use objects.cpp back.
        problems = self.with_call("platform/standin/gdi/wing.cpp",
                                  "platform/standin/gdi/objects.cpp",
                                  "stand_in::selected_brushes[abi:cxx11]()")
        self.assertEqual(problems, ["files using each other: platform/standin/gdi/objects.cpp "
                                    "<-> platform/standin/gdi/wing.cpp"])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--objects", default="")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
