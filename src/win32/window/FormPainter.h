#pragma once
// Draws a form's windowless elements: the shaped background, the pictures, the labels and the
// gauge. Everything goes into any DC, so WM_PAINT, WM_PRINTCLIENT and the tests share one path.

#include <windows.h>

#include <array>
#include <string>

#include "platform/DpiScale.h"
#include "platform/FormHost.h"
#include "platform/FormView.h"
#include "platform/Geometry.h"
#include "win32/Gdi.h"

namespace qf {

// The focus mark's colour: the gold of the pictures' lettering.
constexpr COLORREF kFocusMarkColor = RGB(255, 198, 0);

inline RECT ToRECT(const Rect& rect) { return {rect.left, rect.top, rect.Right(), rect.Bottom()}; }

// The gauge laid out in the DC's pixels (ScaleGauge) showing `percent`: a black frame, the inner
// area in `back`, the filled part in `fore`, and the text "<percent>%" centred within the frame's
// outer edge less its right and bottom sides, clipped to the inner area, each of its pixels the
// inverse of the colour beneath it.
void PaintScaledGauge(HDC dc, const GaugeLayout& layout, int percent, Color fore, Color back, HFONT font);
// The same at 96 dpi for `bounds`: a 1-pixel frame, columns 1 up to f = ((W - 1) * percent) div
// 100 (at most W - 1) filled, the text at ((W - 1 - text width) div 2, (H - 1 - text height) div 2).
void PaintGauge(HDC dc, const Rect& bounds, int percent, Color fore, Color back, HFONT font);

class FormPainter {
 public:
  // Loads the pictures from `resources` (a missing one is simply not drawn) and makes the fonts,
  // for a screen of `dpi`.
  explicit FormPainter(HINSTANCE resources, int dpi = kDesignDpi);
  FormPainter(const FormPainter&) = delete;
  FormPainter& operator=(const FormPainter&) = delete;

  // For another dpi: the pictures come from the set made for it (or the nearest larger one,
  // scaled down with the system's halftone filter) and the fonts are made again.
  void SetDpi(int dpi);
  int Dpi() const { return dpi_; }

  // Paints `area` (device pixels of the client area) of the form into `target`: every visible
  // element bottom-up over the window's black, at its place scaled to the dpi, composed off-screen
  // and copied in one BitBlt.
  void Paint(HDC target, const RECT& area, const FormView& form) const;

  // One line of text in the font, with the ampersand-prefix rule, in device pixels.
  Size TextExtent(FontKind font, const std::string& text) const;

  HFONT FontOf(FontKind font) const { return fonts_[static_cast<size_t>(font)].Get(); }
  static COLORREF TextColorOf(FontKind font);

 private:
  struct Picture {
    gdi::Bitmap bitmap;
    // For the transparent background: set bits mark the ground colour, which stays undrawn,
    // and `bitmap` holds black there so that it can be OR-ed over what the mask left.
    gdi::Bitmap mask;
    int width = 0;
    int height = 0;
  };

  void LoadPictures();
  void MakeFonts();
  void PaintPicture(HDC dc, const ElementView& image, const Rect& at) const;
  void PaintLabel(HDC dc, const ElementView& label, const Rect& at) const;

  HINSTANCE resources_;
  int dpi_;
  std::array<Picture, 7> pictures_;
  std::array<gdi::Font, 3> fonts_;
  // Labels are measured at every new text (once a file while unpacking): one DC serves them all.
  gdi::MemoryDc measureDc_;
};

}  // namespace qf
