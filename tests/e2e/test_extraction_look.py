"""The window while the game is unpacked: the revealed gauge with its fill and its inverted
percentage, and the name of the file being unpacked under it. The archive is large enough (a few
hundred MB of random bytes, stored), and the installer is slowed, so that screenshots catch the
extraction midway."""

import random
import shutil
import time

import harness
from harness import GAME_KEY
from game import INSTALL_BUTTON, GameTestCase, write_tree, zip_folder

# The gauge after its reveal: 235 x 18 at 295, 241; its inner area is one pixel in from each edge.
GAUGE_LEFT, GAUGE_TOP, GAUGE_WIDTH, GAUGE_HEIGHT = 295, 241, 235, 18
GAUGE_RIGHT, GAUGE_BOTTOM = GAUGE_LEFT + GAUGE_WIDTH - 1, GAUGE_TOP + GAUGE_HEIGHT - 1  # 529, 258
BLACK = (0, 0, 0)
BACK_COLOR = (174, 0, 0)
FORE_COLOR = (73, 73, 73)
TEXT_OVER_BACK = (81, 255, 255)  # inverse of BackColor
TEXT_OVER_FORE = (182, 182, 182)  # inverse of ForeColor
TEXT_HEIGHT = 13
# The fill's right end f (exclusive, from the gauge's left) for every percentage.
FILL_ENDS = {min((GAUGE_WIDTH - 1) * p // 100, GAUGE_WIDTH - 1) for p in range(101)}
# info: left 296, top at the gauge's bottom row (258), 13 rows.
INFO_LEFT, INFO_TOP = 296, GAUGE_BOTTOM

BIG_FILES = 3
BIG_FILE_SIZE = 100 * 1024 * 1024
# Kept after a passing run too: docs/screenshots/installing.png is a copy of one.
KEPT_SHOT = harness.ARTIFACTS / "extraction-look" / "installing.png"


def filled_columns(client):
    """How many inner columns of the gauge show the fill."""
    inner_y = range(GAUGE_TOP + 1, GAUGE_BOTTOM)
    return sum(1 for x in range(GAUGE_LEFT + 1, GAUGE_RIGHT)
               if any(client.pixel(x, y) in (FORE_COLOR, TEXT_OVER_FORE) for y in inner_y))


def gauge_complaints(client):
    """What is wrong with the gauge in a client-area picture, as a list of texts (empty: a gauge
    midway, drawn as it should be)."""
    problems = []
    frame = [(x, y) for x in range(GAUGE_LEFT, GAUGE_RIGHT + 1) for y in (GAUGE_TOP, GAUGE_BOTTOM)]
    frame += [(x, y) for x in (GAUGE_LEFT, GAUGE_RIGHT) for y in range(GAUGE_TOP, GAUGE_BOTTOM + 1)]
    not_black = [(x, y, client.pixel(x, y)) for x, y in frame if client.pixel(x, y) != BLACK]
    if not_black:
        problems.append(f"{len(not_black)} frame pixels are not black, e.g. {not_black[:4]}")

    allowed = {BACK_COLOR, FORE_COLOR, TEXT_OVER_BACK, TEXT_OVER_FORE}
    inner_x = range(GAUGE_LEFT + 1, GAUGE_RIGHT)
    inner_y = range(GAUGE_TOP + 1, GAUGE_BOTTOM)
    stray = [(x, y, client.pixel(x, y)) for y in inner_y for x in inner_x if client.pixel(x, y) not in allowed]
    if stray:
        problems.append(f"{len(stray)} inner pixels are neither fill, ground nor inverted text, e.g. {stray[:4]}")
        return problems

    # A column is filled when its pixels are ForeColor or text over it.
    filled = [any(client.pixel(x, y) in (FORE_COLOR, TEXT_OVER_FORE) for y in inner_y) for x in inner_x]
    unfilled = [any(client.pixel(x, y) in (BACK_COLOR, TEXT_OVER_BACK) for y in inner_y) for x in inner_x]
    mixed = [GAUGE_LEFT + 1 + i for i, (f, u) in enumerate(zip(filled, unfilled)) if f and u]
    count = sum(filled)
    if mixed:
        problems.append(f"columns both filled and unfilled: {mixed[:6]}")
    elif filled != [True] * count + [False] * (len(filled) - count):
        problems.append("the fill is not one block from the left edge")
    elif count + 1 not in FILL_ENDS and count != 0:
        problems.append(f"a fill of {count} columns matches no percentage")
    if count == 0 or count == len(filled):
        problems.append(f"not midway: {count} of {len(filled)} columns filled")

    text = [(x, y) for y in inner_y for x in inner_x if client.pixel(x, y) in (TEXT_OVER_BACK, TEXT_OVER_FORE)]
    if not text:
        problems.append("no percentage text")
    else:
        top, bottom = min(y for _, y in text), max(y for _, y in text)
        # Centred vertically: the text's 13 rows start at (18 - 1 - 13) div 2 = 2.
        first_row = GAUGE_TOP + (GAUGE_HEIGHT - 1 - TEXT_HEIGHT) // 2
        if top < first_row or bottom >= first_row + TEXT_HEIGHT:
            problems.append(f"text rows {top}..{bottom} outside the text line {first_row}..{first_row + 12}")
        left, right = min(x for x, _ in text), max(x for x, _ in text)
        middle = GAUGE_LEFT + (GAUGE_WIDTH - 1) / 2
        if abs((left + right) / 2 - middle) > 4:
            problems.append(f"text at x {left}..{right} is not centred on {middle}")
    return problems


def info_complaints(client, background):
    """None when info shows text: dark letters, not the background picture, under the gauge."""
    dark = []
    for y in range(INFO_TOP + 1, INFO_TOP + TEXT_HEIGHT):  # its first row lies on the gauge's frame
        for x in range(INFO_LEFT, INFO_LEFT + 200):
            seen = client.pixel(x, y)
            if max(seen) < 90 and seen != background.pixel(x, y):
                dark.append((x, y))
    if len(dark) < 15:
        return [f"info shows no name: {len(dark)} dark text pixels at y {INFO_TOP + 1}..{INFO_TOP + 12}"]
    if min(x for x, _ in dark) > INFO_LEFT + 4:
        return [f"info's text starts at x {min(x for x, _ in dark)}, not at its left edge {INFO_LEFT}"]
    return []


class ExtractionLookTest(GameTestCase):
    def test_gauge_and_file_name_while_unpacking(self):
        dist = self.scratch / "dist"
        src = self.scratch / "big"
        rng = random.Random(20240)  # random bytes do not compress: the archive stays large
        tree = {f"datos/mapas/mapa{i}.dat": rng.randbytes(BIG_FILE_SIZE) for i in range(BIG_FILES)}
        tree["quillfen.exe"] = b"MZ" + bytes(510)  # without the game's program no install completes
        write_tree(src, tree)
        dist.mkdir()
        zip_folder(src, dist / "quillfen.zip", store=True)
        shutil.rmtree(src)
        shutil.copy2(harness.BIN / "quillfen-setup.exe", dist)

        prefix = self.fresh_prefix()
        installer = self.start_from(prefix, dist)
        background = self.art.expected("not-installed")
        # Slowed: on both cores of an idle machine the extraction is over before a few screenshots.
        with installer.slowed():
            installer.click(*INSTALL_BUTTON)

            # Screenshots until the install has ended; the good ones show the gauge midway. The one
            # nearest to half full is kept.
            best, complaints, shots = None, [], 0
            deadline = time.monotonic() + 120
            while time.monotonic() < deadline:
                client = installer.client_shot()
                shots += 1
                problems = gauge_complaints(client) or info_complaints(client, background)
                if problems:
                    complaints.append(problems)
                elif best is None or abs(filled_columns(client) - 116) < abs(filled_columns(best) - 116):
                    best = client
                if shots % 4 == 0 and prefix.reg_query(GAME_KEY, "Date"):
                    break  # the install is over
        if best is None:
            last = self.shot("no-good-shot")
            self.fail(f"none of {shots} screenshots showed the gauge midway with a file name; "
                      f"the last complaints: {complaints[-3:]} (last screen saved, {last.width}x{last.height})")

        self.shot("installing", best)
        best.save_png(KEPT_SHOT)
        self.wait_record_complete(prefix, 120)
