#!/usr/bin/env python3
"""The docs' commands and file names still exist: README.md and docs/*.md, read against the tree.

    python3 tools/check_docs.py --root .

- In ```sh blocks, and in backticked text: each scripts/X.sh, tools/X.py, bench/X.py ... named must
  exist, and every --option that follows it (up to the next script named, or the next &&, ||, ;
  or |) must be one that script reads: `--option)` or `--option|` in a case statement, or
  "--option" in argparse.
- Backticked paths under the project's folders (src/, scripts/, tools/, tests/, docs/, bench/,
  cmake/, resources/, demo/, fuzz/) must exist; build/ is made by builds and not looked at; globs
  and placeholders (<test>, DIR, ..., NAME) are skipped.
- In the layout block (a plain ``` block whose lines start with a folder), each folder named must
  exist: a top one from the root, an indented one below the top one before it.
- Markdown links and images to local files must point at files that exist, and an #anchor at a
  heading of that page.

Every path is read from the repository's root, whichever page names it. Prints one line per fault,
file:line: what; exits 1 on any.
"""
import argparse
import re
import sys
from pathlib import Path

CHECKED_TOPS = ("src", "scripts", "tools", "tests", "docs", "bench", "cmake", "resources", "demo", "fuzz")
SCRIPT_RE = re.compile(r"(?<![\w./-])((?:%s)/[\w./-]*\w\.(?:sh|py))(?![\w.-])" % "|".join(CHECKED_TOPS))
OPTION_RE = re.compile(r"(?<![\w-])(--[A-Za-z0-9][\w-]*)")
SEPARATOR_RE = re.compile(r"&&|\|\||;|\|")
BACKTICK_RE = re.compile(r"`([^`\n]+)`")
LINK_RE = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE_RE = re.compile(r"^\s*```(\S*)\s*$")
LAYOUT_ENTRY_RE = re.compile(r"^( *)([\w.-]+(?:/[\w.-]+)*/)(?:\s|$)")


def is_placeholder(path: str) -> bool:
    if any(mark in path for mark in ("<", ">", "*", "?", "[", "]", "{", "}", "...", "…", "$", "%")):
        return True
    return any(re.fullmatch(r"[A-Z][A-Z0-9_]*", part) for part in path.split("/") if part)


def script_reads_option(text: str, option: str) -> bool:
    o = re.escape(option)
    patterns = (
        r"(?:^|[\s|(])%s(?:=\*)?\)" % o,  # case: --option) or --option=*)
        r"(?:^|[\s(])%s\|" % o,  # case: --option|-o)
        r"\|%s(?:=\*)?\)" % o,  # case: -o|--option)
        r"[\"']%s[\"'=]" % o,  # argparse: "--option"
    )
    return any(re.search(p, text, re.MULTILINE) for p in patterns)


def slug(heading: str) -> str:
    """GitHub's anchor for a heading."""
    text = re.sub(r"[`*_]|\[|\]\([^)]*\)", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path: Path) -> set:
    found, counts, fenced = set(), {}, False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE_RE.match(line):
            fenced = not fenced
            continue
        m = None if fenced else re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if m:
            base = slug(m.group(1))
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


class Checker:
    def __init__(self, root: Path):
        self.root = root
        self.faults = []

    def fault(self, page: Path, line: int, what: str):
        self.faults.append(f"{page.relative_to(self.root).as_posix()}:{line}: {what}")

    def exists(self, rel: str) -> bool:
        return (self.root / rel.rstrip("/")).exists()

    def check_commands(self, page: Path, number: int, text: str):
        """Scripts named and the --options that follow each, segment by segment."""
        for segment in SEPARATOR_RE.split(text):
            script = None
            tokens = re.finditer(r"%s|%s" % (SCRIPT_RE.pattern, OPTION_RE.pattern), segment)
            for m in tokens:
                if m.group(1):
                    script = m.group(1)
                    if is_placeholder(script):
                        script = None
                    elif not (self.root / script).is_file():
                        self.fault(page, number, f"no such script: {script}")
                        script = None
                elif script:
                    option = m.group(2)
                    body = (self.root / script).read_text(encoding="utf-8", errors="replace")
                    if not script_reads_option(body, option):
                        self.fault(page, number, f"{script} reads no option {option}")

    def check_path(self, page: Path, number: int, path: str):
        path = path.rstrip(".,:;")
        top = path.split("/", 1)[0]
        if top not in CHECKED_TOPS or "/" not in path or is_placeholder(path):
            return
        if SCRIPT_RE.fullmatch(path):
            return  # a script: check_commands has looked for it
        if not self.exists(path):
            self.fault(page, number, f"no such path: {path}")

    def check_link(self, page: Path, number: int, target: str):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target) or target.startswith("//"):
            return  # http:, https:, mailto:
        file_part, _, anchor = target.partition("#")
        linked = (page.parent / file_part).resolve() if file_part else page
        if file_part and not linked.exists():
            self.fault(page, number, f"dead link: {target}")
            return
        if anchor and linked.suffix == ".md" and linked.is_file() and anchor not in anchors_of(linked):
            self.fault(page, number, f"no heading for the link: {target}")

    def check_page(self, page: Path):
        fence = None  # the info string of the open block, None outside one
        layout_top = None
        for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
            m = FENCE_RE.match(line)
            if m:
                if fence is None:
                    fence, layout_top = m.group(1), None
                else:
                    fence = None
                continue
            if fence is not None:
                if fence in ("sh", "bash", "shell"):
                    command = re.sub(r"(^|\s)#.*$", "", line)
                    self.check_commands(page, number, command)
                    for word in command.split():
                        self.check_path(page, number, word.strip("\"'"))
                elif fence == "":
                    layout_top = self.check_layout_line(page, number, line, layout_top)
                continue
            for span in BACKTICK_RE.findall(line):
                self.check_commands(page, number, span)
                words = span.split()
                if words:
                    self.check_path(page, number, words[0])
            for target in LINK_RE.findall(line):
                self.check_link(page, number, target)

    def check_layout_line(self, page: Path, number: int, line: str, top):
        m = LAYOUT_ENTRY_RE.match(line)
        if not m:
            return top
        indent, folder = m.group(1), m.group(2)
        if not indent:
            if folder.split("/", 1)[0] in CHECKED_TOPS and not self.exists(folder):
                self.fault(page, number, f"no such folder: {folder}")
            return folder
        if top and top.split("/", 1)[0] in CHECKED_TOPS and not self.exists(top + folder):
            self.fault(page, number, f"no such folder: {top}{folder}")
        return top

    def run(self) -> int:
        pages = [self.root / "README.md", *sorted((self.root / "docs").glob("*.md"))]
        for page in pages:
            if page.is_file():
                self.check_page(page)
        for fault in self.faults:
            print(fault)
        return 1 if self.faults else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[1])
    args = parser.parse_args()
    return Checker(args.root.resolve()).run()


if __name__ == "__main__":
    sys.exit(main())
