#!/usr/bin/env python3
"""Makes the installer's artwork and its window mask.

Writes into resources/: background.bmp (the red crescent on its flat ground), the six button
pictures, mask2.bin (the window region computed from the background's figure) and quillfen.ico;
and into resources/150/ and resources/200/ the same seven pictures drawn for 144 and 192 dpi. The
window scales the one mask to those sets at run time (each edge as MulDiv(edge, dpi, 96)); this
script checks that the scaled mask fits each set's figure.
The outputs are committed; the build never runs this script. Run it again after changing the
figure, and commit the outputs together.

Needs Python 3 and ImageMagick's `convert` (with the DejaVu fonts) for the lettering. The output is
the same on every run with the same ImageMagick and fonts.

    python3 tools/make_artwork.py [--out DIR] [--preview DIR]
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys

# --- Layout the window code relies on (pixels, right/bottom exclusive) -------------------------

BG_W, BG_H = 635, 345
GROUND = (221, 221, 204)
RED = (171, 34, 29)
GOLD = (255, 198, 0)
GREY = (128, 125, 115)
SHADOW = (52, 9, 7)

# Where the window puts things that must stand on the figure: the Install/Uninstall place with
# the widest picture, the Exit place, the gauge and the two status labels (they grow rightwards).
UI_PLACES = {
    "install/uninstall": (231, 80, 379, 112),
    "exit": (304, 120, 354, 153),
    "gauge": (295, 241, 530, 259),
    "labels": (296, 228, 496, 271),
}
# The figure keeps this far inside the picture: the lowest rows and the columns beyond the
# client area are cut off by the window, so they must stay ground.
FIGURE_LIMIT = (3, 3, 632, 339)

BUTTONS = [
    ("instalar", "Instalar el Juego", 126, 30),
    ("desinstalar", "Desinstalar el Juego", 148, 32),
    ("salir", "Salir", 50, 33),
]

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
BUTTON_FONT = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
TITLE_FONT = os.path.join(FONT_DIR, "DejaVuSerif-Bold.ttf")


# --- Pictures --------------------------------------------------------------------------------


class Picture:
    """RGB pixels, row-major, top row first."""

    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.px = [list(colour) for _ in range(width * height)]

    def get(self, x, y):
        return tuple(self.px[y * self.width + x])

    def put(self, x, y, colour):
        self.px[y * self.width + x] = list(colour)

    def blend(self, x, y, colour, alpha):
        if alpha <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        p = self.px[y * self.width + x]
        for i in range(3):
            p[i] = p[i] + (colour[i] - p[i]) * min(alpha, 1.0)

    def to_bmp(self):
        """A 24-bit uncompressed bottom-up BMP with no palette."""
        stride = (self.width * 3 + 3) & ~3
        rows = []
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for x in range(self.width):
                r, g, b = (clamp_byte(c) for c in self.px[y * self.width + x])
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            rows.append(bytes(row))
        image = b"".join(rows)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(image), 3780, 3780, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
        return header + info + image


def clamp_byte(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# --- Lettering through ImageMagick -----------------------------------------------------------


def convert_tool():
    tool = os.environ.get("QF_CONVERT") or shutil.which("convert")
    if not tool:
        sys.exit("make_artwork: ImageMagick's convert is needed (Debian package imagemagick)")
    return tool


def render_text(text, font, pointsize, kerning=0.0):
    """The text's coverage as (width, height, rows of 0..1), cropped to its inked pixels."""
    cmd = [
        convert_tool(), "-background", "black", "-fill", "white", "-font", font, "-pointsize", str(pointsize),
        "-kerning", str(kerning), "label:" + text, "-colorspace", "Gray", "-depth", "8", "pgm:-",
    ]
    data = subprocess.run(cmd, check=True, capture_output=True).stdout
    width, height, pixels = parse_pgm(data)
    rows = [[pixels[y * width + x] / 255.0 for x in range(width)] for y in range(height)]
    inked = [(x, y) for y in range(height) for x in range(width) if rows[y][x] > 0]
    x0, x1 = min(x for x, _ in inked), max(x for x, _ in inked) + 1
    y0, y1 = min(y for _, y in inked), max(y for _, y in inked) + 1
    return x1 - x0, y1 - y0, [row[x0:x1] for row in rows[y0:y1]]


def parse_pgm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P5" or int(fields[3]) != 255:
        sys.exit("make_artwork: unexpected output from convert")
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    return width, height, data[pos:pos + width * height]


def letter(picture, glyphs, left, top, colour, shadow, shadow_offset=(1, 1)):
    """Draws text coverage at left, top: first its shadow, then the text itself."""
    width, height, rows = glyphs
    if shadow is not None:
        dx, dy = shadow_offset
        for y in range(height):
            for x in range(width):
                picture.blend(left + x + dx, top + y + dy, shadow, rows[y][x])
    for y in range(height):
        for x in range(width):
            picture.blend(left + x, top + y, colour, rows[y][x])


# --- The figure ------------------------------------------------------------------------------
# The figure is a signed distance field: negative inside, in pixels. A crescent (one ellipse
# less an offset one) with two round openings.


class Ellipse:
    def __init__(self, cx, cy, a, b, angle=0.0):
        self.cx, self.cy, self.a, self.b = cx, cy, a, b
        self.cos, self.sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def distance(self, x, y):
        # First-order distance: exact on a circle, close near the edge of an ellipse,
        # which is where the edge shading and the anti-aliasing need it.
        dx, dy = x - self.cx, y - self.cy
        u, v = dx * self.cos + dy * self.sin, -dx * self.sin + dy * self.cos
        g = math.hypot(u / self.a, v / self.b)
        if g < 1e-9:
            return -min(self.a, self.b)
        grad = math.hypot(u / (self.a * self.a), v / (self.b * self.b)) / g
        return (g - 1.0) / grad


OUTER = Ellipse(248.0, 171.0, 383.5, 167.5)
BITE = Ellipse(-40.0, 171.0, 265.0, 134.0)
OPENINGS = [Ellipse(150.0, 44.0, 19.0, 19.0), Ellipse(150.0, 298.0, 19.0, 19.0)]
LIMIT_MARGIN = 0.5


SCALES = {96: "", 144: "150", 192: "200"}  # dpi: the folder of resources/ the set goes to


def scaled(value, dpi):
    """MulDiv(value, dpi, 96), as the window scales every edge (half rounds away from zero)."""
    return (value * dpi + 48) // 96 if value >= 0 else -((-value * dpi + 48) // 96)


def figure_distance(x, y, dpi=96):
    """The distance in pixels of a screen of dpi, at that screen's point x, y."""
    s = dpi / 96
    u, v = x / s, y / s
    d = OUTER.distance(u, v)
    d = max(d, -BITE.distance(u, v))
    for hole in OPENINGS:
        d = max(d, -hole.distance(u, v))
    d *= s
    # Never past the picture's usable area, whatever the ellipses do at the horn tips.
    left, top, right, bottom = (scaled(e, dpi) for e in FIGURE_LIMIT)
    return max(d, left + LIMIT_MARGIN - x, x - right + LIMIT_MARGIN, top + LIMIT_MARGIN - y, y - bottom + LIMIT_MARGIN)


def distance_field(dpi=96):
    w, h = scaled(BG_W, dpi), scaled(BG_H, dpi)
    return [[figure_distance(x + 0.5, y + 0.5, dpi) for x in range(w)] for y in range(h)]


def coverage(d):
    """How much of a pixel the figure covers, from the distance at its centre."""
    return max(0.0, min(1.0, 0.5 - d))


LIGHT = (-0.6, -0.8)  # towards the light: from the upper left
BEVEL = 9.0
STRIPE_AT, STRIPE_HALF = 15.0, 0.9
STRIPE = (226, 168, 44)
RIM = (92, 14, 11)
HIGHLIGHT = (236, 104, 80)
DEEP = (104, 16, 12)


def figure_colour(field, x, y, s=1.0):
    """The figure's colour at x, y of a field drawn at s times 96 dpi: widths scale, edges stay sharp."""
    d = field[y][x]
    depth = -d  # pixels inside the edge
    colour = RED
    width, height = len(field[0]), len(field)
    if depth < (BEVEL + 1) * s:
        # Outward normal from the field's gradient; edges facing the light are lit.
        gx = field[y][min(x + 1, width - 1)] - field[y][max(x - 1, 0)]
        gy = field[min(y + 1, height - 1)][x] - field[max(y - 1, 0)][x]
        n = math.hypot(gx, gy) or 1.0
        lit = (gx * LIGHT[0] + gy * LIGHT[1]) / n
        t = max(0.0, 1.0 - depth / (BEVEL * s)) ** 1.6
        colour = mix(colour, HIGHLIGHT if lit > 0 else DEEP, min(1.0, abs(lit) * t * 0.9))
        # A dark line right at the edge, so the hard cut of the window region reads as an outline.
        colour = mix(colour, RIM, max(0.0, min(1.0, 2.2 * s - depth)) * 0.8)
    # A thin gold inlay following the outline.
    stripe = max(0.0, min(1.0, STRIPE_HALF * s + 0.5 - abs(depth - STRIPE_AT * s)))
    if stripe > 0:
        colour = mix(colour, STRIPE, stripe * 0.85)
    return colour


def draw_background(dpi=96):
    s = dpi / 96
    field = distance_field(dpi)
    picture = Picture(scaled(BG_W, dpi), scaled(BG_H, dpi), GROUND)
    for y in range(picture.height):
        for x in range(picture.width):
            cov = coverage(field[y][x])
            if cov > 0:
                picture.put(x, y, mix(GROUND, figure_colour(field, x, y, s), cov))
    title = render_text("Quillfen", TITLE_FONT, round(46 * s))
    offset = round(2 * s)
    letter(picture, title, scaled(496, dpi) - title[0] // 2, scaled(168, dpi), GOLD, SHADOW, (offset, offset))
    return picture, field


# --- The mask --------------------------------------------------------------------------------


def mask_rows(field):
    """For each row, the runs [left, right) of pixels the figure covers whole.

    The blended edge pixels are left out: their colour is partly ground, and the region must
    show nothing of the ground."""
    rows = []
    for y in range(BG_H):
        runs, start = [], None
        for x in range(BG_W):
            inside = coverage(field[y][x]) >= 1.0
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                runs.append((start, x))
                start = None
        if start is not None:
            runs.append((start, BG_W))
        rows.append(runs)
    return rows


def bands_from_rows(rows):
    """Banded rectangles as Windows keeps a region: identical consecutive rows make one band."""
    bands = []
    for y, runs in enumerate(rows):
        if not runs:
            continue
        if bands and bands[-1][1] == y and bands[-1][2] == runs:
            bands[-1][1] = y + 1
        else:
            bands.append([y, y + 1, runs])
    return bands


def region_data(bands):
    rects = [(l, top, r, bottom) for top, bottom, runs in bands for l, r in runs]
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[2] for r in rects)
    bottom = max(r[3] for r in rects)
    body = b"".join(struct.pack("<4i", *r) for r in rects)
    header = struct.pack("<4I4i", 32, 1, len(rects), len(body), left, top, right, bottom)
    return rects, (left, top, right, bottom), header + body


def check(picture, rows, bbox):
    ground = tuple(GROUND)
    problems = []
    for y, runs in enumerate(rows):
        for l, r in runs:
            for x in range(l, r):
                if tuple(clamp_byte(c) for c in picture.get(x, y)) == ground:
                    problems.append(f"mask pixel {x},{y} has the ground colour")
    if tuple(clamp_byte(c) for c in picture.get(0, BG_H - 1)) != ground:
        problems.append("the lower-left pixel is not the ground")
    fl, ft, fr, fb = FIGURE_LIMIT
    for y in range(BG_H):
        for x in range(BG_W):
            inside_limit = fl <= x < fr and ft <= y < fb
            if not inside_limit and tuple(clamp_byte(c) for c in picture.get(x, y)) != ground:
                problems.append(f"pixel {x},{y} outside {FIGURE_LIMIT} is not ground")
    for name, (l, t, r, b) in UI_PLACES.items():
        for y in range(t, b):
            covered = any(rl <= l and r <= rr for rl, rr in rows[y])
            if not covered:
                problems.append(f"{name} row {y} ({l}..{r}) is not inside the mask")
                break
    # The button pictures are opaque on flat red: the figure must be that same red under them.
    for name in ("install/uninstall", "exit"):
        l, t, r, b = UI_PLACES[name]
        if any(tuple(clamp_byte(c) for c in picture.get(x, y)) != RED for y in range(t, b) for x in range(l, r)):
            problems.append(f"the figure is not flat red under the {name} place")
    left, top, right, bottom = bbox
    if left < fl or top < ft or right > fr or bottom > fb:
        problems.append(f"mask bounding box {bbox} exceeds {FIGURE_LIMIT}")
    return problems


def check_scaled(picture, rects, dpi):
    """The stored mask scaled as the window scales it, against the set drawn for dpi: it shows no
    ground, and the places of the buttons, gauge and labels lie inside it, the buttons' on flat red."""
    ground = tuple(GROUND)
    problems = []
    runs_by_row = {}
    for l, t, r, b in rects:
        l, t, r, b = (scaled(e, dpi) for e in (l, t, r, b))
        for y in range(t, b):
            runs_by_row.setdefault(y, []).append((l, r))
            for x in range(l, min(r, picture.width)):
                if y < picture.height and tuple(clamp_byte(c) for c in picture.get(x, y)) == ground:
                    problems.append(f"{dpi} dpi: scaled mask pixel {x},{y} has the ground colour")
    if tuple(clamp_byte(c) for c in picture.get(0, picture.height - 1)) != ground:
        problems.append(f"{dpi} dpi: the lower-left pixel is not the ground")
    for name, place in UI_PLACES.items():
        l, t, r, b = (scaled(e, dpi) for e in place)
        for y in range(t, b):
            if not any(rl <= l and r <= rr for rl, rr in runs_by_row.get(y, [])):
                problems.append(f"{dpi} dpi: {name} row {y} ({l}..{r}) is not inside the scaled mask")
                break
    for name in ("install/uninstall", "exit"):
        l, t, r, b = (scaled(e, dpi) for e in UI_PLACES[name])
        if any(tuple(clamp_byte(c) for c in picture.get(x, y)) != RED for y in range(t, b) for x in range(l, r)):
            problems.append(f"{dpi} dpi: the figure is not flat red under the {name} place")
    return problems


# --- Buttons ---------------------------------------------------------------------------------


def draw_button(text, width, height, colour, dpi=96):
    """The picture for a screen of dpi; width and height are those of 96 dpi."""
    s = dpi / 96
    width, height = scaled(width, dpi), scaled(height, dpi)
    picture = Picture(width, height, RED)
    shadow = round(s)
    margin = round(6 * s)
    # The largest lettering that leaves a little red on each side; 16 points at most (at 96 dpi),
    # so that "Salir" does not shout over the longer captions.
    for size in range(round(16 * s), round(8 * s), -1):
        glyphs = render_text(text, BUTTON_FONT, size)
        gw, gh, _ = glyphs
        if gw + shadow <= width - margin and gh + shadow <= height - margin:
            break
    else:
        sys.exit(f"make_artwork: '{text}' does not fit {width}x{height}")
    letter(picture, glyphs, (width - gw - shadow) // 2, (height - gh - shadow) // 2, colour, SHADOW,
           (shadow, shadow))
    return picture


# --- The icon --------------------------------------------------------------------------------

ICON_PALETTE = [
    (0, 0, 0), (60, 8, 6), (110, 18, 14), (150, 28, 24), (171, 34, 29), (200, 56, 44), (232, 104, 80),
    (255, 198, 0), (214, 150, 20), (255, 236, 150), (128, 125, 115), (255, 255, 255),
    (40, 40, 40), (90, 60, 20), (180, 120, 10), (221, 221, 204),
]


def icon_pixels():
    """32x32 palette indexes and a transparency flag: a red crescent crossed by a gold quill."""
    outer, bite = Ellipse(15.5, 16.0, 14.6, 14.6), Ellipse(22.5, 11.0, 11.5, 11.5)

    def crescent(px, py):
        return max(outer.distance(px, py), -bite.distance(px, py))

    pixels, transparent = [], []
    for y in range(32):
        row, clear = [], []
        for x in range(32):
            px, py = x + 0.5, y + 0.5
            d = crescent(px, py)
            # The quill runs from its nib at the lower left to the upper right; s along it, off across.
            s = ((px - 5) + (27 - py)) * 0.7071 / 30.0
            off = abs((px - 5) - (27 - py)) * 0.7071
            vane = 3.4 * math.sin(math.pi * min(1.0, max(0.0, (s - 0.3) / 0.7))) ** 0.7
            if 0.0 <= s <= 1.0 and off < 0.75:
                row.append(9 if s > 0.3 else 8)
            elif 0.3 < s <= 1.0 and off < vane:
                row.append(7 if off < vane - 1.0 else 14)
            elif d < 0:
                lit = (crescent(px + 0.5, py) - crescent(px - 0.5, py)) * LIGHT[0] + \
                      (crescent(px, py + 0.5) - crescent(px, py - 0.5)) * LIGHT[1]
                depth = -d
                row.append(1 if depth < 1.0 else 6 if depth < 2.5 and lit > 0.3 else 5 if depth < 4 and lit > 0
                           else 2 if depth < 3 and lit < -0.3 else 4)
            else:
                row.append(0)
                clear.append(True)
                continue
            clear.append(False)
        pixels.append(row)
        transparent.append(clear)
    return pixels, transparent


def make_icon():
    pixels, transparent = icon_pixels()
    xor = bytearray()
    mask = bytearray()
    for y in range(31, -1, -1):  # bottom-up, as in a BMP
        for x in range(0, 32, 2):
            xor.append((pixels[y][x] << 4) | pixels[y][x + 1])
        bits = 0
        for x in range(32):
            bits = (bits << 1) | (1 if transparent[y][x] else 0)
        mask += struct.pack(">I", bits)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in ICON_PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = info + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def window_preview(background, rows, buttons):
    """The window as a user sees it on a white desktop: the figure cut by the mask, the Install
    and Exit buttons at their places, and where the gauge and the status labels go."""
    picture = Picture(638, 342, (255, 255, 255))
    for y, runs in enumerate(rows):
        for l, r in runs:
            for x in range(l, r):
                picture.put(x, y, background.get(x, y))
    for (button, left, top) in buttons:
        for y in range(button.height):
            for x in range(button.width):
                picture.put(left + x, top + y, button.get(x, y))
    left, top, right, bottom = UI_PLACES["gauge"]
    for y in range(top, bottom):
        for x in range(left, right):
            edge = x in (left, right - 1) or y in (top, bottom - 1)
            picture.put(x, y, (0, 0, 0) if edge else (73, 73, 73) if x < left + 80 else (174, 0, 0))
    return picture


def icon_preview(pixels, transparent):
    picture = Picture(32, 32, GROUND)
    for y in range(32):
        for x in range(32):
            if not transparent[y][x]:
                picture.put(x, y, ICON_PALETTE[pixels[y][x]])
    return picture


# --- Main ------------------------------------------------------------------------------------


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "resources"))
    parser.add_argument("--preview", help="also write BMPs of the icon and of the whole window into this folder, for viewing")
    parser.add_argument("--keep-going", action="store_true", help="write the outputs even when a check fails")
    args = parser.parse_args()
    out = os.path.normpath(args.out)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    background, field = draw_background()
    rows = mask_rows(field)
    bands = bands_from_rows(rows)
    rects, bbox, rgndata = region_data(bands)
    problems = check(background, rows, bbox)
    if problems:
        for p in problems[:20]:
            print("make_artwork:", p, file=sys.stderr)
        if not args.keep_going:
            sys.exit(1)

    sets = {96: background}
    for dpi in SCALES:
        if dpi != 96:
            sets[dpi] = draw_background(dpi)[0]
            problems = check_scaled(sets[dpi], rects, dpi)
            if problems:
                for p in problems[:20]:
                    print("make_artwork:", p, file=sys.stderr)
                if not args.keep_going:
                    sys.exit(1)

    for dpi, folder in SCALES.items():
        if folder:
            os.makedirs(os.path.join(out, folder), exist_ok=True)
        write(os.path.join(folder, "background.bmp"), sets[dpi].to_bmp())
        for name, text, width, height in BUTTONS:
            write(os.path.join(folder, name + ".bmp"), draw_button(text, width, height, GOLD, dpi).to_bmp())
            write(os.path.join(folder, name + "_gris.bmp"), draw_button(text, width, height, GREY, dpi).to_bmp())
    write("mask2.bin", struct.pack("<I", len(rgndata)) + rgndata)
    write("quillfen.ico", make_icon())
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        with open(os.path.join(args.preview, "icon.bmp"), "wb") as f:
            f.write(icon_preview(*icon_pixels()).to_bmp())
        install = draw_button("Instalar el Juego", 126, 30, GOLD)
        exit_ = draw_button("Salir", 50, 33, GOLD)
        with open(os.path.join(args.preview, "window.bmp"), "wb") as f:
            f.write(window_preview(background, rows, [(install, 231, 80), (exit_, 304, 120)]).to_bmp())

    heights = [b[1] - b[0] for b in bands]
    per_band = [len(b[2]) for b in bands]
    pixels = sum((r - l) * (b - t) for l, t, r, b in rects)
    print(f"mask2.bin: N = {len(rgndata)} bytes, {len(rects)} rectangles in {len(bands)} bands, "
          f"rows {bands[0][0]} to {bands[-1][1] - 1}, bounding box {bbox}, {pixels} pixels")
    print("  band heights: " + ", ".join(f"{heights.count(h)} x {h}" for h in sorted(set(heights))))
    print("  rectangles per band: " + ", ".join(f"{per_band.count(n)} with {n}" for n in sorted(set(per_band))))


if __name__ == "__main__":
    main()
