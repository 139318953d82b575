"""The window on screens of 100, 150 and 200 %: a prefix whose system dpi (LogPixels) is 96, 144
or 192, on an X screen of its own large enough for the 200 % window. The window's size, its
region against the stored mask scaled as the window scales it, and the screen against the
picture set made for that scale (not a stretched 96-dpi window). The screens are kept in
build/e2e-artifacts/dpi/ for docs/screenshots/."""

import os

import harness
from display import own_display
from game import INSTALL_BUTTON, GameTestCase
from harness import TITLE, WINDOW_CLASS, WINDOW_SIZE

KEPT = harness.ARTIFACTS / "dpi"
SCREEN = (1600, 1200)
WHITE = (255, 255, 255)
GAUGE_BACK = (174, 0, 0)
# (dpi, the suffix of the picture set's resource names)
SCALES = [(96, ""), (144, "_150"), (192, "_200")]
DPI_KEYS = (r"HKCU\Control Panel\Desktop", r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts")


def scaled(value, dpi):
    """MulDiv(value, dpi, 96): how the window scales every edge."""
    return (value * dpi + 48) // 96


def scaled_rect(rect, dpi):
    return tuple(scaled(v, dpi) for v in rect)


def picture(resource_id):
    path = harness.resource_file(resource_id)
    if path is None:
        raise AssertionError(f"resources/quillfen-setup.rc names no existing file for {resource_id}")
    return harness.load_bmp(path)


class ScaledArtwork:
    """The set made for a dpi, and the stored mask scaled to it."""

    def __init__(self, dpi, suffix):
        self.dpi = dpi
        self.size = (scaled(WINDOW_SIZE[0], dpi), scaled(WINDOW_SIZE[1], dpi))
        self.background = picture("IDB_BACKGROUND" + suffix)
        self.install = picture("IDB_INSTALAR" + suffix)
        self.exit = picture("IDB_SALIR" + suffix)
        bbox, rects = harness.load_mask(harness.resource_file("IDR_MASK2"))
        self.bbox = scaled_rect(bbox, dpi)
        self.rects = [scaled_rect(r, dpi) for r in rects]
        w, h = self.size
        self.inside = bytearray(w * h)
        for left, top, right, bottom in self.rects:
            for y in range(top, min(bottom, h)):
                self.inside[y * w + left:y * w + min(right, w)] = b"\1" * (min(right, w) - left)
        self.install_at = (scaled(231, dpi), scaled(80, dpi))
        self.exit_at = (scaled(304, dpi), scaled(120, dpi))

    def expected_pixel(self, x, y):
        for pic, (px, py) in ((self.install, self.install_at), (self.exit, self.exit_at)):
            if px <= x < px + pic.width and py <= y < py + pic.height:
                return pic.pixel(x - px, y - py)
        return self.background.pixel(x, y)


class WindowAtScaleTest(GameTestCase):
    def prefix_at(self, dpi, tag):
        """A fresh prefix whose system dpi is dpi; made while the own display is current."""
        prefix = self.fresh_prefix(f"{tag}{dpi}")
        for key in DPI_KEYS:
            prefix.reg_add(key, "LogPixels", "REG_DWORD", str(dpi))
        prefix.stop()  # the next program starts with the dpi set
        return prefix

    def keep(self, image, name):
        KEPT.mkdir(parents=True, exist_ok=True)
        image.save_png(KEPT / name)

    def assert_screen(self, installer, art, label):
        """Inside the scaled mask the screen is the set's pictures; outside it the white desktop."""
        w, h = art.size

        def check(shot):
            client = installer.client_shot(shot)
            if (client.width, client.height) != (w, h):
                return f"the window is {client.width}x{client.height}, not {w}x{h}"
            wrong_inside = wrong_outside = 0
            first = []
            for y in range(h):
                for x in range(w):
                    seen = client.pixel(x, y)
                    if art.inside[y * w + x]:
                        if seen != art.expected_pixel(x, y):
                            wrong_inside += 1
                            first = first or [(x, y, seen, art.expected_pixel(x, y))]
                    elif seen != WHITE:
                        wrong_outside += 1
            if wrong_inside or wrong_outside:
                return (f"{wrong_inside} pixels inside the scaled mask differ from the {art.dpi}-dpi pictures "
                        f"(first: {first}), {wrong_outside} outside it are not the desktop")
            return None

        complaint = self.shot_until(label, check)
        if complaint:
            self.fail(f"{label}: {complaint}")

    def test_size_region_and_pictures_follow_the_monitors_dpi(self):
        for dpi, suffix in SCALES:
            with self.subTest(f"{dpi} dpi"), own_display(*SCREEN):
                art = ScaledArtwork(dpi, suffix)
                installer = self.start_from(self.prefix_at(dpi, "look"), harness.DIST)
                try:
                    x, y, w, h = installer.geometry()
                    self.assertEqual((w, h), art.size, "window size")
                    self.assertEqual((x, y), ((SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2), "centred on the screen")

                    region = installer.region()
                    self.assertEqual(tuple(region["bbox"]), art.bbox, "bounding box of the window region")
                    self.assertEqual([tuple(r) for r in region["list"]], art.rects,
                                     "the region is the stored mask with every edge scaled")

                    self.assert_screen(installer, art, f"start at {dpi} dpi")
                    client = installer.client_shot()
                    # The button crops are the pictures drawn for the scale, pixel for pixel.
                    for name, pic, (px, py) in (("Install", art.install, art.install_at),
                                                ("Exit", art.exit, art.exit_at)):
                        self.assertEqual(client.crop(px, py, pic.width, pic.height).rgb, pic.rgb,
                                         f"{name} at {px},{py} is the {dpi}-dpi picture")
                    self.keep(client, f"window-{dpi * 100 // 96}.png")

                    # A screen reader finds the button where it is painted.
                    code, rows = installer.prefix.probe("accessible", "--title", TITLE, "--class", WINDOW_CLASS)
                    self.assertEqual(code, 0)
                    ix, iy = art.install_at
                    self.assertEqual(rows[1]["rect"], [x + ix, y + iy, x + ix + art.install.width,
                                                       y + iy + art.install.height], "Install's accessible place")

                    # The mouse finds the scaled Exit: a click there ends the program.
                    installer.click(art.exit_at[0] + art.exit.width // 2, art.exit_at[1] + art.exit.height // 2)
                    self.assertEqual(installer.wait_exit(20), 0, "exit code after a click on the scaled Exit")
                finally:
                    installer.kill()

    def test_gauge_labels_and_message_box_scale_too(self):
        boxes = {}
        for dpi, suffix in SCALES:
            with self.subTest(f"{dpi} dpi"), own_display(*SCREEN):
                prefix = self.prefix_at(dpi, "busy")
                # No archive: the install stops in its installing look to say so.
                installer = self.start_from(prefix, self.make_dist(f"dist{dpi}"))
                try:
                    installer.click(scaled(INSTALL_BUTTON[0], dpi), scaled(INSTALL_BUTTON[1], dpi))
                    dialog = installer.wait_dialog(30)
                    self.assertEqual(dialog["text"], "Error - archivo zip no especificado!")
                    left, top, right, bottom = dialog["rect"]
                    boxes[dpi] = (right - left, bottom - top)
                    shot = self.shot(f"installing at {dpi} dpi")
                    self.keep(shot.crop(*installer.geometry()), f"installing-{dpi * 100 // 96}.png")
                    client = installer.client_shot(shot)
                    # The revealed gauge: one unit of frame scaled, the unfilled red inside it.
                    gl, gt, gr, gb = scaled_rect((295, 241, 530, 259), dpi)
                    il, it, ir, ib = scaled_rect((296, 242, 529, 258), dpi)
                    for px, py in ((gl, gt), (gr - 1, gt), (gl, gb - 1), (il - 1, (it + ib) // 2), (ir, (it + ib) // 2)):
                        self.assertEqual(client.pixel(px, py), (0, 0, 0), f"gauge frame at {px},{py}")
                    for px, py in ((il, it), (ir - 1, ib - 1), (il + 2, ib - 1)):
                        self.assertEqual(client.pixel(px, py), GAUGE_BACK, f"gauge inside at {px},{py}")
                    installer.press_ok()
                finally:
                    installer.kill()
        # The message box is laid out in the system's fonts for the dpi: it grows with the scale.
        for dpi in (144, 192):
            for i in (0, 1):
                self.assertGreaterEqual(boxes[dpi][i] * 96, boxes[96][i] * dpi * 85 // 100,
                                        f"message box at {dpi} dpi {boxes[dpi]} against {boxes[96]} at 96")
