#include "win32/FormPainter.h"

#include <algorithm>
#include <cwchar>

#include "ResourceIds.h"
#include "win32/Utf.h"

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

int ResourceOf(PictureId picture) {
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

gdi::Font MakeFont(int weight) {
  return gdi::Font(CreateFontW(-11, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               L"MS Sans Serif"));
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
  if (bounds.Empty()) return;
  const int width = bounds.width, height = bounds.height;
  // The frame: everything black first, the inner area then covers all but the outer ring.
  const RECT whole = ToRECT(bounds);
  FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (width <= 2 || height <= 2) return;
  const RECT inner{bounds.left + 1, bounds.top + 1, bounds.Right() - 1, bounds.Bottom() - 1};
  FillSolid(dc, inner, ToColorRef(back));
  const int filledTo = std::min((width - 1) * percent / 100, width - 1);
  if (filledTo > 1)
    FillSolid(dc, {inner.left, inner.top, bounds.left + filledTo, inner.bottom}, ToColorRef(fore));

  wchar_t text[16];
  const int length = std::swprintf(text, 16, L"%d%%", percent);
  if (length <= 0) return;
  SIZE extent{};
  {
    gdi::Selection selectFont(dc, font);
    if (!GetTextExtentPoint32W(dc, text, length, &extent)) return;
  }
  // The text cell, relative to the inner area's corner (which is the gauge's 1, 1).
  const int textX = (width - 1 - extent.cx) / 2 - 1;
  const int textY = (height - 1 - extent.cy) / 2 - 1;
  const int innerWidth = width - 2, innerHeight = height - 2;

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

FormPainter::FormPainter(HINSTANCE resources) {
  for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
    const auto id = static_cast<PictureId>(i);
    Picture& picture = pictures_[static_cast<size_t>(i)];
    picture.bitmap.Reset(static_cast<HBITMAP>(
        LoadImageW(resources, MAKEINTRESOURCEW(ResourceOf(id)), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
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
  fonts_[static_cast<size_t>(FontKind::Form)] = MakeFont(FW_NORMAL);
  fonts_[static_cast<size_t>(FontKind::LabelInfo)] = MakeFont(FW_NORMAL);
  fonts_[static_cast<size_t>(FontKind::LabelStage)] = MakeFont(FW_BOLD);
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

void FormPainter::PaintPicture(HDC dc, const ElementView& image) const {
  const Picture& picture = pictures_[static_cast<size_t>(image.picture)];
  const Rect& at = image.bounds;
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

void FormPainter::PaintLabel(HDC dc, const ElementView& label) const {
  const std::wstring text = Widen(label.caption);
  if (text.empty()) return;
  gdi::Selection selectFont(dc, FontOf(label.font));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = SetTextColor(dc, TextColorOf(label.font));
  RECT area = ToRECT(label.bounds);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_LEFT | DT_TOP | DT_SINGLELINE);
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
    if (!element.visible || !Intersects(element.bounds, area)) continue;
    switch (element.kind) {
      case ControlKind::Background:
      case ControlKind::Image:
        PaintPicture(dc, element);
        break;
      case ControlKind::Gauge:
        PaintGauge(dc, element.bounds, element.percent, element.fore, element.back, FontOf(FontKind::Form));
        break;
      case ControlKind::Label:
        PaintLabel(dc, element);
        break;
    }
  }
  if (const std::size_t marked = form.FocusMarkElement(); marked != FormView::kNone) {
    // The focus mark: the gold of the lettering, one pixel outside the picture.
    const RECT mark = ToRECT(FocusMarkRect(form.Element(marked).bounds));
    gdi::Brush gold(CreateSolidBrush(kFocusMarkColor));
    if (gold) FrameRect(dc, &mark, gold.Get());
  }
  BitBlt(target, area.left, area.top, width, height, dc, area.left, area.top, SRCCOPY);
}

}  // namespace qf
