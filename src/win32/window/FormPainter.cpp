#include "win32/window/FormPainter.h"

#include <algorithm>
#include <cwchar>

#include "ResourceIds.h"
#include "win32/Utf.h"
#include "win32/window/PackedPicture.h"

namespace qf {

namespace {

COLORREF ToColorRef(Color color) { return RGB(color.r, color.g, color.b); }

void FillSolid(HDC dc, const RECT& area, COLORREF color) {
  gdi::Brush brush(CreateSolidBrush(color));
  if (brush) FillRect(dc, &area, brush.Get());
}

bool Intersects(const Rect& rect, const RECT& area) {
  return rect.left < area.right && rect.Right() > area.left && rect.top < area.bottom &&
         rect.Bottom() > area.top;
}

int BaseResourceOf(PictureId picture) {
  switch (picture) {
    case PictureId::Background:
      return IDB_BACKGROUND;
    case PictureId::Instalar:
      return IDB_INSTALAR;
    case PictureId::InstalarGris:
      return IDB_INSTALAR_GRIS;
    case PictureId::Desinstalar:
      return IDB_DESINSTALAR;
    case PictureId::DesinstalarGris:
      return IDB_DESINSTALAR_GRIS;
    case PictureId::Salir:
      return IDB_SALIR;
    case PictureId::SalirGris:
      return IDB_SALIR_GRIS;
  }
  return 0;
}

// The same picture in the set made for `setDpi`.
int ResourceOf(PictureId picture, int setDpi) {
  const int offset = setDpi >= 192 ? IDB_SCALE200_OFFSET : setDpi >= 144 ? IDB_SCALE150_OFFSET : 0;
  return offset + BaseResourceOf(picture);
}

// The picture for a screen of `dpi`, from the set made for it, else the nearest larger set scaled
// down (the system's halftone filter averages the pixels each target pixel covers), else the
// 96-dpi one scaled. Null when the module has none of them.
gdi::Bitmap LoadPicture(HINSTANCE resources, PictureId picture, int dpi) {
  int setDpi = PictureSetFor(dpi);
  gdi::Bitmap loaded = LoadPackedPicture(resources, ResourceOf(picture, setDpi));
  if (!loaded && setDpi != kDesignDpi) {
    setDpi = kDesignDpi;
    loaded = LoadPackedPicture(resources, ResourceOf(picture, setDpi));
  }
  BITMAP info{};
  if (!loaded || !GetObjectW(loaded.Get(), sizeof info, &info)) return {};
  const int width = info.bmWidth, height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  const int toWidth = MulDiv(width, dpi, setDpi), toHeight = MulDiv(height, dpi, setDpi);
  if (toWidth == width && toHeight == height) return loaded;
  if (toWidth <= 0 || toHeight <= 0) return {};

  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = toWidth;
  format.bmiHeader.biHeight = toHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  gdi::Bitmap scaled(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  gdi::MemoryDc fromDc;
  gdi::MemoryDc toDc;
  if (!scaled || !fromDc || !toDc) return {};
  gdi::Selection selectFrom(fromDc.Get(), loaded.Get());
  gdi::Selection selectTo(toDc.Get(), scaled.Get());
  SetStretchBltMode(toDc.Get(), HALFTONE);
  SetBrushOrgEx(toDc.Get(), 0, 0, nullptr);  // as HALFTONE asks after the mode is set
  if (!StretchBlt(toDc.Get(), 0, 0, toWidth, toHeight, fromDc.Get(), 0, 0, width, height, SRCCOPY)) return {};
  return scaled;
}

// "MS Sans Serif" at 11 pixels of 96 dpi (8 points), made for the screen's dpi.
gdi::Font MakeFont(int weight, int dpi) {
  return gdi::Font(CreateFontW(-MulDiv(11, dpi, kDesignDpi), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif"));
}

// Builds the mask of the picture's ground colour (its lower-left pixel) and blacks the ground
// out of the picture itself, so that drawing is mask AND, picture OR: the ground stays undrawn.
gdi::Bitmap MakeGroundMask(HBITMAP picture, int width, int height) {
  gdi::MemoryDc pictureDc;
  gdi::MemoryDc maskDc;
  gdi::Bitmap mask(CreateBitmap(width, height, 1, 1, nullptr));
  if (!pictureDc || !maskDc || !mask) return {};
  gdi::Selection selectPicture(pictureDc.Get(), picture);
  gdi::Selection selectMask(maskDc.Get(), mask.Get());
  const COLORREF ground = GetPixel(pictureDc.Get(), 0, height - 1);
  if (ground == CLR_INVALID) return {};
  // Colour to monochrome: pixels of the background colour become 1, all others 0.
  SetBkColor(pictureDc.Get(), ground);
  BitBlt(maskDc.Get(), 0, 0, width, height, pictureDc.Get(), 0, 0, SRCCOPY);
  // Monochrome to colour: 1 takes the background colour (black), 0 the text colour (white).
  SetBkColor(pictureDc.Get(), RGB(0, 0, 0));
  SetTextColor(pictureDc.Get(), RGB(255, 255, 255));
  BitBlt(pictureDc.Get(), 0, 0, width, height, maskDc.Get(), 0, 0, SRCAND);
  return mask;
}

}  // namespace

void PaintGauge(HDC dc, const Rect& bounds, int percent, Color fore, Color back, HFONT font) {
  PaintScaledGauge(dc, ScaleGauge(bounds, percent, kDesignDpi), percent, fore, back, font);
}

void PaintScaledGauge(HDC dc, const GaugeLayout& layout, int percent, Color fore, Color back, HFONT font) {
  const Rect& outer = layout.outer;
  if (outer.Empty()) return;
  // The frame: everything black first, the inner area then covers all but the outer ring.
  const RECT whole = ToRECT(outer);
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (layout.inner.Empty()) return;
  const RECT inner = ToRECT(layout.inner);
  FillSolid(dc, inner, ToColorRef(back));
  if (layout.fillRight > inner.left)
    FillSolid(dc, {inner.left, inner.top, std::min<int>(layout.fillRight, inner.right), inner.bottom},
              ToColorRef(fore));

  wchar_t text[16];
  const int length = std::swprintf(text, 16, L"%d%%", percent);
  if (length <= 0) return;
  SIZE extent{};
  {
    gdi::Selection selectFont(dc, font);
    if (!GetTextExtentPoint32W(dc, text, length, &extent)) return;
  }
  // The text cell, relative to the inner area's corner: centred in the gauge less its right and
  // bottom frame (at 96 dpi (W - 1 - text width) div 2 from the gauge's corner).
  const int frameLeft = inner.left - outer.left, frameTop = inner.top - outer.top;
  const int frameRight = outer.Right() - inner.right, frameBottom = outer.Bottom() - inner.bottom;
  const int textX = (outer.width - frameRight - extent.cx) / 2 - frameLeft;
  const int textY = (outer.height - frameBottom - extent.cy) / 2 - frameTop;
  const int innerWidth = layout.inner.width, innerHeight = layout.inner.height;

  // The letters go white on black into a monochrome picture of the inner area, which is then
  // XOR-ed in: every letter pixel inverts what lies beneath, the rest stays as it is.
  gdi::MemoryDc textDc(dc);
  gdi::Bitmap letters(CreateBitmap(innerWidth, innerHeight, 1, 1, nullptr));
  if (!textDc || !letters) return;
  gdi::Selection selectLetters(textDc.Get(), letters.Get());
  gdi::Selection selectTextFont(textDc.Get(), font);
  PatBlt(textDc.Get(), 0, 0, innerWidth, innerHeight, BLACKNESS);
  SetBkMode(textDc.Get(), TRANSPARENT);
  SetTextColor(textDc.Get(), RGB(255, 255, 255));
  TextOutW(textDc.Get(), textX, textY, text, length);

  // Monochrome to colour: 1 takes the background colour (white: invert), 0 the text colour (black: keep).
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, inner.left, inner.top, innerWidth, innerHeight, textDc.Get(), 0, 0, SRCINVERT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

FormPainter::FormPainter(HINSTANCE resources, int dpi) : resources_(resources), dpi_(dpi) {
  LoadPictures();
  MakeFonts();
}

void FormPainter::SetDpi(int dpi) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  LoadPictures();
  MakeFonts();
}

void FormPainter::LoadPictures() {
  for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
    const auto id = static_cast<PictureId>(i);
    Picture& picture = pictures_[static_cast<size_t>(i)];
    picture = Picture{};
    picture.bitmap = LoadPicture(resources_, id, dpi_);
    BITMAP info{};
    if (!picture.bitmap || !GetObjectW(picture.bitmap.Get(), sizeof info, &info)) {
      picture.bitmap.Reset();
      continue;
    }
    picture.width = info.bmWidth;
    picture.height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    if (id == PictureId::Background)
      picture.mask = MakeGroundMask(picture.bitmap.Get(), picture.width, picture.height);
  }
}

void FormPainter::MakeFonts() {
  fonts_[static_cast<size_t>(FontKind::Form)] = MakeFont(FW_NORMAL, dpi_);
  fonts_[static_cast<size_t>(FontKind::LabelInfo)] = MakeFont(FW_NORMAL, dpi_);
  fonts_[static_cast<size_t>(FontKind::LabelStage)] = MakeFont(FW_BOLD, dpi_);
}

COLORREF FormPainter::TextColorOf(FontKind font) {
  return font == FontKind::LabelStage ? RGB(214, 192, 105) : RGB(0, 0, 0);
}

Size FormPainter::TextExtent(FontKind font, const std::string& text) const {
  const gdi::MemoryDc& dc = measureDc_;
  if (!dc) return {};
  gdi::Selection selectFont(dc.Get(), FontOf(font));
  const std::wstring wide = Widen(text);
  if (wide.empty()) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    return {0, metrics.tmHeight};
  }
  RECT extent{0, 0, 0, 0};
  DrawTextW(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &extent,
            DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
  return {extent.right - extent.left, extent.bottom - extent.top};
}

void FormPainter::PaintPicture(HDC dc, const ElementView& image, const Rect& at) const {
  const Picture& picture = pictures_[static_cast<size_t>(image.picture)];
  if (!picture.bitmap) return;
  gdi::MemoryDc pictureDc(dc);
  if (!pictureDc) return;
  gdi::Selection selectPicture(pictureDc.Get(), picture.bitmap.Get());
  // Natural size from the top-left corner, cut to the element.
  const int width = std::min(picture.width, at.width);
  const int height = std::min(picture.height, at.height);
  if (!picture.mask) {
    BitBlt(dc, at.left, at.top, width, height, pictureDc.Get(), 0, 0, SRCCOPY);
    return;
  }
  gdi::MemoryDc maskDc(dc);
  if (!maskDc) return;
  gdi::Selection selectMask(maskDc.Get(), picture.mask.Get());
  // Monochrome to colour: the ground's 1 bits become white (AND keeps), the rest black (AND clears).
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  BitBlt(dc, at.left, at.top, width, height, maskDc.Get(), 0, 0, SRCAND);
  BitBlt(dc, at.left, at.top, width, height, pictureDc.Get(), 0, 0, SRCPAINT);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
}

void FormPainter::PaintLabel(HDC dc, const ElementView& label, const Rect& at) const {
  const std::wstring text = Widen(label.caption);
  if (text.empty()) return;
  gdi::Selection selectFont(dc, FontOf(label.font));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = SetTextColor(dc, TextColorOf(label.font));
  RECT area = ToRECT(at);
  const UINT vertical = label.layout == TextLayout::Bottom ? DT_BOTTOM : DT_TOP;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | vertical | DT_SINGLELINE);
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
}

void FormPainter::Paint(HDC target, const RECT& area, const FormView& form) const {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  gdi::MemoryDc canvasDc(target);
  gdi::Bitmap canvas(CreateCompatibleBitmap(target, width, height));
  if (!canvasDc || !canvas) return;
  gdi::Selection selectCanvas(canvasDc.Get(), canvas.Get());
  // Client coordinates throughout: the canvas's 0, 0 is the area's corner.
  SetViewportOrgEx(canvasDc.Get(), -area.left, -area.top, nullptr);
  HDC dc = canvasDc.Get();
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  for (std::size_t i = 0; i < form.ElementCount(); ++i) {
    const ElementView element = form.Element(i);
    const Rect at = ScaleRect(element.bounds, dpi_);
    if (!element.visible || !Intersects(at, area)) continue;
    switch (element.kind) {
      case ControlKind::Background:
      case ControlKind::Image:
        PaintPicture(dc, element, at);
        break;
      case ControlKind::Gauge:
        PaintScaledGauge(dc, ScaleGauge(element.bounds, element.percent, dpi_), element.percent, element.fore,
                         element.back, FontOf(FontKind::Form));
        break;
      case ControlKind::Label:
        PaintLabel(dc, element, at);
        break;
    }
  }
  if (const std::size_t marked = form.FocusMarkElement(); marked != FormView::kNone) {
    // The focus mark: the gold of the lettering, one pixel (of 96 dpi) outside the picture.
    const Rect bounds = form.Element(marked).bounds;
    const Rect outer = ScaleRect(FocusMarkRect(bounds), dpi_), inner = ScaleRect(bounds, dpi_);
    gdi::Brush gold(CreateSolidBrush(kFocusMarkColor));
    if (gold) {
      const RECT sides[] = {{outer.left, outer.top, outer.Right(), inner.top},
                            {outer.left, inner.Bottom(), outer.Right(), outer.Bottom()},
                            {outer.left, inner.top, inner.left, inner.Bottom()},
                            {inner.Right(), inner.top, outer.Right(), inner.Bottom()}};
      for (const RECT& side : sides) FillRect(dc, &side, gold.Get());
    }
  }
  BitBlt(target, area.left, area.top, width, height, dc, area.left, area.top, SRCCOPY);
}

}  // namespace qf
