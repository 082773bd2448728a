#!/usr/bin/env python3
"""Puts the words users read (docs/words.txt) into the places they are read.

  words.py WORDS FORM [--template FILE] --out FILE

FORM is one of:
  program-help   a C++ string literal: the program's own --help (what it is, its argument, its
                 controls), a printf format whose one conversion, %s, is the program's name
  stand-in-help  a C++ string literal: the keys of the window and the stand-in's settings, as
                 --help prints them after the program's part
  man            the template (a manual page) with the lines {{WALL_IMAGE}}, {{CONTROLS}},
                 {{WINDOW_KEYS}} and {{SETTINGS}} replaced by roff
  html           the template (a web page) with {{CONTROLS}} replaced by HTML
  text           the template (plain text) with {{CONTROLS}} (a paragraph wrapped with the
                 text before it on its line) and the line {{WINDOWS_SETTINGS}} replaced

The marks are in braces, which neither roff, HTML nor CMake's configure_file reads.
"""

import argparse
import html
import re
import sys
import textwrap

TEXT_WIDTH = 79     # --help
KEEP_BLANK = "\0"   # a blank that wrapping must not break at
WINDOWS_WIDTH = 95  # the Windows text's paragraphs


class Entry:
    def __init__(self, kind, name):
        self.kind = kind
        self.name = name
        self.fields = {}
        self.lines = []

    @property
    def text(self):
        return " ".join(self.lines)


def read_words(path):
    entries = []
    entry = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#"):
                continue
            header = re.fullmatch(r"\[(\w[\w-]*)(?: (.+))?\]", line)
            if header:
                entry = Entry(header.group(1), header.group(2) or "")
                entries.append(entry)
                continue
            if not line.strip():
                continue
            if entry is None:
                sys.exit(f"{path}:{number}: text before the first entry")
            field = re.fullmatch(r"(values|for): (.*)", line)
            if field and not entry.lines:
                entry.fields[field.group(1)] = field.group(2)
            else:
                entry.lines.append(line.strip())
    kinds = {"summary", "argument", "control", "key", "setting"}
    for e in entries:
        if e.kind not in kinds:
            sys.exit(f"{path}: unknown kind [{e.kind}]")
        if not e.lines:
            sys.exit(f"{path}: [{e.kind} {e.name}] has no text")
    return entries


def of_kind(entries, kind):
    return [e for e in entries if e.kind == kind]


def one(entries, kind):
    found = of_kind(entries, kind)
    if len(found) != 1:
        sys.exit(f"words: exactly one [{kind}] wanted, found {len(found)}")
    return found[0]


def settings(entries, where):
    return [e for e in of_kind(entries, "setting") if e.fields.get("for", "stand-in") == where]


WEB_INSERT = re.compile(r"\{web: ([^}]*)\}")


def controls(entries, place):
    """The controls' texts as `place` shows them: "web" (the web pages) or "desktop" (every
    other place). A control "for: web" is the web pages' alone; "{web: words}" in a text adds
    " words" on the web pages and nothing elsewhere."""
    texts = []
    for e in of_kind(entries, "control"):
        if e.fields.get("for", place) != place:
            continue
        texts.append(WEB_INSERT.sub(lambda m: " " + m.group(1) if place == "web" else "", e.text))
    return texts


# ---- inline markup: `code` and <placeholder> ---------------------------------------------------

def spans(text):
    """(kind, text) pieces: 'plain', 'code' and 'var' (a placeholder, inside code or not)."""
    pieces = []
    for i, part in enumerate(text.split("`")):
        code = i % 2 == 1
        for j, bit in enumerate(re.split(r"<([A-Z][A-Z0-9_-]*)>", part)):
            if bit:
                pieces.append(("var" if j % 2 == 1 else "code" if code else "plain", bit))
    return pieces


def value_spans(name, values):
    """The setting as typed: NAME=values, the choices as code, '|' plain."""
    pieces = [("code", name), ("plain", "=")]
    for i, choice in enumerate(values.split("|")):
        if i:
            pieces.append(("plain", "|"))
        pieces += [("code" if kind == "plain" else kind, bit) for kind, bit in spans(choice)]
    return pieces


def plain(pieces):
    return "".join(bit for _, bit in pieces)


def plain_text(text):
    """The text as plain text: a code span that holds a blank, or is a lone sign, in quotes."""
    out = []
    for i, part in enumerate(text.split("`")):
        bare = re.sub(r"<([A-Z][A-Z0-9_-]*)>", r"\1", part)
        quoted = i % 2 == 1 and (" " in bare or (len(bare) == 1 and not bare.isalnum()))
        # The blanks of a quoted span are marked so that wrapping keeps it on one line.
        out.append(f"'{bare}'".replace(" ", KEEP_BLANK) if quoted else bare)
    return "".join(out)


def setting_plain(e):
    return plain(value_spans(e.name, e.fields["values"])) if "values" in e.fields else e.name


# ---- roff ---------------------------------------------------------------------------------------

def roff_escape(bit, code):
    bit = bit.replace("\\", "\\e").replace("~", "\\(ti").replace("^", "\\(ha")
    if code:
        bit = bit.replace("-", "\\-")
    return bit


def roff(pieces):
    out = []
    for kind, bit in pieces:
        escaped = roff_escape(bit, kind != "plain")
        out.append({"plain": escaped, "code": f"\\fB{escaped}\\fR", "var": f"\\fI{escaped}\\fR"}[kind])
    line = "".join(out)
    # A line that starts with a control character would be read as a request.
    return "\\&" + line if line[:1] in (".", "'") else line


def roff_keys(entries):
    lines = []
    for e in of_kind(entries, "key"):
        names = ", ".join(f"\\fB{roff_escape(n, True)}\\fR" for n in e.name.split(", "))
        lines += [".TP", names, roff(spans(e.text))]
    return lines


def roff_settings(entries):
    lines = []
    for e in settings(entries, "stand-in"):
        lines += [".TP", roff(value_spans(e.name, e.fields["values"])), roff(spans(e.text))]
    return lines


def man(entries, template):
    blocks = {
        "{{WALL_IMAGE}}": [roff(spans(one(entries, "argument").text))],
        "{{CONTROLS}}": [roff(spans(text)) for text in controls(entries, "desktop")],
        "{{WINDOW_KEYS}}": roff_keys(entries),
        "{{SETTINGS}}": roff_settings(entries),
    }
    out = []
    for line in template.splitlines():
        out += blocks.get(line.strip(), [line])
    return "\n".join(out) + "\n"


# ---- HTML ---------------------------------------------------------------------------------------

def html_of(pieces):
    out = []
    for kind, bit in pieces:
        escaped = html.escape(bit, quote=False)
        out.append({"plain": escaped, "code": f"<code>{escaped}</code>",
                    "var": f"<var>{escaped}</var>"}[kind])
    return "".join(out)


def html_page(entries, template):
    words = " ".join(html_of(spans(text)) for text in controls(entries, "web"))
    return template.replace("{{CONTROLS}}", words)


# ---- plain text ---------------------------------------------------------------------------------

def wrap(text, width, first, rest):
    lines = textwrap.wrap(text, width, initial_indent=first, subsequent_indent=rest,
                          break_long_words=False, break_on_hyphens=False)
    return [line.replace(KEEP_BLANK, " ") for line in lines]


def hanging(label, text, width, indent, column):
    """label at `indent`, text from `column` on (on the next line when the label is too long)."""
    lead = " " * indent + label
    if len(lead) + 2 <= column:
        return wrap(text, width, lead.ljust(column), " " * column)
    return [lead] + wrap(text, width, " " * column, " " * column)


def text_page(entries, template):
    words = " ".join(plain_text(text) for text in controls(entries, "desktop"))
    out = []
    for line in template.splitlines():
        if "{{CONTROLS}}" in line:
            out += wrap(line.replace("{{CONTROLS}}", words), WINDOWS_WIDTH, "", "")
        elif line.strip() == "{{WINDOWS_SETTINGS}}":
            for e in settings(entries, "windows"):
                out += hanging(setting_plain(e), plain_text(e.text), WINDOWS_WIDTH, 2, 26)
        else:
            out.append(line)
    return "\n".join(out) + "\n"


# ---- --help, as C++ string literals -----------------------------------------------------------

def program_help(entries):
    """A printf format: its one conversion is the program's name in the usage line."""
    def words(lines):
        return [line.replace("%", "%%") for line in lines]
    argument = one(entries, "argument")
    lines = words([plain_text(one(entries, "summary").text), ""])
    lines.append("Usage: %s [" + argument.name.replace("%", "%%") + "]")
    lines += words(hanging(argument.name, plain_text(argument.text), TEXT_WIDTH, 2, 14))
    lines += ["", "Controls:"]
    for text in controls(entries, "desktop"):
        lines += words(wrap(plain_text(text), TEXT_WIDTH, "  ", "  "))
    return lines


def stand_in_help(entries):
    lines = ["", "Keys of the window (the walk never sees them):"]
    for e in of_kind(entries, "key"):
        lines += hanging(e.name, plain_text(e.text), TEXT_WIDTH, 2, 23)
    lines += ["", "Environment of the platform stand-in:"]
    for e in settings(entries, "stand-in"):
        lines += hanging(setting_plain(e), plain_text(e.text), TEXT_WIDTH, 2, 32)
    return lines


def cxx_literal(lines):
    def quoted(line):
        return '"' + line.replace("\\", "\\\\").replace('"', '\\"') + '\\n"'
    return "// Made by docs/words.py from docs/words.txt: change the words there.\n" + \
        "\n".join(quoted(line) for line in lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("words")
    parser.add_argument("form", choices=["program-help", "stand-in-help", "man", "html", "text"])
    parser.add_argument("--template")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    entries = read_words(args.words)
    template = None
    if args.form in ("man", "html", "text"):
        if not args.template:
            sys.exit(f"words: {args.form} needs --template")
        with open(args.template, encoding="utf-8") as f:
            template = f.read()
    result = {
        "program-help": lambda: cxx_literal(program_help(entries)),
        "stand-in-help": lambda: cxx_literal(stand_in_help(entries)),
        "man": lambda: man(entries, template),
        "html": lambda: html_page(entries, template),
        "text": lambda: text_page(entries, template),
    }[args.form]()
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
