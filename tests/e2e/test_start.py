"""The installer at start: its window, its shape, the look the installation record selects, Exit,
and moving the window by its background. Each case runs the real .exe in a prefix of its own."""

import harness
from harness import GAME_KEY, TITLE, WINDOW_CLASS, WINDOW_SIZE, InstallerTestCase

WHITE = (255, 255, 255)
FOCUS_MARK = (255, 198, 0)  # the gold outline one pixel outside the focused button
INSTALL_PLACE = (231, 80)
EXIT_PLACE = (304, 120)
EXIT_MIDDLE = (329, 136)
# Where elements can stand; a press meant for the background keeps clear of all of them.
ELEMENT_AREAS = [(231, 80, 148, 32), (304, 120, 50, 33), (295, 241, 235, 18), (296, 228, 342, 43)]


class Artwork:
    """The committed pictures and mask, and what the window must look like made from them."""

    _cache = None

    @classmethod
    def get(cls):
        if cls._cache is None:
            cls._cache = cls()
        return cls._cache

    def __init__(self):
        w, h = WINDOW_SIZE
        self.background = harness.resource_picture("IDB_BACKGROUND")
        self.buttons = {name: harness.resource_picture(f"IDB_{name.upper()}")
                        for name in ("instalar", "desinstalar", "salir")}
        self.bbox, self.rects = harness.load_mask(harness.resource_file("IDR_MASK2"))
        self.inside = bytearray(w * h)
        for left, top, right, bottom in self.rects:
            for y in range(max(top, 0), min(bottom, h)):
                self.inside[y * w + max(left, 0):y * w + min(right, w)] = b"\1" * (min(right, w) - max(left, 0))

    def is_inside(self, x, y):
        return bool(self.inside[y * WINDOW_SIZE[0] + x])

    def expected(self, look, focus=None):
        """The client area as the look shows it: background with the look's buttons on it, and
        the focus mark round the button named by focus ("install" or "exit"), if any."""
        w, h = WINDOW_SIZE
        rgb = bytearray(w * h * 3)
        for y in range(min(h, self.background.height)):
            n = min(w, self.background.width)
            rgb[y * w * 3:(y * w + n) * 3] = self.background.rgb[y * self.background.width * 3:
                                                                  (y * self.background.width + n) * 3]
        first = "desinstalar" if look == "installed" else "instalar"
        for name, (px, py) in ((first, INSTALL_PLACE), ("salir", EXIT_PLACE)):
            pic = self.buttons[name]
            for y in range(pic.height):
                rgb[((py + y) * w + px) * 3:((py + y) * w + px + pic.width) * 3] = \
                    pic.rgb[y * pic.width * 3:(y + 1) * pic.width * 3]
        if focus is not None:
            name, (px, py) = {"install": (first, INSTALL_PLACE), "exit": ("salir", EXIT_PLACE)}[focus]
            pic = self.buttons[name]
            left, top, right, bottom = px - 1, py - 1, px + pic.width, py + pic.height
            for x in range(left, right + 1):
                for y in (top, bottom):
                    rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] = bytes(FOCUS_MARK)
            for y in range(top, bottom + 1):
                for x in (left, right):
                    rgb[(y * w + x) * 3:(y * w + x) * 3 + 3] = bytes(FOCUS_MARK)
        return harness.Image(w, h, bytes(rgb))

    def background_point(self, margin=6):
        """A point inside the mask, with a margin, that no element can cover."""
        w, h = WINDOW_SIZE
        for y in range(margin, h - margin, 3):
            for x in range(margin, w - margin, 3):
                if any(ax - margin <= x < ax + aw + margin and ay - margin <= y < ay + ah + margin
                       for ax, ay, aw, ah in ELEMENT_AREAS):
                    continue
                if all(self.is_inside(x + dx, y + dy) for dx in (-margin, 0, margin) for dy in (-margin, 0, margin)):
                    return x, y
        raise AssertionError("the mask leaves no free background to press on")


class StartTestCase(InstallerTestCase):
    def setUp(self):
        super().setUp()
        self.art = Artwork.get()

    def start_with_record(self, tag, record):
        """A fresh prefix with the game key set up as record says, and the installer started in it.
        record: None (no key), {} (the key alone) or {"Installed": (type, data)}."""
        prefix = self.fresh_prefix(tag)
        if record is not None:
            prefix.reg_add_key(GAME_KEY)
            for name, (kind, data) in record.items():
                prefix.reg_add(GAME_KEY, name, kind, data)
        return self.start_installer(prefix)

    def assert_shows(self, installer, look, label, focus=None):
        """Inside the mask the screen is exactly the look's artwork (with the focus mark round the
        button named by focus); outside it, the white desktop."""
        expected = self.art.expected(look, focus)
        w, h = WINDOW_SIZE

        def check(shot):
            client = installer.client_shot(shot)
            wrong_inside, wrong_outside = [], []
            for y in range(h):
                for x in range(w):
                    seen = client.pixel(x, y)
                    if self.art.is_inside(x, y):
                        if seen != expected.pixel(x, y):
                            wrong_inside.append((x, y, seen, expected.pixel(x, y)))
                    elif seen != WHITE:
                        wrong_outside.append((x, y, seen))
            complaints = []
            if wrong_outside:
                complaints.append(f"{len(wrong_outside)} pixels outside the mask are not the white desktop "
                                  f"(x, y, seen), e.g. {wrong_outside[:5]}")
            if wrong_inside:
                complaints.append(f"{len(wrong_inside)} pixels inside the mask differ from the {look} look "
                                  f"(x, y, seen, expected), e.g. {wrong_inside[:5]}")
            return "; ".join(complaints) or None

        complaint = self.shot_until(label, check)
        if complaint:
            self.fail(f"{label}: {complaint}")


class WindowAtStartTest(StartTestCase):
    def test_title_class_size_and_centred_place(self):
        installer = self.start_with_record("clean", None)
        self.shot("start")
        sw, sh = harness.screen_size()
        w, h = WINDOW_SIZE
        self.assertEqual(installer.title(), TITLE, "the X window's name")
        x, y, gw, gh = installer.geometry()
        self.assertEqual((gw, gh), WINDOW_SIZE, "X window size")
        self.assertEqual((x, y), ((sw - w) // 2, (sh - h) // 2), "X window place: centred on the screen")

        shown = [r for r in installer.top_windows(title=TITLE) if r["visible"]]
        self.assertEqual([(r["class"], r["rect"]) for r in shown],
                         [(WINDOW_CLASS, [x, y, x + w, y + h])],
                         "visible top-level windows titled with the application title")
        self.assertTrue(shown[0]["enabled"])

    def test_region_is_the_stored_mask_and_outside_it_the_desktop_shows(self):
        installer = self.start_with_record("clean", None)
        region = installer.region()
        self.assertEqual(region["type"], "complex")
        self.assertEqual(tuple(region["bbox"]), self.art.bbox, "bounding box of the window region")

        def pixels(rects):
            return {(x, y) for l, t, r, b in rects for y in range(t, b) for x in range(l, r)}

        self.assertEqual(pixels(region["list"]), pixels(self.art.rects), "pixels of the window region")
        # The corners lie outside every mask; the screen there must be the white desktop.
        self.assert_shows(installer, "not-installed", "start")


class LookByRecordTest(StartTestCase):
    CASES = [
        # (case, game key record, look)
        ("no game key", None, "not-installed"),
        ("game key without Installed", {}, "not-installed"),
        ("Installed = dword 0", {"Installed": ("REG_DWORD", "0")}, "not-installed"),
        ("Installed = dword 1", {"Installed": ("REG_DWORD", "1")}, "installed"),
        ("Installed = dword 2", {"Installed": ("REG_DWORD", "2")}, "installed"),
        ("Installed = text 1", {"Installed": ("REG_SZ", "1")}, "not-installed"),
    ]

    def test_record_selects_install_or_uninstall(self):
        for i, (case, record, look) in enumerate(self.CASES):
            with self.subTest(case):
                installer = self.start_with_record(f"case{i}", record)
                self.assert_shows(installer, look, case)
                installer.kill()


class ExitTest(StartTestCase):
    CASES = [
        ("not-installed look", None),
        ("installed look", {"Installed": ("REG_DWORD", "1")}),
    ]

    def test_click_on_exit_ends_the_program_with_code_0(self):
        self.assertTrue(self.art.is_inside(*EXIT_MIDDLE), "the middle of Exit lies inside the mask")
        for i, (case, record) in enumerate(self.CASES):
            with self.subTest(case):
                installer = self.start_with_record(f"case{i}", record)
                self.shot(f"{case} before Exit")
                installer.click(*EXIT_MIDDLE)
                self.assertEqual(installer.wait_exit(20), 0, f"{case}: exit code")


class MoveTest(StartTestCase):
    def test_press_and_drag_on_the_background_moves_the_window(self):
        installer = self.start_with_record("clean", None)
        px, py = self.art.background_point()
        before = installer.geometry()
        for dx, dy in ((-120, 70), (90, -150)):
            with self.subTest(f"drag by {dx}, {dy} from {px}, {py}"):
                start = installer.geometry()
                installer.drag(px, py, dx, dy)
                harness.wait_until(lambda: installer.geometry()[:2] != start[:2], 10, "the window to move")
                moved = harness.wait_until(installer.settled_geometry, 10, "the window to come to rest")
                self.assertEqual(moved, (start[0] + dx, start[1] + dy, *WINDOW_SIZE), "window after the drag")
                shown = [r for r in installer.top_windows(title=TITLE, cls=WINDOW_CLASS) if r["visible"]]
                self.assertEqual(shown[0]["rect"][:2], [moved[0], moved[1]], "Win32 window rect after the drag")
                self.assert_shows(installer, "not-installed", f"after drag by {dx} {dy}")
        self.assertTrue(installer.still_running_after(1), "a press on the background is no click")
        self.assertNotEqual(installer.geometry()[:2], before[:2])

    def test_press_on_exit_dragged_away_neither_moves_nor_exits(self):
        installer = self.start_with_record("clean", None)
        before = installer.geometry()
        installer.drag(*EXIT_MIDDLE, -150, 100)
        self.assertEqual(installer.geometry(), before, "window after a press on Exit was dragged away")
        self.assertTrue(installer.still_running_after(1), "a release away from Exit is no click on it")
        self.assert_shows(installer, "not-installed", "after the press on Exit")
