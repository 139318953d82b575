"""The window on screens of 100, 150 and 200 %: a prefix whose system dpi (LogPixels) is 96, 144
or 192, on an X screen of its own large enough for the 200 % window. The window's size, its
region against the stored mask scaled as the window scales it, and the screen against the
picture set made for that scale (not a stretched 96-dpi window). The screens are kept in
build/e2e-artifacts/dpi/ for docs/screenshots/."""

import shutil

import harness
from display import own_display
from game import INSTALL_BUTTON, GameTestCase, write_tree, zip_folder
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


class ScaledArtwork:
    """The set made for a dpi, and the stored mask scaled to it."""

    def __init__(self, dpi, suffix):
        self.dpi = dpi
        self.size = (scaled(WINDOW_SIZE[0], dpi), scaled(WINDOW_SIZE[1], dpi))
        self.background = harness.resource_picture("IDB_BACKGROUND" + suffix)
        self.install = harness.resource_picture("IDB_INSTALAR" + suffix)
        self.exit = harness.resource_picture("IDB_SALIR" + suffix)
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
                    self.keep(shot.crop(*installer.geometry()), f"message-box-{dpi * 100 // 96}.png")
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

    def damaged_dist(self):
        """A distribution whose archive has an entry that fails its CRC: the install stops midway in
        its installing look, stage line shown, to say so, and waits for OK."""
        dist, src = self.scratch / "damaged-dist", self.scratch / "damaged"
        payload = bytes(range(256)) * 64
        write_tree(src, {"quillfen.exe": b"MZ" + bytes(510), "datos/mapa.dat": payload})
        dist.mkdir()
        archive = zip_folder(src, dist / "quillfen.zip", store=True)
        data = bytearray(archive.read_bytes())
        at = data.index(payload)
        data[at + 100] ^= 0xFF
        archive.write_bytes(bytes(data))
        shutil.copy2(harness.BIN / "quillfen-setup.exe", dist)
        return dist

    def test_stage_and_status_lines_keep_to_the_gauge(self):
        dist = self.damaged_dist()
        for dpi, suffix in SCALES:
            with self.subTest(f"{dpi} dpi"), own_display(*SCREEN):
                art = ScaledArtwork(dpi, suffix)
                prefix = self.prefix_at(dpi, "lines")
                installer = self.start_from(prefix, dist)
                try:
                    wx, wy, _, _ = installer.geometry()
                    installer.click(scaled(INSTALL_BUTTON[0], dpi), scaled(INSTALL_BUTTON[1], dpi))
                    dialog = installer.wait_dialog(60)
                    self.assertIn("CRC", dialog["text"])
                    code, rows = prefix.probe("accessible", "--title", TITLE, "--class", WINDOW_CLASS)
                    self.assertEqual(code, 0)
                    by_child = {r["child"]: r for r in rows if "child" in r}
                    gauge, info, stage = by_child[4], by_child[7], by_child[8]
                    for row in (gauge, info, stage):
                        self.assertNotIn("invisible", row["states"], row["name"])
                    client = installer.client_shot()
                    # The places a screen reader reads: the stage line's box ends right above the
                    # gauge, info's first row is the gauge's bottom frame row; both one unit in.
                    self.assertEqual(gauge["rect"], [wx + scaled(295, dpi), wy + scaled(241, dpi),
                                                     wx + scaled(530, dpi), wy + scaled(259, dpi)], "gauge")
                    self.assertEqual(stage["rect"][3], gauge["rect"][1], "the stage line ends on the gauge's top")
                    self.assertEqual(info["rect"][1], wy + scaled(258, dpi), "info starts on the bottom frame row")
                    self.assertEqual((stage["rect"][0], info["rect"][0]), (wx + scaled(296, dpi),) * 2, "left edges")
                    # On the screen: the stage line's letters reach its last rows and stop above the
                    # gauge, whose top frame row stays black under them.
                    left, right = stage["rect"][0] - wx, stage["rect"][2] - wx
                    top = gauge["rect"][1] - wy
                    lettered = [(x, y) for y in range(top - 3, top) for x in range(left, right)
                                if client.pixel(x, y) != art.background.pixel(x, y)]
                    self.assertGreater(len(lettered), 5, "letters in the stage line's last rows")
                    frame = {client.pixel(x, top) for x in range(left, min(right, scaled(530, dpi)))}
                    self.assertEqual(frame, {(0, 0, 0)}, "the gauge's top frame row under the stage line")
                    self.keep(harness.screenshot().crop(wx, wy, *art.size), f"installing-{dpi * 100 // 96}.png")
                    installer.press_ok()
                finally:
                    installer.kill()
