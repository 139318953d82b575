// The real window with the installer's own artwork (read from quillfen-setup.exe beside this
// test program): its shape and place before it shows, what it paints, how presses and releases
// become clicks, the pointer over its elements, and closing. Needs a display (run under Xvfb).

#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>: the accessibility declarations.
#include <oleacc.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ResourceIds.h"
#include "platform/NullUi.h"
#include "platform/RegionData.h"
#include "toolkit/TForm.h"
#include "win32/Utf.h"
#include "win32/window/Dpi.h"
#include "win32/window/PackedPicture.h"
#include "win32/window/WindowHost.h"
#include "wine/Canvas.h"

namespace qf {
namespace {

constexpr const char* kTitle = "Setup - Quillfen [prueba]";

// The installer's layout in small: the background, a live button, a disabled twin and a label.
struct TestForm : TForm {
  TestForm(FormHost& host, Ui& ui)
      : TForm(host, ui, 638, 342),
        background(*this, "CoolForm1", {0, 0, 638, 342}),
        live(*this, "imgInstalar1", PictureId::Instalar, {231, 80, 126, 30}, true, true),
        twin(*this, "imgSalir2", PictureId::SalirGris, {304, 120, 50, 33}, true, false),
        label(*this, "info", FontKind::LabelInfo, {296, 258, 0, 0}, "quillfen.exe", true) {
    live.OnClick = [this] { ++clicks; };
    twin.OnClick = [this] { ++clicks; };
    live.accessibleName = "Instalar el juego";
    twin.accessibleName = "Salir";
  }
  TCoolForm background;
  TImage live;
  TImage twin;
  TLabel label;
  int clicks = 0;
};

std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
      GTEST_SKIP() << "needs a display (run under Xvfb with DISPLAY set)";
    artwork_ = LoadLibraryExW(Beside(L"quillfen-setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(artwork_) << "quillfen-setup.exe is built beside wine_tests.exe";
    host_ = std::make_unique<WindowHost>(artwork_, kTitle);
    form_ = std::make_unique<TestForm>(*host_, ui_);
    host_->Create(*form_);
    window_ = host_->Handle();
    ASSERT_TRUE(window_);
  }

  void TearDown() override {
    host_.reset();  // destroys the window, which posts WM_QUIT
    form_.reset();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (artwork_) FreeLibrary(artwork_);
  }

  gdi::Bitmap LoadPicture(int id) { return LoadPackedPicture(artwork_, id); }

  POINT ScreenPoint(int x, int y) {
    POINT point{x, y};
    ClientToScreen(window_, &point);
    return point;
  }

  void Press(int x, int y) { SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Release(int x, int y) { SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }

  HMODULE artwork_ = nullptr;
  NullUi ui_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<TestForm> form_;
  HWND window_ = nullptr;
};

TEST_F(WindowTest, IsABorderlessCentredPopupShapedByTheMaskBeforeItShows) {
  wchar_t className[64] = {};
  GetClassNameW(window_, className, 64);
  EXPECT_STREQ(className, L"QuillfenSetupWindow");
  const LONG style = GetWindowLongW(window_, GWL_STYLE), exStyle = GetWindowLongW(window_, GWL_EXSTYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) << "no title bar, no frame";
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW) << "a task-bar button";
  EXPECT_FALSE(IsWindowVisible(window_)) << "hidden until shown";
  EXPECT_TRUE(GetClassLongPtrW(window_, GCLP_HICON)) << "the program's icon";

  wchar_t title[128] = {};
  GetWindowTextW(window_, title, 128);
  EXPECT_EQ(std::wstring(title), Widen(kTitle));

  RECT client{}, frame{};
  GetClientRect(window_, &client);
  GetWindowRect(window_, &frame);
  EXPECT_EQ(client.right, 638);
  EXPECT_EQ(client.bottom, 342);
  EXPECT_EQ(frame.right - frame.left, 638) << "without a border the window is its client area";
  EXPECT_EQ(frame.left,
            GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - 638) / 2);
  EXPECT_EQ(frame.top,
            GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - 342) / 2);

  gdi::Region region(CreateRectRgn(0, 0, 0, 0));
  ASSERT_EQ(GetWindowRgn(window_, region.Get()), COMPLEXREGION) << "the stored mask is the window's region";
  // The very rectangles stored in the mask, unscaled and unmoved.
  HRSRC resource = FindResourceW(artwork_, MAKEINTRESOURCEW(IDR_MASK2), RT_RCDATA);
  ASSERT_TRUE(resource);
  const auto* blob = static_cast<const std::uint8_t*>(LockResource(LoadResource(artwork_, resource)));
  const std::optional<RegionView> mask = ParseMask(blob, SizeofResource(artwork_, resource));
  ASSERT_TRUE(mask);
  gdi::Region stored(CreateRectRgn(0, 0, 0, 0));
  for (const RegionRect& r : mask->rects) {
    gdi::Region band(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    CombineRgn(stored.Get(), stored.Get(), band.Get(), RGN_OR);
  }
  EXPECT_TRUE(EqualRgn(region.Get(), stored.Get()));
  EXPECT_FALSE(PtInRegion(region.Get(), 0, 0)) << "a corner of the rectangle is cut away";
  EXPECT_TRUE(PtInRegion(region.Get(), 250, 90)) << "the Install button lies inside the figure";
}

// Every pixel of the window as WM_PRINTCLIENT paints it, against the pictures themselves: the
// background's ground colour stays the window's black, pictures are opaque at natural size.
TEST_F(WindowTest, PaintsTheArtworkOverBlackWithTheGroundLeftOut) {
  Canvas window(638, 342);
  SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(window.Dc()), PRF_CLIENT);

  gdi::Bitmap background(LoadPicture(IDB_BACKGROUND)), instalar(LoadPicture(IDB_INSTALAR)),
      salirGris(LoadPicture(IDB_SALIR_GRIS));
  ASSERT_TRUE(background && instalar && salirGris);
  Canvas expected(638, 345, kBlack);
  expected.Blit(background.Get());
  const Color ground = expected.At(0, 344);  // the picture's lower-left pixel
  EXPECT_EQ(ground, (Color{221, 221, 204}));
  for (int y = 0; y < 345; ++y)
    for (int x = 0; x < 635; ++x)
      if (expected.At(x, y) == ground) {
        const RECT pixel{x, y, x + 1, y + 1};
        FillRect(expected.Dc(), &pixel, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      }
  expected.Blit(instalar.Get(), 231, 80);
  expected.Blit(salirGris.Get(), 304, 120);

  const Rect label = form_->label.BoundsRect();
  int mismatches = 0;
  for (int y = 0; y < 342; ++y)
    for (int x = 0; x < 638; ++x) {
      if (label.Contains(x, y)) continue;  // text, checked by the painter's own tests
      if (window.At(x, y) != expected.At(x, y) && mismatches++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << Show(window.At(x, y)) << ", expected "
                      << Show(expected.At(x, y));
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(window.At(636, 100), kBlack) << "the 3 columns the picture does not reach";
}

// Moved to a monitor of another dpi, the window takes the system's rectangle and lays itself out
// again: its size, its region (the mask with every edge scaled), the picture set, the mouse.
TEST_F(WindowTest, ReLaysItselfForTheDpiOfAnotherMonitor) {
  HRSRC resource = FindResourceW(artwork_, MAKEINTRESOURCEW(IDR_MASK2), RT_RCDATA);
  ASSERT_TRUE(resource);
  const auto* blob = static_cast<const std::uint8_t*>(LockResource(LoadResource(artwork_, resource)));
  const std::optional<RegionView> mask = ParseMask(blob, SizeofResource(artwork_, resource));
  ASSERT_TRUE(mask);
  struct Case {
    int dpi;
    int installPicture;  // the set's picture drawn at Install's place; 0: one scaled from a larger set
  };
  const Case cases[] = {{144, IDB_INSTALAR_150}, {192, IDB_INSTALAR_200}, {120, 0}, {96, IDB_INSTALAR}};
  // The focus mark shows round Install, so its ring is painted at every scale too.
  form_->SetKeyboardCuesAlways(true);
  form_->SetWindowFocused(true);
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.dpi) + " dpi";
    SIZE size{};
    EXPECT_TRUE(SendMessageW(window_, WM_GETDPISCALEDSIZE, c.dpi, reinterpret_cast<LPARAM>(&size))) << name;
    EXPECT_EQ(size.cx, ScaleToDpi(638, c.dpi)) << name;
    EXPECT_EQ(size.cy, ScaleToDpi(342, c.dpi)) << name;
    const RECT suggested{40, 30, 40 + size.cx, 30 + size.cy};
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(host_->Dpi(), c.dpi) << name;
    RECT frame{};
    GetWindowRect(window_, &frame);
    EXPECT_TRUE(EqualRect(&frame, &suggested)) << name << ": at the suggested rectangle";

    gdi::Region region(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(GetWindowRgn(window_, region.Get()), COMPLEXREGION) << name;
    gdi::Region scaled(CreateRectRgn(0, 0, 0, 0));
    for (const RegionRect& r : ScaleRegion(*mask, c.dpi).rects) {
      gdi::Region band(CreateRectRgn(r.left, r.top, r.right, r.bottom));
      CombineRgn(scaled.Get(), scaled.Get(), band.Get(), RGN_OR);
    }
    EXPECT_TRUE(EqualRgn(region.Get(), scaled.Get())) << name << ": the region is the mask scaled";

    const Rect install = ScaleRect(form_->live.BoundsRect(), c.dpi);
    Canvas window(size.cx, size.cy);
    SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(window.Dc()), PRF_CLIENT);
    // The mark: one unit outside the button, as wide as that unit is at the scale.
    const Rect ring = ScaleRect(FocusMarkRect(form_->live.BoundsRect()), c.dpi);
    const int middle = install.top + install.height / 2;
    for (int x = ring.left; x < install.left; ++x)
      EXPECT_EQ(window.At(x, middle), (Color{255, 198, 0})) << name << ": focus mark at x " << x;
    EXPECT_NE(window.At(install.left, middle), (Color{255, 198, 0})) << name << ": the picture starts";
    if (c.installPicture) {
      gdi::Bitmap picture(LoadPicture(c.installPicture));
      ASSERT_TRUE(picture) << name;
      Canvas expected(install.width, install.height);
      expected.Blit(picture.Get());
      int mismatches = 0;
      for (int y = 0; y < install.height; ++y)
        for (int x = 0; x < install.width; ++x)
          if (window.At(install.left + x, install.top + y) != expected.At(x, y)) ++mismatches;
      EXPECT_EQ(mismatches, 0) << name << ": Install is drawn from the set made for the scale";
    } else {
      // Scaled down from the 150 % set: the gold lettering still shows on the button's red.
      bool gold = false;
      for (int y = 0; y < install.height; ++y)
        for (int x = 0; x < install.width; ++x) {
          const Color seen = window.At(install.left + x, install.top + y);
          gold = gold || (seen.r > 230 && seen.g > 170 && seen.b < 60);
        }
      EXPECT_TRUE(gold) << name;
    }

    form_->clicks = 0;
    const int x = ScaleToDpi(240, c.dpi), y = ScaleToDpi(85, c.dpi);
    Press(x, y);
    Release(x, y);
    EXPECT_EQ(form_->clicks, 1) << name << ": a click on the scaled Install";
  }
}

TEST_F(WindowTest, AClickIsPressAndReleaseOverTheSameElement) {
  host_->Show();
  struct Case {
    const char* name;
    POINT press, release;
    int clicks;
  };
  const Case cases[] = {
      {"pressed and released on the button", {240, 85}, {350, 105}, 1},
      {"released on the label", {240, 85}, {300, 262}, 0},
      {"released outside the window", {240, 85}, {-20, 400}, 0},
      {"pressed on the label, released on the button", {300, 262}, {240, 85}, 0},
  };
  for (const Case& c : cases) {
    form_->clicks = 0;
    Press(c.press.x, c.press.y);
    EXPECT_EQ(GetCapture(), window_) << c.name << ": the press holds the mouse until the release";
    Release(c.release.x, c.release.y);
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    EXPECT_EQ(form_->clicks, c.clicks) << c.name;
  }
}

TEST_F(WindowTest, PointerIsTheHandOnlyOverLiveButtons) {
  host_->Show();
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND), arrow = LoadCursorW(nullptr, IDC_ARROW);
  struct Case {
    const char* name;
    POINT at;
    HCURSOR cursor;
  };
  const Case cases[] = {
      {"live button", {250, 90}, hand},
      {"disabled twin", {320, 130}, arrow},
      {"label", {300, 262}, arrow},
      {"background", {500, 170}, arrow},
  };
  for (const Case& c : cases) {
    const POINT screen = ScreenPoint(c.at.x, c.at.y);
    SetCursorPos(screen.x, screen.y);
    SetCursor(nullptr);
    SendMessageW(window_, WM_SETCURSOR, reinterpret_cast<WPARAM>(window_),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), c.cursor) << c.name;
  }
}

TEST_F(WindowTest, KeysReachTheFocusedButtonAndItsMarkIsPaintedRoundIt) {
  host_->Show();
  SetFocus(window_);
  BOOL cuesAlways = FALSE;
  SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cuesAlways, 0);
  auto markShown = [&] {
    Canvas window(638, 342);
    SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(window.Dc()), PRF_CLIENT);
    // The gold outline one pixel outside the 126 x 30 picture at 231, 80: all four corners.
    const Color gold{255, 198, 0};
    return window.At(230, 79) == gold && window.At(357, 79) == gold && window.At(230, 110) == gold &&
           window.At(357, 110) == gold;
  };
  EXPECT_EQ(markShown(), cuesAlways != FALSE) << "before any key the mark follows SPI_GETKEYBOARDCUES";
  SendMessageW(window_, WM_KEYDOWN, VK_TAB, 1);
  EXPECT_TRUE(markShown()) << "Tab shows the mark on the one live button";
  struct Case {
    const char* name;
    WPARAM key;
    LPARAM flags;
    int clicks;
  };
  const Case cases[] = {
      {"Enter", VK_RETURN, 1, 1},
      {"Space", VK_SPACE, 1, 1},
      {"Enter held down (a repeat)", VK_RETURN, 1 | (1 << 30), 0},
      {"Esc without a cancel button", VK_ESCAPE, 1, 0},
      {"another key", 'A', 1, 0},
  };
  for (const Case& c : cases) {
    form_->clicks = 0;
    SendMessageW(window_, WM_KEYDOWN, c.key, c.flags);
    EXPECT_EQ(form_->clicks, c.clicks) << c.name;
  }
  SendMessageW(window_, WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(markShown()) << "no mark while the window has no keyboard focus";
}

// What a screen reader gets through the system: the window's own object for its client area,
// with the elements as children.
TEST_F(WindowTest, AnswersScreenReadersWithItsElements) {
  host_->Show();
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IAccessible* acc = nullptr;
  ASSERT_EQ(AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&acc)),
            S_OK);
  ASSERT_TRUE(acc);
  long count = 0;
  EXPECT_EQ(acc->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 3) << "the button, the twin and the label; the background is the window itself";
  auto child = [](long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  };
  auto name = [&](long id) {
    BSTR text = nullptr;
    acc->get_accName(child(id), &text);
    std::wstring out = text ? std::wstring(text) : L"(none)";
    SysFreeString(text);
    return out;
  };
  auto roleAndState = [&](long id) {
    VARIANT role, state;
    acc->get_accRole(child(id), &role);
    acc->get_accState(child(id), &state);
    return std::make_pair(role.lVal, state.lVal);
  };
  EXPECT_EQ(name(CHILDID_SELF), Widen(kTitle)) << "the window is named by its title";
  EXPECT_EQ(name(1), L"Instalar el juego");
  EXPECT_EQ(name(2), L"Salir");
  EXPECT_EQ(name(3), L"quillfen.exe") << "a label is named by its text";
  EXPECT_EQ(roleAndState(1).first, ROLE_SYSTEM_PUSHBUTTON);
  EXPECT_TRUE(roleAndState(1).second & STATE_SYSTEM_FOCUSABLE);
  EXPECT_EQ(roleAndState(2).second & STATE_SYSTEM_UNAVAILABLE, STATE_SYSTEM_UNAVAILABLE)
      << "the disabled twin";
  EXPECT_EQ(roleAndState(3).first, ROLE_SYSTEM_STATICTEXT);
  form_->label.SetVisible(false);
  EXPECT_TRUE(roleAndState(3).second & STATE_SYSTEM_INVISIBLE) << "a hidden element is invisible";

  long left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(acc->accLocation(&left, &top, &width, &height, child(1)), S_OK);
  const POINT corner = ScreenPoint(231, 80);
  EXPECT_EQ((std::vector<long>{left, top, width, height}), (std::vector<long>{corner.x, corner.y, 126, 30}));
  VARIANT hit;
  EXPECT_EQ(acc->accHitTest(corner.x + 5, corner.y + 5, &hit), S_OK);
  EXPECT_EQ(hit.lVal, 1);

  // The default action presses the button from the window's queue, as a click does.
  EXPECT_EQ(acc->accDoDefaultAction(child(1)), S_OK);
  EXPECT_EQ(acc->accDoDefaultAction(child(2)), DISP_E_MEMBERNOTFOUND) << "the disabled twin has none";
  EXPECT_EQ(form_->clicks, 0) << "not inside the reader's call";
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(form_->clicks, 1);

  host_->Close();
  EXPECT_EQ(acc->get_accChildCount(&count), RPC_E_DISCONNECTED)
      << "a reader holding on after the window went";
  acc->Release();
  CoUninitialize();
}

// A reader on another thread while the window's thread is busy and handles no messages (as under
// the gauge's reveal): it is answered from what the window published, changes made before the
// busy spell included, and the default action waits for the window's queue as a click does.
TEST_F(WindowTest, AnswersScreenReadersWhileItsThreadHandlesNoMessages) {
  host_->Show();
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));  // the window's thread is an STA, as the program's
  struct Reading {
    HANDLE got = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HRESULT found = E_FAIL, action = E_FAIL;
    long count = 0;
    std::wstring label;
    LONG labelState = 0;
  } reading;
  const HWND window = window_;
  std::thread reader([&reading, window] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAccessible* acc = nullptr;
    reading.found = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                               __uuidof(IAccessible), reinterpret_cast<void**>(&acc));
    SetEvent(reading.got);
    WaitForSingleObject(reading.go, INFINITE);
    if (acc) {
      VARIANT child;
      VariantInit(&child);
      child.vt = VT_I4;
      child.lVal = 3;
      acc->get_accChildCount(&reading.count);
      BSTR text = nullptr;
      if (acc->get_accName(child, &text) == S_OK) reading.label = text;
      SysFreeString(text);
      VARIANT state;
      VariantInit(&state);
      if (acc->get_accState(child, &state) == S_OK) reading.labelState = state.lVal;
      child.lVal = 1;
      reading.action = acc->accDoDefaultAction(child);
      acc->Release();
    }
    CoUninitialize();
    SetEvent(reading.done);
  });
  // Getting the object is a message to the window: this thread answers it.
  while (MsgWaitForMultipleObjects(1, &reading.got, FALSE, 10000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  form_->label.SetCaption("nivel2.txt");
  form_->label.SetVisible(false);
  // Busy from here on: no message is handled until the reader is through.
  SetEvent(reading.go);
  const DWORD waited = WaitForSingleObject(reading.done, 20000);
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "the reader waited for the window's thread";
  EXPECT_EQ(reading.found, S_OK);
  EXPECT_EQ(reading.count, 3);
  EXPECT_EQ(reading.label, L"nivel2.txt") << "the text as changed before the busy spell";
  EXPECT_TRUE(reading.labelState & STATE_SYSTEM_INVISIBLE);
  EXPECT_EQ(reading.action, S_OK);
  EXPECT_EQ(form_->clicks, 0) << "the press waits for the window's queue";
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(form_->clicks, 1);
  if (waited != WAIT_OBJECT_0) {
    // Let a reader stuck in the window's queue finish before it is joined.
    while (MsgWaitForMultipleObjects(1, &reading.done, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  reader.join();
  for (HANDLE event : {reading.got, reading.go, reading.done}) CloseHandle(event);
  CoUninitialize();
}

// What the window has marked for painting, as a region of its client area.
bool Marked(HWND window, int x, int y) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetUpdateRgn(window, region, FALSE);
  const bool in = kind != NULLREGION && kind != ERROR && PtInRegion(region, x, y);
  DeleteObject(region);
  return in;
}

TEST_F(WindowTest, MarksForPaintingAreKeptTillThePaintAndMadeAgainAfterIt) {
  // Marks inside what is marked already cost nothing; one made after a paint must reach the
  // system again, or a text changed then would stay unpainted.
  host_->Show();
  UpdateWindow(window_);
  const int dpi = WindowDpi(window_);
  const auto px = [dpi](int units) { return MulDiv(units, dpi, 96); };
  ASSERT_FALSE(Marked(window_, px(15), px(15)));

  host_->Invalidate({10, 10, 100, 20});
  host_->Invalidate({20, 12, 30, 5});     // inside: nothing new
  host_->Invalidate({300, 200, 10, 10});  // outside: both stay marked
  EXPECT_TRUE(Marked(window_, px(15), px(15)));
  EXPECT_TRUE(Marked(window_, px(305), px(205)));

  UpdateWindow(window_);  // the paint
  EXPECT_FALSE(Marked(window_, px(15), px(15)));
  host_->Invalidate({20, 12, 30, 5});  // inside what was marked before the paint
  EXPECT_TRUE(Marked(window_, px(25), px(14)));

  host_->RepaintNow({0, 0, 5, 5});  // painted at once, all that was marked with it
  EXPECT_FALSE(Marked(window_, px(25), px(14)));
  host_->Invalidate({20, 12, 30, 5});
  EXPECT_TRUE(Marked(window_, px(25), px(14)));
}

TEST_F(WindowTest, CloseDestroysTheWindowAndEndsTheMessageLoop) {
  host_->Show();
  host_->Close();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(host_->Handle(), nullptr);
  host_->Invalidate({0, 0, 10, 10});  // the form may still change its elements: no effect
  host_->RepaintNow({0, 0, 10, 10});
  MSG message;
  bool quit = false;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) quit |= message.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace qf
