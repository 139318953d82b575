#pragma once
// The real window behind a form: a borderless top-level window cut to the stored mask, which
// paints the form's windowless elements, turns presses and releases into clicks, shows the hand
// over live buttons and lets the user drag the window by its background.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DpiScale.h"
#include "platform/FormHost.h"
#include "platform/FormView.h"
#include "win32/ComPtr.h"
#include "win32/window/AccessibleForm.h"
#include "win32/window/FormPainter.h"
#include "win32/window/ReaderApartment.h"

namespace qf {

class WindowHost final : public FormHost {
 public:
  static constexpr const wchar_t* kClassName = L"QuillfenSetupWindow";

  // `resources`: the module holding the pictures, the icon and the mask (normally the program's
  // own; a missing resource is simply not used).
  WindowHost(HINSTANCE resources, std::string title);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Makes the window for `form`, hidden, at the form's client size scaled to the monitor's dpi,
  // centred on the desktop and shaped by the stored mask scaled the same way (a missing or empty
  // mask leaves it a rectangle). Throws EOSError when the system refuses the window.
  void Create(FormView& form);
  void Show();
  // Null before Create and once the window has been destroyed.
  HWND Handle() const { return window_; }
  // The dpi the window is laid out for: 96 until it is made, then its monitor's.
  int Dpi() const { return dpi_; }

  void Invalidate(const Rect& area) override;
  void RepaintNow(const Rect& area) override;
  void Close() override;
  void SetBusyReason(const std::string& reason) override;
  Size TextExtent(FontKind font, const std::string& text) override;
  void ElementChanged(std::size_t index, ElementChange change) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyMask();
  // Lays the window out for `dpi`: pictures, fonts and the labels' sizes; the caller places it.
  void UseDpi(int dpi);
  void OnDpiChanged(int dpi, const RECT& suggested);
  // A device pixel of the client area in the form's units.
  int ToForm(int pixel) const { return UnscaleFromDpi(pixel, dpi_); }
  void OnLeftButtonDown(int x, int y);
  void OnLeftButtonUp(int x, int y);
  bool OnSetCursor();
  bool OnKeyDown(WPARAM key, LPARAM flags);
  void ReadKeyboardCues();
  LRESULT OnGetObject(WPARAM flags, LPARAM objectId);
  void OnAccessiblePress(int childId);
  void OnAccessibleFocus(int childId);
  // Gives readers the form as it is now; called wherever it changes.
  void PublishAccessible();
  void DropAccessible();

  HINSTANCE resources_;
  std::string title_;
  FormPainter painter_;
  FormView* form_ = nullptr;
  HWND window_ = nullptr;
  RECT markedSincePaint_ = {0, 0, 0, 0};  // marked for painting since the last paint, in pixels
  int dpi_ = kDesignDpi;
  // The element a left press went to; a release over the same one is a click.
  std::size_t pressed_ = FormView::kNone;
  // The window's region data, kept for the window's life.
  std::vector<std::uint8_t> regionData_;
  // Where the object is handed out from, and the object; both made at the first WM_GETOBJECT, the
  // object disconnected when the window goes, the apartment's stubs with the host.
  std::unique_ptr<ReaderApartment> readerApartment_;
  ComPtr<AccessibleForm> accessible_;
  // What the accessible object answers from, on the callers' threads.
  std::shared_ptr<AccessibleState> accessibleState_ = std::make_shared<AccessibleState>();
  bool windowFocused_ = false;  // between WM_SETFOCUS and WM_KILLFOCUS
};

}  // namespace qf
