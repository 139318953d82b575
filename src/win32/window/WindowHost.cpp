#include "win32/window/WindowHost.h"

#include <windowsx.h>

#include <optional>
#include <utility>

#include "ResourceIds.h"
#include "platform/RegionData.h"
#include "win32/OsError.h"
#include "win32/Utf.h"
#include "win32/window/Dpi.h"

namespace qf {

namespace {

// WM_SYSCOMMAND with SC_MOVE + HTCAPTION: the system's own move loop, as a caption drag.
constexpr WPARAM kDragMove = 0xF012;

// The stored mask's region data for a screen of `dpi` (at 96 dpi the stored bytes themselves,
// otherwise every edge scaled), or nothing when it is missing, empty or malformed.
std::optional<std::vector<std::uint8_t>> LoadMask(HINSTANCE instance, int dpi) {
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(IDR_MASK2), RT_RCDATA);
  if (!resource) return std::nullopt;
  HGLOBAL loaded = LoadResource(instance, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  const auto* blob = static_cast<const std::uint8_t*>(bytes);
  const DWORD size = SizeofResource(instance, resource);
  if (dpi == kDesignDpi) return RegionBytesFromMask(blob, size);
  const std::optional<RegionView> view = ParseMask(blob, size);
  if (!view) return std::nullopt;
  return RegionBytes(ScaleRegion(*view, dpi));
}

// The top-left corner that centres a window of `size` on the desktop.
POINT CentredOnDesktop(const Size& size) {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - size.width) / 2,
          GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - size.height) / 2};
}

// The class belongs to the running program; the icon comes from the resource module.
void RegisterWindowClass(HINSTANCE resources, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(resources, MAKEINTRESOURCEW(IDI_APP));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(resources, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = WindowHost::kClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw LastOsError("RegisterClassExW");
}

}  // namespace

WindowHost::WindowHost(HINSTANCE resources, std::string title)
    : resources_(resources), title_(std::move(title)), painter_(resources) {}

WindowHost::~WindowHost() {
  // The form may already be gone; nothing of it may be touched while the window goes.
  form_ = nullptr;
  if (window_) DestroyWindow(window_);
  DropAccessible();
}

void WindowHost::DropAccessible() {
  if (!accessible_) return;
  accessible_->Disconnect();
  accessible_.Reset();
}

LRESULT WindowHost::OnGetObject(WPARAM flags, LPARAM objectId) {
  // Only the client area is ours; the frame and the rest are the system's.
  if (static_cast<LONG>(objectId) != OBJID_CLIENT || !form_)
    return DefWindowProcW(window_, WM_GETOBJECT, flags, objectId);
  if (!accessible_) {
    readerApartment_ = std::make_unique<ReaderApartment>();
    accessible_ = ComPtr<AccessibleForm>(new AccessibleForm(window_, accessibleState_));
    PublishAccessible();
  }
  return readerApartment_->Result(__uuidof(IAccessible), flags, accessible_.Get());
}

void WindowHost::OnAccessiblePress(int childId) {
  if (!form_) return;
  // The element as it is now: what the reader pressed may have gone meanwhile.
  for (const AccessibleElement& element : form_->AccessibleElements())
    if (element.childId == childId && element.focusable) form_->ClickElement(element.index);
}

void WindowHost::OnAccessibleFocus(int childId) {
  if (!form_) return;
  SetFocus(window_);
  for (const AccessibleElement& element : form_->AccessibleElements())
    if (element.childId == childId && element.focusable) form_->FocusElement(element.index);
}

void WindowHost::PublishAccessible() {
  // Until a reader asks for the object there is nobody to keep up to date.
  if (!form_ || !accessible_) return;
  AccessibleSnapshot snapshot;
  snapshot.elements = form_->AccessibleElements();
  snapshot.title = title_;
  snapshot.windowFocused = windowFocused_;
  snapshot.dpi = dpi_;
  accessibleState_->Publish(std::move(snapshot));
}

void WindowHost::ElementChanged(std::size_t index, ElementChange change) {
  if (!window_ || !form_) return;
  // Published before the event: a reader that the event wakes finds the change.
  PublishAccessible();
  LONG child = 0;
  for (const AccessibleElement& element : form_->AccessibleElements())
    if (element.index == index) child = element.childId;
  if (child == 0) return;
  DWORD event = EVENT_OBJECT_STATECHANGE;
  switch (change) {
    case ElementChange::Shown:
      event = EVENT_OBJECT_SHOW;
      break;
    case ElementChange::Hidden:
      event = EVENT_OBJECT_HIDE;
      break;
    case ElementChange::Text:
      event = EVENT_OBJECT_NAMECHANGE;
      break;
    case ElementChange::Value:
      event = EVENT_OBJECT_VALUECHANGE;
      break;
    case ElementChange::Focus:
      event = EVENT_OBJECT_FOCUS;
      break;
  }
  NotifyWinEvent(event, window_, OBJID_CLIENT, child);
  // Shown and hidden also change the element's state (invisible).
  if (change == ElementChange::Shown || change == ElementChange::Hidden)
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, window_, OBJID_CLIENT, child);
}

void WindowHost::Create(FormView& form) {
  RegisterWindowClass(resources_, WindowProc);
  form_ = &form;
  SetRectEmpty(&markedSincePaint_);
  // First at the system's dpi; once the window exists, its monitor's (which may differ).
  UseDpi(SystemDpi());
  Size size = ScaleSize(form.ClientSize(), dpi_);
  // Centred on the desktop; without a border the window is exactly its client area.
  POINT at = CentredOnDesktop(size);
  const std::wstring title = Widen(title_);
  if (!CreateWindowExW(WS_EX_APPWINDOW, kClassName, title.c_str(), WS_POPUP, at.x, at.y, size.width,
                       size.height, nullptr, nullptr, GetModuleHandleW(nullptr), this))
    throw LastOsError("CreateWindowExW");
  if (const int monitorDpi = WindowDpi(window_); monitorDpi != dpi_) {
    UseDpi(monitorDpi);
    size = ScaleSize(form.ClientSize(), dpi_);
    at = CentredOnDesktop(size);
    SetWindowPos(window_, nullptr, at.x, at.y, size.width, size.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ApplyMask();
  ReadKeyboardCues();
}

void WindowHost::UseDpi(int dpi) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  painter_.SetDpi(dpi);
  // The labels' sizes follow their text in the new fonts.
  if (form_) form_->FontsChanged();
  PublishAccessible();
}

void WindowHost::OnDpiChanged(int dpi, const RECT& suggested) {
  UseDpi(dpi);
  // The system's rectangle keeps the window where the user sees it on the new monitor; its size is
  // the one WM_GETDPISCALEDSIZE gave.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyMask();
  InvalidateRect(window_, nullptr, FALSE);
}

void WindowHost::ReadKeyboardCues() {
  BOOL always = FALSE;
  if (!SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0)) always = FALSE;
  if (form_) form_->SetKeyboardCuesAlways(always != FALSE);
}

void WindowHost::Show() {
  if (!window_) return;
  ShowWindow(window_, SW_SHOW);
  // The keyboard reaches the window from the start, without a click first.
  SetForegroundWindow(window_);
  SetFocus(window_);
  UpdateWindow(window_);
}

void WindowHost::ApplyMask() {
  std::optional<std::vector<std::uint8_t>> data = LoadMask(resources_, dpi_);
  if (!data || data->empty()) return;
  regionData_ = std::move(*data);
  gdi::Region region(ExtCreateRegion(nullptr, static_cast<DWORD>(regionData_.size()),
                                     reinterpret_cast<const RGNDATA*>(regionData_.data())));
  if (!region) return;
  // On success the window owns the region.
  if (SetWindowRgn(window_, region.Get(), TRUE)) (void)region.Release();
}

void WindowHost::Invalidate(const Rect& area) {
  if (!window_ || area.Empty()) return;
  // Whatever is marked for painting has changed for a reader too.
  PublishAccessible();
  // The extraction marks the file-name line at every file, thousands of times between two paints,
  // and each mark is a request to the Wine server, which the extraction's own threads are waiting
  // for: what lies inside what was marked since the last paint is marked already. Otherwise the box
  // around both is marked, so that this stays one rectangle; painting a little more paints nothing
  // different.
  const RECT rect = ToRECT(ScaleRect(area, dpi_));
  RECT marked = rect;
  if (!IsRectEmpty(&markedSincePaint_)) {
    UnionRect(&marked, &markedSincePaint_, &rect);
    if (EqualRect(&marked, &markedSincePaint_)) return;
  }
  InvalidateRect(window_, &marked, FALSE);
  markedSincePaint_ = marked;
}

void WindowHost::RepaintNow(const Rect& area) {
  if (!window_ || area.Empty()) return;
  PublishAccessible();
  // WM_PAINT is sent straight to the window procedure: no queued input runs meanwhile.
  const RECT rect = ToRECT(ScaleRect(area, dpi_));
  RedrawWindow(window_, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  SetRectEmpty(&markedSincePaint_);  // all that was marked is painted now
}

void WindowHost::Close() {
  if (window_) DestroyWindow(window_);
}

void WindowHost::SetBusyReason(const std::string& reason) {
  if (!window_) return;
  if (reason.empty()) {
    ShutdownBlockReasonDestroy(window_);
  } else {
    ShutdownBlockReasonCreate(window_, Widen(reason).c_str());
  }
}

Size WindowHost::TextExtent(FontKind font, const std::string& text) {
  // The form's units that hold the text as the screen's font draws it.
  const Size extent = painter_.TextExtent(font, text);
  return {FormExtentFor(extent.width, dpi_), FormExtentFor(extent.height, dpi_)};
}

LRESULT CALLBACK WindowHost::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* host = static_cast<WindowHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    host->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
  }
  auto* host = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!host) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    host->window_ = nullptr;
    host->pressed_ = FormView::kNone;
    host->DropAccessible();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return host->HandleMessage(message, wParam, lParam);
  } catch (...) {
    // Handlers report their own errors (the form runs them guarded); what is left here is painting
    // running out of memory, which must not unwind through the system's code.
    return 0;
  }
}

LRESULT WindowHost::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      gdi::PaintDc paint(window_);
      SetRectEmpty(&markedSincePaint_);  // the paint takes in everything marked
      if (form_) painter_.Paint(paint.Get(), paint.Area(), *form_);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      GetClientRect(window_, &client);
      if (form_) painter_.Paint(reinterpret_cast<HDC>(wParam), client, *form_);
      return 0;
    }
    case WM_LBUTTONDOWN:
      OnLeftButtonDown(ToForm(GET_X_LPARAM(lParam)), ToForm(GET_Y_LPARAM(lParam)));
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp(ToForm(GET_X_LPARAM(lParam)), ToForm(GET_Y_LPARAM(lParam)));
      return 0;
    case WM_CAPTURECHANGED:
      pressed_ = FormView::kNone;
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && OnSetCursor()) return TRUE;
      break;
    case WM_CLOSE:
      // Alt+F4, the system menu and the taskbar all end here; a running sequence keeps the window.
      if (form_) {
        form_->CloseRequested();
        return 0;
      }
      break;
    case WM_QUERYENDSESSION:
      if (form_ && form_->Busy()) return FALSE;  // the reason given to the system says why
      break;
    case WM_GETOBJECT:
      return OnGetObject(wParam, lParam);
    case kAccessiblePressMessage:
      OnAccessiblePress(static_cast<int>(wParam));
      return 0;
    case kAccessibleFocusMessage:
      OnAccessibleFocus(static_cast<int>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam, lParam)) return 0;
      break;
    case WM_SETFOCUS:
      windowFocused_ = true;
      if (form_) form_->SetWindowFocused(true);
      PublishAccessible();
      return 0;
    case WM_KILLFOCUS:
      windowFocused_ = false;
      if (form_) form_->SetWindowFocused(false);
      PublishAccessible();
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETKEYBOARDCUES) ReadKeyboardCues();
      break;
    case WM_GETDPISCALEDSIZE:
      // A new monitor's dpi: the window's size is the form's scaled edges, not the system's estimate.
      if (form_ && lParam) {
        const Size size = ScaleSize(form_->ClientSize(), static_cast<int>(wParam));
        *reinterpret_cast<SIZE*>(lParam) = {size.width, size.height};
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void WindowHost::OnLeftButtonDown(int x, int y) {
  if (!form_) return;
  const std::size_t target = form_->ElementAt(x, y);
  if (target == FormView::kNone || form_->Element(target).kind == ControlKind::Background) {
    // The background (the disabled twins included, which take no part in the mouse) drags the window.
    pressed_ = FormView::kNone;
    ReleaseCapture();
    SendMessageW(window_, WM_SYSCOMMAND, kDragMove, 0);
    return;
  }
  // Keep the release even when it happens outside, so that it cannot reach another element.
  SetCapture(window_);
  pressed_ = target;
  // As with the system's buttons, a pressed button takes the focus.
  form_->FocusElement(target);
}

void WindowHost::OnLeftButtonUp(int x, int y) {
  const std::size_t pressed = std::exchange(pressed_, FormView::kNone);
  if (GetCapture() == window_) ReleaseCapture();
  if (form_ && pressed != FormView::kNone && form_->ElementAt(x, y) == pressed) form_->ClickElement(pressed);
}

bool WindowHost::OnKeyDown(WPARAM key, LPARAM flags) {
  if (!form_) return false;
  // A held key repeats; one press is one click, never a second install.
  if (flags & (1 << 30)) return key == VK_RETURN || key == VK_SPACE || key == VK_ESCAPE;
  switch (key) {
    case VK_TAB:
      form_->KeyDown(Key::Tab, GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_RETURN:
      form_->KeyDown(Key::Enter, false);
      return true;
    case VK_SPACE:
      form_->KeyDown(Key::Space, false);
      return true;
    case VK_ESCAPE:
      form_->KeyDown(Key::Escape, false);
      return true;
    default:
      return false;
  }
}

bool WindowHost::OnSetCursor() {
  if (!form_) return false;
  POINT point{};
  if (!GetCursorPos(&point) || !ScreenToClient(window_, &point)) return false;
  const std::size_t target = form_->ElementAt(ToForm(point.x), ToForm(point.y));
  const bool hand = target != FormView::kNone && form_->CursorOf(target) == Cursor::HandPoint;
  SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
  return true;
}

}  // namespace qf
