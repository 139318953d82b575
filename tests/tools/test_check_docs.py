"""The docs' check (tools/check_docs.py) on small trees: a missing script, an option its script does
not read, a missing backticked path, a dead link and a missing folder of the layout are each
caught with their page and line, and a page whose names all exist passes.

    python3 -m unittest discover -s tests/tools
"""
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CHECK = ROOT / "tools" / "check_docs.py"

RUN_SH = """\
#!/usr/bin/env bash
# Usage: scripts/run.sh [--fresh]   (--stale is not read: a comment names it)
while (($#)); do
  case $1 in
    --fresh) fresh=1 ;;
    -q|--quiet) quiet=1 ;;
    *) exit 2 ;;
  esac
  shift
done
"""

BENCH_PY = """\
import argparse
parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int)
"""

GOOD_README = """\
# Game

![Shot](docs/shot.png)

```sh
scripts/run.sh --fresh          # a comment with --anything in it
scripts/run.sh --quiet && other-tool --whatever
scripts/with-xvfb.sh python3 bench/b.py --runs 3
```

`scripts/run.sh --fresh` makes a new prefix; `src/app/Main.cpp` is the entry point; logs go to
`build/test-logs/`; failures to `build/e2e-artifacts/<test>/`; `cmake/*.cmake` lists the sources;
`scripts/make-dist.sh build/win64 DIR` is not checked past its script's name... when it exists.

```
src/app/        the entry point
  sub/          a folder below it
tests/          the tests
```

See [the page](docs/page.md), [its part](docs/page.md#a-part) and [the web](https://example.com).
"""

GOOD_PAGE = """\
# Page

## A part

Back to the [front](../README.md#game). `docs/page.md` is this page.
"""


def make_tree(root: Path, readme: str = GOOD_README, page: str = GOOD_PAGE):
    files = {
        "scripts/run.sh": RUN_SH,
        "scripts/with-xvfb.sh": "#!/bin/sh\nexec \"$@\"\n",
        "scripts/make-dist.sh": "#!/bin/sh\n",
        "bench/b.py": BENCH_PY,
        "src/app/Main.cpp": "int main() {}\n",
        "src/app/sub/.keep": "",
        "tests/.keep": "",
        "docs/shot.png": "",
        "README.md": readme,
        "docs/page.md": page,
    }
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(root: Path):
    done = subprocess.run([sys.executable, str(CHECK), "--root", str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class CheckDocsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def faults_of(self, readme: str = GOOD_README, page: str = GOOD_PAGE):
        make_tree(self.root, readme, page)
        return check(self.root)

    def test_good_pages_pass(self):
        self.assertEqual(self.faults_of(), (0, []))

    def test_missing_script_in_a_sh_block(self):
        readme = GOOD_README.replace("scripts/run.sh --quiet", "scripts/gone.sh --quiet")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:7: no such script: scripts/gone.sh"]))

    def test_missing_script_in_backticks(self):
        readme = GOOD_README.replace("`scripts/make-dist.sh build", "`scripts/make.sh build")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:13: no such script: scripts/make.sh"]))

    def test_option_the_script_does_not_read(self):
        readme = GOOD_README.replace("scripts/run.sh --fresh          #", "scripts/run.sh --fresh --stale #")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:6: scripts/run.sh reads no option --stale"]))

    def test_option_in_backticks_is_checked(self):
        readme = GOOD_README.replace("`scripts/run.sh --fresh`", "`scripts/run.sh --new`")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:11: scripts/run.sh reads no option --new"]))

    def test_option_goes_to_the_script_it_follows(self):
        readme = GOOD_README.replace("bench/b.py --runs 3", "bench/b.py --fresh 3")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:8: bench/b.py reads no option --fresh"]))

    def test_missing_backticked_path(self):
        readme = GOOD_README.replace("`src/app/Main.cpp`", "`src/app/Mian.cpp`")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:11: no such path: src/app/Mian.cpp"]))

    def test_backticked_path_is_read_from_the_root_on_every_page(self):
        page = GOOD_PAGE.replace("`docs/page.md`", "`docs/page.md` beside `src/app/Main.cpp` and `page.md/x`")
        self.assertEqual(self.faults_of(page=page), (0, []))
        page = GOOD_PAGE.replace("`docs/page.md`", "`docs/docs/page.md`")
        self.assertEqual(self.faults_of(page=page), (1, ["docs/page.md:5: no such path: docs/docs/page.md"]))

    def test_missing_folder_of_the_layout(self):
        readme = GOOD_README.replace("  sub/ ", "  bus/ ")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:17: no such folder: src/app/bus/"]))

    def test_dead_link(self):
        readme = GOOD_README.replace("(docs/page.md)", "(docs/pages.md)")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:21: dead link: docs/pages.md"]))

    def test_dead_image(self):
        readme = GOOD_README.replace("docs/shot.png", "docs/shots.png")
        self.assertEqual(self.faults_of(readme), (1, ["README.md:3: dead link: docs/shots.png"]))

    def test_link_to_a_missing_heading(self):
        page = GOOD_PAGE.replace("(../README.md#game)", "(../README.md#games)")
        self.assertEqual(self.faults_of(page=page), (1, ["docs/page.md:5: no heading for the link: ../README.md#games"]))

    def test_every_fault_is_told(self):
        readme = GOOD_README.replace("`src/app/Main.cpp`", "`src/x.h`").replace("(docs/page.md)", "(docs/no.md)")
        code, faults = self.faults_of(readme)
        self.assertEqual(code, 1)
        self.assertEqual(faults, ["README.md:11: no such path: src/x.h", "README.md:21: dead link: docs/no.md"])


if __name__ == "__main__":
    unittest.main()
