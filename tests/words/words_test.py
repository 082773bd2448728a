#!/usr/bin/env python3
"""The words users read come from one source (docs/words.txt): every place they are read
carries them, the built programs and pages are what docs/words.py makes of them, a change to
the source changes every place, and the README agrees with the source.

  words_test.py --source DIR --bin DIR --man-pages DIR
"""

import argparse
import html
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = None
words = None  # docs/words.py, loaded in main()

MAN_TEMPLATES = ["korvath", "maze_windowed", "maze_fullscreen", "wallimage", "maze_render"]
PROGRAM_PAGES = ["maze_windowed", "maze_fullscreen"]  # the pages with argument and settings
CONTROL_PAGES = ["korvath"] + PROGRAM_PAGES           # the pages with controls and keys


def normal(text):
    """Text as a reader sees it, whatever the typesetting: one blank between words, plain
    quotes and hyphens."""
    for fancy, simple in (("\u2019", "'"), ("\u2018", "'"), ("\u2010", "-"), ("\u2212", "-")):
        text = text.replace(fancy, simple)
    return " ".join(text.split())


def rendered_man(path):
    env = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8")
    return subprocess.run(["man", "-E", "UTF-8", "-l", path], env=env, check=True,
                          capture_output=True, text=True).stdout


def html_text(page):
    return html.unescape(re.sub(r"<[^>]*>", "", page))


def c_literal_text(inc):
    """The text of the string literal lines that words.py writes."""
    out = []
    for line in inc.splitlines():
        line = line.strip()
        if line.startswith('"'):
            body = line[1:-1]
            out.append(re.sub(r'\\(.)', lambda m: "\n" if m.group(1) == "n" else m.group(1), body))
    return "".join(out)


def generate(source_words, out_dir):
    """Every form, as the build makes it, from the given words file: {place: text read}."""
    src = ARGS.source
    made = {}

    def run(form, name, template=None):
        out = os.path.join(out_dir, name)
        command = [sys.executable, os.path.join(src, "docs", "words.py"), source_words, form,
                   "--out", out]
        if template:
            command[4:4] = ["--template", template]
        subprocess.run(command, check=True)
        with open(out, encoding="utf-8") as f:
            return f.read(), out

    made["--help (the program's part)"] = c_literal_text(run("program-help", "p.inc")[0])
    made["--help (the stand-in's part)"] = c_literal_text(run("stand-in-help", "s.inc")[0])
    for page in MAN_TEMPLATES:
        _, path = run("man", page + ".1", os.path.join(src, "dist", "man", page + ".1"))
        made["man " + page] = rendered_man(path)
    # Both pages of the site are made from this one.
    text, _ = run("html", "page.html",
                  os.path.join(src, "platform", "standin", "host", "web", "page.html"))
    made["web page"] = html_text(text)
    made["windows.txt"] = run("text", "windows.txt",
                              os.path.join(src, "docs", "windows.txt"))[0]
    return made


class Words(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.words_file = os.path.join(ARGS.source, "docs", "words.txt")
        cls.entries = words.read_words(cls.words_file)
        cls.tmp = tempfile.TemporaryDirectory()
        cls.made = generate(cls.words_file, cls.tmp.name)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def of_kind(self, kind):
        return words.of_kind(self.entries, kind)

    def places_with(self, places, texts):
        for place in places:
            body = normal(self.made[place])
            for text in texts:
                self.assertIn(normal(text), body, f"{place} lacks: {text}")

    def controls(self, place):
        return [words.plain_text(text).replace(words.KEEP_BLANK, " ")
                for text in words.controls(self.entries, place)]

    def test_every_place_carries_the_controls(self):
        places = ["--help (the program's part)", "windows.txt"] + \
            ["man " + p for p in CONTROL_PAGES]
        self.places_with(places, self.controls("desktop"))
        self.places_with(["web page"], self.controls("web"))
        # The web pages' own words stay theirs.
        for text in set(self.controls("web")) - set(self.controls("desktop")):
            self.assertNotIn(normal(text), normal(self.made["--help (the program's part)"]))

    def test_the_keys_and_settings_are_where_the_window_and_the_stand_in_are_documented(self):
        keys = [name for e in self.of_kind("key") for name in e.name.split(", ")]
        stand_in = [words.setting_plain(e) for e in words.settings(self.entries, "stand-in")]
        self.places_with(["--help (the stand-in's part)"] + ["man " + p for p in CONTROL_PAGES],
                         keys)
        self.places_with(["--help (the stand-in's part)"] + ["man " + p for p in PROGRAM_PAGES],
                         stand_in)
        windows = [words.setting_plain(e) for e in words.settings(self.entries, "windows")]
        self.places_with(["windows.txt"], windows)
        argument = words.plain_text(words.one(self.entries, "argument").text)
        self.places_with(["--help (the program's part)"] + ["man " + p for p in PROGRAM_PAGES],
                         [argument.replace(words.KEEP_BLANK, " ")])

    def test_no_place_is_left_with_a_mark_to_fill(self):
        for place, text in self.made.items():
            self.assertNotRegex(text, r"\{\{[A-Z_]+\}\}", place)

    def test_the_built_programs_and_pages_are_what_the_words_make(self):
        for program in ["maze_windowed", "maze_fullscreen"]:
            path = os.path.join(ARGS.bin, program)
            shown = subprocess.run([path, "--help"], check=True, capture_output=True,
                                   text=True).stdout
            expected = (self.made["--help (the program's part)"].replace("%s", path, 1)
                        .replace("%%", "%") + self.made["--help (the stand-in's part)"])
            self.assertEqual(shown, expected, program)
        for page in MAN_TEMPLATES:
            built = rendered_man(os.path.join(ARGS.man_pages, page + ".1"))
            self.assertEqual(built, self.made["man " + page], page)

    def test_a_change_to_the_source_changes_every_place(self):
        first = [e for e in self.of_kind("control") if "for" not in e.fields][0]
        key = self.of_kind("key")[0]
        setting = words.settings(self.entries, "stand-in")[0]
        changes = {first.text: "Steer by MARKER CONTROL.",
                   key.text: "Does MARKER KEY.",
                   setting.text: "Sets MARKER SETTING."}
        with open(self.words_file, encoding="utf-8") as f:
            source = f.read()
        for old, new in changes.items():
            # The source writes a text over several lines: match it across line ends.
            pattern = r"\s+".join(re.escape(w) for w in old.split())
            source, count = re.subn(pattern, new, source)
            self.assertEqual(count, 1, old)
        with tempfile.TemporaryDirectory() as out:
            changed_words = os.path.join(out, "words.txt")
            with open(changed_words, "w", encoding="utf-8") as f:
                f.write(source)
            changed = generate(changed_words, out)
        where = {
            "MARKER CONTROL": ["--help (the program's part)", "web page", "windows.txt"] +
                              ["man " + p for p in CONTROL_PAGES],
            "MARKER KEY": ["--help (the stand-in's part)"] + ["man " + p for p in CONTROL_PAGES],
            "MARKER SETTING": ["--help (the stand-in's part)"] +
                              ["man " + p for p in PROGRAM_PAGES],
        }
        old_control = normal(words.plain_text(words.WEB_INSERT.sub("", first.text)))
        for marker, places in where.items():
            for place in places:
                self.assertIn(marker, normal(changed[place]), place)
        for place in where["MARKER CONTROL"]:
            self.assertNotIn(old_control, normal(changed[place]), place)

    def test_the_readme_agrees_with_the_words(self):
        with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
            readme = normal(f.read().replace("`", ""))
        for text in self.controls("desktop"):
            self.assertIn(normal(text), readme, "a control")
        for e in self.of_kind("key"):
            for name in e.name.split(", "):
                self.assertIn(name, readme, "a key")
        for kind, bit in words.spans(words.one(self.entries, "argument").text):
            if kind == "code":
                self.assertIn(bit, readme, "the argument")
        for e in words.settings(self.entries, "windows"):
            self.assertIn(words.setting_plain(e), readme, "a Windows setting")
        # The stand-in's table lists exactly the settings of the source.
        with open(os.path.join(ARGS.source, "README.md"), encoding="utf-8") as f:
            table = re.findall(r"^\| `(KORVATH_[A-Z_]+)` \|", f.read(), re.MULTILINE)
        self.assertEqual(sorted(table),
                         sorted(e.name for e in words.settings(self.entries, "stand-in")))


def main():
    global ARGS, words
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--man-pages", required=True)
    ARGS, rest = parser.parse_known_args()
    sys.path.insert(0, os.path.join(ARGS.source, "docs"))
    import words as loaded
    words = loaded
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
