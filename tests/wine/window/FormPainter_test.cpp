// The painter draws into memory DCs here, and the tests read the pixels back: the gauge's frame,
// fill and inverted percentage, the labels' prefix rule and the off-screen composition.

#include "win32/window/FormPainter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/NullUi.h"
#include "toolkit/TForm.h"
#include "win32/Gdi.h"
#include "wine/Canvas.h"

namespace qf {
namespace {

Color Inverse(Color c) {
  return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
          static_cast<std::uint8_t>(255 - c.b)};
}

// Where the letters of `text` fall when drawn plainly (no antialiasing: a monochrome target)
// with their cell's corner at x, y.
std::vector<bool> InkOf(HFONT font, const std::wstring& text, int x, int y, int width, int height) {
  gdi::MemoryDc dc;
  gdi::Bitmap mono(CreateBitmap(width, height, 1, 1, nullptr));
  gdi::Selection selectBitmap(dc.Get(), mono.Get());
  gdi::Selection selectFont(dc.Get(), font);
  PatBlt(dc.Get(), 0, 0, width, height, BLACKNESS);
  SetBkMode(dc.Get(), TRANSPARENT);
  SetTextColor(dc.Get(), RGB(255, 255, 255));
  TextOutW(dc.Get(), x, y, text.c_str(), static_cast<int>(text.size()));
  std::vector<bool> ink(static_cast<size_t>(width * height));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      ink[static_cast<size_t>(row * width + column)] = GetPixel(dc.Get(), column, row) != RGB(0, 0, 0);
  return ink;
}

class FormPainterTest : public testing::Test {
 protected:
  // This test program carries no artwork: no picture loads, the fonts still do.
  FormPainter painter_{GetModuleHandleW(nullptr)};
  HFONT FormFont() const { return painter_.FontOf(FontKind::Form); }
};

TEST_F(FormPainterTest, FormFontMeasuresThirteenPixelsHigh) {
  // The layout (label tops, the gauge's text at y = 2) rests on this.
  for (const char* text : {"0%", "100%", "Iniciando la instalación..."}) {
    EXPECT_EQ(painter_.TextExtent(FontKind::Form, text).height, 13) << text;
    EXPECT_EQ(painter_.TextExtent(FontKind::LabelStage, text).height, 13) << text;
  }
  EXPECT_EQ(painter_.TextExtent(FontKind::LabelInfo, "").height, 13) << "an empty label keeps its line";
  EXPECT_EQ(painter_.TextExtent(FontKind::LabelInfo, "").width, 0);
}

TEST_F(FormPainterTest, TextExtentFollowsTheAmpersandPrefixRule) {
  // Measured the plain way (no prefix processing) to compare against.
  auto plainWidth = [&](const wchar_t* text) {
    gdi::MemoryDc dc;
    gdi::Selection selectFont(dc.Get(), painter_.FontOf(FontKind::LabelInfo));
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc.Get(), text, -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return static_cast<int>(rect.right);
  };
  struct Case {
    const char* name;
    const char* label;
    const wchar_t* shownAs;
  };
  const Case cases[] = {
      {"a single & is hidden", "&Salir", L"Salir"},
      {"a single & inside", "Des&instalar", L"Desinstalar"},
      {"two in a row show one", "Tarnwick && Co", L"Tarnwick & Co"},
      {"no ampersand", "quillfen.exe", L"quillfen.exe"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(painter_.TextExtent(FontKind::LabelInfo, c.label).width, plainWidth(c.shownAs)) << c.name;
}

// Every pixel of the gauge, for a table of sizes and percentages: the black frame, the fill up to
// column f, and the percentage text XOR-ed over both, clipped to the inner area.
TEST_F(FormPainterTest, GaugePixels) {
  const Color fore{73, 73, 73}, back{174, 0, 0};
  struct Case {
    const char* name;
    int width, height, percent;
  };
  const Case cases[] = {
      {"revealed, 0%", 235, 18, 0},       {"revealed, 1%", 235, 18, 1},
      {"revealed, 50%", 235, 18, 50},     {"revealed, 99%", 235, 18, 99},
      {"revealed, 100%", 235, 18, 100},   {"opening, height 17", 235, 17, 0},
      {"opening, height 15", 235, 15, 0}, {"opening, height 9", 235, 9, 0},
      {"opening, height 3", 235, 3, 0},   {"opening, height 2", 235, 2, 0},
      {"narrow, 100%", 20, 18, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect bounds{3, 2, c.width, c.height};  // away from the corner: nothing may spill
    Canvas canvas(c.width + 6, c.height + 4);
    PaintGauge(canvas.Dc(), bounds, c.percent, fore, back, FormFont());

    wchar_t text[8];
    std::swprintf(text, 8, L"%d%%", c.percent);
    SIZE extent{};
    {
      gdi::MemoryDc dc;
      gdi::Selection selectFont(dc.Get(), FormFont());
      GetTextExtentPoint32W(dc.Get(), text, static_cast<int>(wcslen(text)), &extent);
    }
    const int textX = (c.width - 1 - extent.cx) / 2, textY = (c.height - 1 - extent.cy) / 2;
    if (c.height == 18) EXPECT_EQ(textY, 2) << "text top of the revealed gauge";
    const std::vector<bool> ink = InkOf(FormFont(), text, textX, textY, c.width, c.height);
    const int filledTo = std::min((c.width - 1) * c.percent / 100, c.width - 1);

    int mismatches = 0, inverted = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const int gx = x - bounds.left, gy = y - bounds.top;
        Color expected = kSentinel;
        if (bounds.Contains(x, y)) {
          const bool frame = gx == 0 || gy == 0 || gx == c.width - 1 || gy == c.height - 1;
          if (frame) {
            expected = {0, 0, 0};
          } else {
            expected = gx < filledTo ? fore : back;
            if (ink[static_cast<size_t>(gy * c.width + gx)]) {
              expected = Inverse(expected);
              ++inverted;
            }
          }
        }
        const Color actual = canvas.At(x, y);
        if (actual != expected && mismatches++ < 5)
          ADD_FAILURE() << "pixel " << gx << "," << gy << " of the gauge: " << Show(actual) << ", expected "
                        << Show(expected);
      }
    }
    EXPECT_EQ(mismatches, 0);
    if (c.height >= 9) EXPECT_GT(inverted, 0) << "the percentage shows";
  }
}

TEST_F(FormPainterTest, GaugeTextInvertsToTheDesignColours) {
  Canvas canvas(235, 18);
  PaintGauge(canvas.Dc(), {0, 0, 235, 18}, 50, {73, 73, 73}, {174, 0, 0}, FormFont());
  bool overFill = false, overBack = false;
  for (int y = 1; y < 17; ++y)
    for (int x = 1; x < 234; ++x) {
      overFill |= canvas.At(x, y) == Color{182, 182, 182};
      overBack |= canvas.At(x, y) == Color{81, 255, 255};
    }
  // 50% puts the fill's edge (column 117) through the middle of the text.
  EXPECT_TRUE(overFill) << "text over the filled part is 182,182,182";
  EXPECT_TRUE(overBack) << "text over the unfilled part is 81,255,255";
}

// A form with no artwork: the host only measures, the painting comes from FormPainter::Paint.
class MeasuringHost : public FormHost {
 public:
  explicit MeasuringHost(const FormPainter& painter) : painter_(painter) {}
  void Invalidate(const Rect&) override {}
  void RepaintNow(const Rect&) override {}
  void Close() override {}
  Size TextExtent(FontKind font, const std::string& text) override { return painter_.TextExtent(font, text); }
  void ElementChanged(std::size_t, ElementChange) override {}

 private:
  const FormPainter& painter_;
};

struct SmallForm : TForm {
  static constexpr int kWidth = 300;
  SmallForm(FormHost& host, Ui& ui)
      : TForm(host, ui, kWidth, 60),
        background(*this, "background", {0, 0, kWidth, 60}),
        gauge(*this, "gauge", {10, 30, 100, 18}, true),
        stage(*this, "stage", FontKind::LabelStage, {10, 5, 0, 0}, "Instalando el juego...", true) {}
  TCoolForm background;
  TGauge gauge;
  TLabel stage;
};

bool AnyNonBlack(const Canvas& canvas, const Rect& area) {
  for (int y = area.top; y < area.Bottom(); ++y)
    for (int x = area.left; x < area.Right(); ++x)
      if (canvas.At(x, y) != kBlack) return true;
  return false;
}

TEST_F(FormPainterTest, PaintComposesTheAreaOverBlackAndLeavesTheRestAlone) {
  MeasuringHost host(painter_);
  NullUi ui;
  SmallForm form(host, ui);
  Canvas canvas(SmallForm::kWidth, 60);

  const RECT top{0, 0, SmallForm::kWidth, 28};  // the label's line, not the gauge
  painter_.Paint(canvas.Dc(), top, form);
  EXPECT_EQ(canvas.At(0, 29), kSentinel) << "below the area nothing is drawn";
  EXPECT_EQ(canvas.At(SmallForm::kWidth - 1, 0), kBlack)
      << "the background with no picture is the window's black";
  EXPECT_TRUE(AnyNonBlack(canvas, form.stage.BoundsRect())) << "the stage text shows";
  bool gold = false;
  for (int y = form.stage.Top(); y < form.stage.Top() + form.stage.Height(); ++y)
    for (int x = form.stage.Left(); x < form.stage.Left() + form.stage.Width(); ++x)
      gold |= canvas.At(x, y) == Color{214, 192, 105};
  EXPECT_TRUE(gold) << "the stage line is drawn in 214,192,105";

  const RECT all{0, 0, SmallForm::kWidth, 60};
  painter_.Paint(canvas.Dc(), all, form);
  EXPECT_EQ(canvas.At(10, 30), kBlack) << "gauge frame";
  EXPECT_EQ(canvas.At(60, 31), (Color{174, 0, 0})) << "gauge inner area, 0%";
}

TEST_F(FormPainterTest, AShorterLabelTextLeavesNothingOfTheLongerOne) {
  MeasuringHost host(painter_);
  NullUi ui;
  SmallForm form(host, ui);
  Canvas canvas(SmallForm::kWidth, 60);
  const Rect before = form.stage.BoundsRect();
  painter_.Paint(canvas.Dc(), {0, 0, SmallForm::kWidth, 60}, form);
  form.stage.SetCaption("Ok");
  const Rect after = form.stage.BoundsRect();
  ASSERT_LT(after.width, before.width);
  const Rect both = Union(before, after);
  painter_.Paint(canvas.Dc(), {both.left, both.top, both.Right(), both.Bottom()}, form);
  EXPECT_FALSE(
      AnyNonBlack(canvas, {after.Right(), before.top, before.Right() - after.Right(), before.height}))
      << "the old text's tail is painted over";
}

}  // namespace
}  // namespace qf
