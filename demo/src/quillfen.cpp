// Quillfen, the stand-in game: one small window that says it is the demo. It stands where the
// real game would, so that installing, the shortcuts and uninstalling have a real program to
// unpack, start and delete.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace {

constexpr wchar_t kClassName[] = L"QuillfenDemo";
constexpr wchar_t kTitle[] = L"Quillfen";
constexpr wchar_t kHeadline[] = L"Quillfen";
constexpr wchar_t kMessage[] =
    L"Esta es la demostración del juego.\n"
    L"Pulse Esc para salir.";
constexpr int kClientWidth = 360, kClientHeight = 160;
constexpr COLORREF kRed = RGB(171, 34, 29);
constexpr COLORREF kGold = RGB(255, 198, 0);
constexpr COLORREF kLight = RGB(250, 236, 200);

struct GdiObjectDeleter {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

FontHandle MakeFont(int height, int weight) {
  return FontHandle(CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
}

struct Looks {
  FontHandle headline = MakeFont(24, FW_BOLD);
  FontHandle body = MakeFont(13, FW_NORMAL);
  BrushHandle ground{CreateSolidBrush(kRed)};
};

void Paint(HDC dc, const RECT& client, const Looks& looks) {
  FillRect(dc, &client, looks.ground.get());
  SetBkMode(dc, TRANSPARENT);

  RECT headline = client;
  headline.top += 24;
  const HGDIOBJ old = SelectObject(dc, looks.headline.get());
  SetTextColor(dc, kGold);
  DrawTextW(dc, kHeadline, -1, &headline, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);

  RECT body = client;
  body.top += 72;
  SelectObject(dc, looks.body.get());
  SetTextColor(dc, kLight);
  DrawTextW(dc, kMessage, -1, &body, DT_CENTER | DT_TOP | DT_NOPREFIX);
  SelectObject(dc, old);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  const auto* looks = reinterpret_cast<const Looks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      const HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      if (looks) Paint(dc, client, *looks);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole client area
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass)) return 1;

  Looks looks;
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  const HWND window =
      CreateWindowExW(0, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                      frame.bottom - frame.top, nullptr, nullptr, instance, &looks);
  if (!window) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
