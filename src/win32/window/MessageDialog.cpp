#include "win32/window/MessageDialog.h"

#include <algorithm>
#include <vector>

#include "win32/Gdi.h"
#include "win32/Utf.h"
#include "win32/window/Dpi.h"

namespace qf {

namespace {

// The text's control id, as in the system's message box.
constexpr WORD kTextId = 0xFFFF;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kButtonClass = 0x0080;

// An in-memory DLGTEMPLATE: a header, then items, each DWORD-aligned. Positions are left at
// zero; the dialog lays itself out in pixels once it knows its font.
class DialogTemplate {
 public:
  DialogTemplate(DWORD style, const std::wstring& title, WORD itemCount) {
    Dword(style);
    Dword(0);  // extended style
    words_.push_back(itemCount);
    for (int i = 0; i < 4; ++i) words_.push_back(0);  // x, y, cx, cy
    words_.push_back(0);                              // no menu
    words_.push_back(0);                              // the dialog class
    Text(title);
  }

  void Item(DWORD style, WORD id, WORD classAtom, const std::wstring& text) {
    if (words_.size() % 2) words_.push_back(0);
    Dword(style);
    Dword(0);
    for (int i = 0; i < 4; ++i) words_.push_back(0);
    words_.push_back(id);
    words_.push_back(0xFFFF);
    words_.push_back(classAtom);
    Text(text);
    words_.push_back(0);  // no creation data
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Dword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void Text(const std::wstring& text) {
    words_.insert(words_.end(), text.begin(), text.end());
    words_.push_back(0);
  }

  std::vector<WORD> words_;  // vector storage is aligned well beyond the DWORD a template needs
};

struct DialogState {
  std::wstring caption;
  std::wstring text;
  gdi::Font font;         // the system's message font
  gdi::Font captionFont;  // to measure the caption, which the box is made wide enough to show
  int captionButtonWidth = 0;
  int dpi = USER_DEFAULT_SCREEN_DPI;  // the fonts and the frame are the system's for this dpi
};

// The system's fonts as made for the dpi of the monitor the box is on; the whole layout follows
// from the message font, so the box scales with it.
void LoadSystemFonts(DialogState& state, int dpi) {
  state.dpi = dpi;
  NONCLIENTMETRICSW metrics{};
  if (!NonClientMetricsForDpi(metrics, dpi)) return;
  state.font.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
  state.captionFont.Reset(CreateFontIndirectW(&metrics.lfCaptionFont));
  state.captionButtonWidth = metrics.iCaptionWidth;
}

int CaptionWidth(HDC dc, const DialogState& state) {
  if (!state.captionFont) return 0;
  gdi::Selection selectFont(dc, state.captionFont.Get());
  RECT area{0, 0, 0, 0};
  DrawTextW(dc, state.caption.c_str(), static_cast<int>(state.caption.size()), &area,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // Room for the close box and a little on either side, as the system's own box leaves.
  return area.right + 2 * state.captionButtonWidth;
}

// Lays the box out around its text, in the message font, and centres it on the screen, or puts
// its top-left corner at `at`.
void Arrange(HWND dialog, DialogState& state, const POINT* at = nullptr) {
  HWND textControl = GetDlgItem(dialog, kTextId);
  HWND button = GetDlgItem(dialog, IDOK);
  HFONT font = state.font ? state.font.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(textControl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT textArea{0, 0, std::max(screenWidth / 2, 1), 0};
  TEXTMETRICW metrics{};
  int captionWidth = 0;
  {
    gdi::WindowDc dc(dialog);
    captionWidth = std::min(CaptionWidth(dc.Get(), state), screenWidth);
    gdi::Selection selectFont(dc.Get(), font);
    GetTextMetricsW(dc.Get(), &metrics);
    // The same rule the STATIC control wraps by, so that it breaks its lines where we measured.
    DrawTextW(dc.Get(), state.text.c_str(), static_cast<int>(state.text.size()), &textArea,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_LEFT);
  }
  const int textWidth = textArea.right - textArea.left;
  const int textHeight = std::max<int>(textArea.bottom - textArea.top, metrics.tmHeight);

  // Dialog units of the message font: 4 per average character width, 8 per line height.
  const int unitX = std::max<int>(metrics.tmAveCharWidth, 1), unitY = std::max<int>(metrics.tmHeight, 1);
  const int marginX = 12 * unitX / 4, marginY = 10 * unitY / 8;
  const int buttonWidth = 50 * unitX / 4, buttonHeight = 14 * unitY / 8;

  const int clientWidth = std::max(std::max(textWidth, buttonWidth) + 2 * marginX, captionWidth);
  const int clientHeight = marginY + textHeight + marginY + buttonHeight + marginY;
  SetWindowPos(textControl, nullptr, marginX, marginY, textWidth, textHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(button, nullptr, (clientWidth - buttonWidth) / 2, 2 * marginY + textHeight, buttonWidth,
               buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);

  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectForDpi(frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)), state.dpi);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const POINT corner = at ? *at : POINT{(screenWidth - width) / 2, (screenHeight - height) / 2};
  SetWindowPos(dialog, nullptr, corner.x, corner.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<DialogState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      try {
        // The monitor the box opens on may not be the one the fonts were made for.
        if (const int dpi = WindowDpi(dialog); dpi != state->dpi) LoadSystemFonts(*state, dpi);
        Arrange(dialog, *state);
      } catch (...) {
        // Out of memory while measuring: the box still shows, merely unarranged.
      }
      return TRUE;  // focus goes to the OK button, the first tab stop
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another dpi: new fonts, laid out again where the system puts it.
      auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (!state) return FALSE;
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const POINT corner{suggested->left, suggested->top};
      try {
        // The controls keep the old fonts until Arrange hands them the new ones.
        DialogState old;
        old.font = std::move(state->font);
        old.captionFont = std::move(state->captionFont);
        LoadSystemFonts(*state, LOWORD(wParam));
        Arrange(dialog, *state, &corner);
      } catch (...) {
        // Out of memory: the box stays as it was laid out.
      }
      return TRUE;
    }
    case WM_COMMAND:
      // OK, Enter (the default button) and Esc or the close box (IDCANCEL) all just close it.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowMessageDialog(HINSTANCE instance, HWND owner, const std::string& title, const std::string& text) {
  DialogState state;
  state.caption = Widen(title);
  state.text = Widen(text);
  LoadSystemFonts(state, owner && IsWindow(owner) ? WindowDpi(owner) : SystemDpi());
  DialogTemplate dialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, state.caption, 2);
  dialog.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kTextId, kStaticClass, state.text);
  dialog.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, kButtonClass, L"OK");
  if (owner && !IsWindow(owner)) owner = nullptr;
  const INT_PTR result =
      DialogBoxIndirectParamW(instance, dialog.Get(), owner, DialogProc, reinterpret_cast<LPARAM>(&state));
  // Should the dialog not come up, the user still gets the text.
  if (result == -1) MessageBoxW(owner, state.text.c_str(), state.caption.c_str(), MB_OK);
}

}  // namespace qf
