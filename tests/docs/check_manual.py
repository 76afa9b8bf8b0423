#!/usr/bin/env python3
"""Checks docs/manual.md against the sources: every config.ini key the program reads, every
OSC address it takes or sends and every value id is named in the manual, and the manual names
none that the program does not have.

Usage: check_manual.py SOURCE_ROOT [MANUAL]. Prints each mismatch and exits 1 when there is
one. The sources are read without their comments; a key read whose name cannot be worked out
from the sources is a mismatch too, so that a new way of reading keys cannot slip past."""

import pathlib
import re
import sys

SOURCE_FOLDERS = ["app", "remote", "engine", "playback", "gui", "platform"]
# The methods of the settings object whose first argument is a key.
KEY_METHODS = ["get", "getIniFloat", "getList", "has", "set"]
# Text that stands for a part of a key computed at run time.
NUMBER = r"\d+"
ANYTHING = r"[\w.`]*"

failures = []


def fail(text):
    failures.append(text)


def strip_comments(text):
    """The text with its comments blanked out; string and character literals and line breaks
    are kept, so offsets and line numbers stay."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i : j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Source:
    def __init__(self, path, root):
        self.name = str(path.relative_to(root))
        self.text = strip_comments(path.read_text(encoding="utf-8", errors="replace"))

    def line_of(self, offset):
        return self.text.count("\n", 0, offset) + 1

    def where(self, offset):
        return f"{self.name}:{self.line_of(offset)}"


def closing_bracket(text, start):
    """The offset of the bracket that closes the one at start."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                return i
        i += 1
    return -1


def split_top(text, separator):
    """text split at the separators outside brackets and literals."""
    parts, depth, current, i = [], 0, [], 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            current.append(text[i : j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == separator and depth == 0:
            parts.append("".join(current))
            current = []
        else:
            current.append(c)
        i += 1
    parts.append("".join(current))
    return [p.strip() for p in parts]


def literal_value(term):
    """The text of a string literal (adjacent literals joined), or None."""
    pieces = re.findall(r'"((?:[^"\\]|\\.)*)"', term)
    if pieces and re.fullmatch(r'(\s*"(?:[^"\\]|\\.)*"\s*)+', term):
        return "".join(bytes(p, "utf-8").decode("unicode_escape") for p in pieces)
    return None


class Resolver:
    """Works out the names an expression gives, as regular expressions."""

    def __init__(self, sources, settings_names):
        self.sources = sources
        self.settings_names = settings_names

    def resolve(self, expr, source, offset, depth=0):
        """Regular expressions for the texts expr may give; None when it cannot be told."""
        if depth > 6:
            return None
        results = [""]
        for term in split_top(expr, "+"):
            alternatives = self.term(term, source, offset, depth)
            if alternatives is None:
                return None
            results = [r + a for r in results for a in alternatives]
        return results

    def term(self, term, source, offset, depth):
        value = literal_value(term)
        if value is not None:
            return [re.escape(value)]
        wrapped = re.fullmatch(r"(?:std::string|std::string_view)?\s*\((.*)\)", term, re.S)
        if wrapped:
            return self.resolve(wrapped.group(1), source, offset, depth + 1)
        if re.fullmatch(r"std::to_string\(.*\)", term, re.S):
            return [NUMBER]
        indexed = re.fullmatch(r"(\w+)\s*\[.*\]", term, re.S)
        if indexed:
            return self.array(indexed.group(1), source)
        if re.fullmatch(r"\w+", term):
            return self.variable(term, source, offset, depth)
        if re.fullmatch(r"[\w:<>]+\s*\(.*\)", term, re.S):
            # Another call (a suffix, a cast of a character): some text.
            return [ANYTHING]
        return None

    def array(self, name, source):
        found = re.search(r"\b%s\s*\[[^\]]*\]\s*=\s*\{" % re.escape(name), source.text)
        if not found:
            return None
        end = closing_bracket(source.text, found.end() - 1)
        values = [literal_value(item) for item in split_top(source.text[found.end() : end], ",")]
        values = [v for v in values if v is not None]
        return [re.escape(v) for v in values] or None

    def variable(self, name, source, offset, depth):
        # A local text given a value before its use.
        before = source.text[:offset]
        assignments = list(
            re.finditer(
                r"\b(?:std::string|auto|const\s+std::string\s*&?|const\s+char\s*\*(?:\s*const)?)"
                r"\s+%s\s*=\s*([^;]+);" % re.escape(name),
                before,
            )
        )
        if assignments:
            last = assignments[-1]
            return self.resolve(last.group(1), source, last.start(1), depth + 1)
        return self.parameter(name, source, offset, depth)

    def parameter(self, name, source, offset, depth):
        """A parameter of the function around offset: the names its callers pass."""
        heads = list(
            re.finditer(r"\b(\w+)::(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?\{", source.text[:offset])
        )
        if not heads:
            return None
        head = heads[-1]
        params = split_top(head.group(3), ",")
        index = next(
            (i for i, p in enumerate(params) if re.search(r"\b%s$" % re.escape(name), p)), None
        )
        settings_index = next((i for i, p in enumerate(params) if "ofxIniSettings" in p), None)
        if index is None or settings_index is None:
            return None
        function = head.group(2)
        results = []
        for other in self.sources:
            for call in re.finditer(r"\b%s\s*\(" % re.escape(function), other.text):
                end = closing_bracket(other.text, call.end() - 1)
                args = split_top(other.text[call.end() : end], ",")
                if len(args) <= max(index, settings_index):
                    continue
                if args[settings_index] not in self.settings_names:
                    continue
                arg = args[index]
                if arg == name and other is source:
                    continue  # the function handing its own parameter on
                if arg.startswith("&") or arg == "this" or re.fullmatch(r"[-\d.]+f?", arg):
                    continue  # not a text: another overload
                names = self.resolve(arg, other, call.start(), depth + 1)
                if names is None:
                    fail(f"{other.where(call.start())}: cannot tell the key name {arg!r}")
                    continue
                results += names
        return results or None


def key_reads(sources):
    """(pattern, where) for every key the sources read from the settings."""
    names = set()
    for source in sources:
        names |= set(re.findall(r"\bofxIniSettings\s*[&*]?\s*(\w+)\s*[;,)=]", source.text))
    names.discard("const")
    resolver = Resolver(sources, names)
    reads = []
    object_pattern = r"\b(%s)\s*(?:\.|->)\s*" % "|".join(map(re.escape, sorted(names)))
    for source in sources:
        if source.name.startswith("platform/ofxIniSettings"):
            continue
        calls = re.finditer(object_pattern + r"(%s)\s*\(" % "|".join(KEY_METHODS), source.text)
        for call in calls:
            end = closing_bracket(source.text, call.end() - 1)
            key = split_top(source.text[call.end() : end], ",")[0]
            patterns = resolver.resolve(key, source, call.start())
            where = source.where(call.start())
            if not patterns:
                fail(f"{where}: cannot tell the key name {key!r}")
                continue
            reads += [(p, where) for p in patterns]
        for index in re.finditer(object_pattern + r"keys\s*\[", source.text):
            end = closing_bracket(source.text, index.end() - 1)
            key = source.text[index.end() : end]
            patterns = resolver.resolve(key, source, index.start())
            where = source.where(index.start())
            if not patterns:
                fail(f"{where}: cannot tell the key name {key!r}")
                continue
            reads += [(p, where) for p in patterns]
    for pattern, where in reads:
        if not re.search(r"[A-Za-z]", pattern.replace(ANYTHING, "").replace(NUMBER, "")):
            fail(f"{where}: the key read has no fixed name: {pattern}")
    return reads


def osc_addresses(sources):
    """{address: set of roles} with the roles "takes", "sends" and "other"."""
    found = {}
    for source in sources:
        for literal in re.finditer(r'"(/te/[^"]*)"', source.text):
            address = literal.group(1)
            before = source.text[max(0, literal.start() - 40) : literal.start()]
            after = source.text[literal.end() : literal.end() + 40]
            if re.search(r"==\s*$", before) or re.match(r"\s*==", after) or (
                re.search(r"\{\s*$", before) and re.match(r"\s*,\s*\w+\s*\}", after)
            ):
                role = "takes"
            elif re.search(r"\b(?:setAddress|message)\s*\(\s*$", before):
                role = "sends"
            else:
                role = "other"
            found.setdefault(address, set()).add(role)
    return found


def value_ids(sources):
    """{id: name} of the value interface, from its table of names."""
    for source in sources:
        found = re.search(r"\bvalueNames\s*\[\s*\]\s*=\s*\{", source.text)
        if found:
            end = closing_bracket(source.text, found.end() - 1)
            items = split_top(source.text[found.end() : end], ",")
            names = [literal_value(item) for item in items if item]
            return {i: n for i, n in enumerate(names) if n}
    fail("no table of value names (valueNames) in the sources")
    return {}


def sections(manual):
    """{heading: text} for the manual's second-level sections."""
    parts = re.split(r"^## +(.+)$", manual, flags=re.M)
    return {parts[i].strip(): parts[i + 1] for i in range(1, len(parts) - 1, 2)}


def section_text(all_sections, word):
    """The text of the sections whose heading holds word."""
    return "".join(t for h, t in all_sections.items() if word in h.lower())


def documented_keys(manual):
    """The keys named in the first cell of the key tables' rows (under "Settings")."""
    keys = set()
    settings = manual.split("<!-- keys -->")
    if len(settings) != 3:
        fail("the manual does not mark its settings part with two '<!-- keys -->' lines")
        return keys
    for row in re.finditer(r"^\|([^|\n]*)\|", settings[1], flags=re.M):
        keys |= set(re.findall(r"`([^`]+)`", row.group(1)))
    return keys


def main():
    root = pathlib.Path(sys.argv[1])
    manual_path = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "docs/manual.md"
    sources = [
        Source(p, root)
        for folder in SOURCE_FOLDERS
        for p in sorted((root / folder).rglob("*"))
        if p.suffix in (".cpp", ".h")
    ]
    if not sources:
        fail(f"no sources under {root}")
    manual = manual_path.read_text(encoding="utf-8")
    named = set(re.findall(r"`([^`\n]+)`", manual))

    keys = documented_keys(manual)
    reads = key_reads(sources)
    for pattern, where in reads:
        if not any(re.fullmatch(pattern, k) for k in keys):
            shown = pattern.replace(ANYTHING, "*").replace(NUMBER, "N").replace("\\", "")
            fail(f"{where}: the key {shown} is not in the manual's key tables")
    for key in sorted(keys):
        if not any(re.fullmatch(pattern, key) for pattern, _ in reads):
            fail(f"the manual names the key {key}, which the program does not read")

    all_sections = sections(manual)
    taken = set(re.findall(r"`(/te/[^`\s]*)", section_text(all_sections, "takes")))
    sent = set(re.findall(r"`(/te/[^`\s]*)", section_text(all_sections, "sends")))
    addresses = osc_addresses(sources)
    for address, roles in sorted(addresses.items()):
        if "takes" in roles and address not in taken:
            fail(f"the program takes {address}, which the manual's 'takes' section does not name")
        if "sends" in roles and address not in sent:
            fail(f"the program sends {address}, which the manual's 'sends' section does not name")
        if not any(address in s for s in (taken, sent, named)):
            fail(f"the program uses {address}, which the manual does not name")
    for address in sorted(taken | sent | {n for n in named if n.startswith("/te/")}):
        if address.split()[0] not in addresses:
            fail(f"the manual names the OSC address {address}, which the program does not use")

    for number, name in sorted(value_ids(sources).items()):
        if not re.search(r"^\|\s*%d\s*\|\s*`%s`" % (number, re.escape(name)), manual, re.M):
            fail(f"the value id {number} ({name}) has no row '| {number} | `{name}` |' in the manual")

    for text in failures:
        print("FAILED:", text)
    print(f"{len(reads)} key reads, {len(addresses)} OSC addresses checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
