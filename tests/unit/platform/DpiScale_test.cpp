// The window on screens of 100, 150 and 200 %: places, sizes, the gauge's frame and the labels'
// relation to it, mouse points back to elements, and the stored mask scaled over the picture
// sets made for those scales.
#include "platform/DpiScale.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatform.h"
#include "unit/platform/ArtworkFiles.h"

namespace qf {
namespace {

const int kDpis[] = {96, 120, 144, 168, 192, 240};

TEST(DpiScale, ScalesAsMulDivRoundsHalfAwayFromZero) {
  struct Case {
    int value, dpi, expected;
  };
  const Case cases[] = {
      {638, 96, 638}, {638, 144, 957}, {638, 192, 1276}, {342, 144, 513}, {342, 192, 684},
      {33, 144, 50},  {153, 144, 230}, {1, 144, 2},      {1, 120, 1},     {-1, 144, -2},
      {-3, 120, -4},  {0, 192, 0},     {11, 144, 17},    {635, 144, 953},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi << " dpi";
}

TEST(DpiScale, EveryDevicePixelMapsToTheUnitWhoseScaledCellHoldsIt) {
  for (const int dpi : kDpis)
    for (int pixel = -40; pixel < 1400; ++pixel) {
      const int unit = UnscaleFromDpi(pixel, dpi);
      ASSERT_LE(ScaleToDpi(unit, dpi), pixel) << "pixel " << pixel << " at " << dpi << " dpi";
      ASSERT_GT(ScaleToDpi(unit + 1, dpi), pixel) << "pixel " << pixel << " at " << dpi << " dpi";
    }
}

TEST(DpiScale, AFormExtentHoldsItsPixelsWhereverItStands) {
  for (const int dpi : kDpis)
    for (int pixels = 0; pixels < 80; ++pixels) {
      const int extent = FormExtentFor(pixels, dpi);
      if (dpi == 96) ASSERT_EQ(extent, pixels);
      for (int left = 0; left < 48; ++left)
        ASSERT_GE(ScaleToDpi(left + extent, dpi) - ScaleToDpi(left, dpi), pixels)
            << pixels << " pixels at " << left << ", " << dpi << " dpi";
    }
}

TEST(DpiScale, PicksTheSetMadeForTheScaleOrTheNearestLarger) {
  const std::pair<int, int> cases[] = {{72, 96},   {96, 96},   {120, 144}, {144, 144},
                                       {168, 192}, {192, 192}, {288, 192}};
  for (const auto& [dpi, set] : cases) EXPECT_EQ(PictureSetFor(dpi), set) << dpi << " dpi";
}

TEST(DpiScale, GaugeFrameIsOneUnitScaled) {
  struct Case {
    int dpi;
    int percent;
    Rect outer, inner;
    int fillRight;
  };
  const Rect revealed{295, 241, 235, 18};
  const Case cases[] = {
      {96, 0, {295, 241, 235, 18}, {296, 242, 233, 16}, 296},
      {96, 50, {295, 241, 235, 18}, {296, 242, 233, 16}, 412},   // 295 + 234 * 50 / 100
      {96, 100, {295, 241, 235, 18}, {296, 242, 233, 16}, 529},  // the whole inner area
      {144, 0, {443, 362, 352, 27}, {444, 363, 350, 24}, 444},
      {144, 100, {443, 362, 352, 27}, {444, 363, 350, 24}, 794},
      {192, 50, {590, 482, 470, 36}, {592, 484, 466, 32}, 824},
  };
  for (const Case& c : cases) {
    const GaugeLayout layout = ScaleGauge(revealed, c.percent, c.dpi);
    const std::string name = std::to_string(c.percent) + "% at " + std::to_string(c.dpi) + " dpi";
    EXPECT_EQ(layout.outer, c.outer) << name;
    EXPECT_EQ(layout.inner, c.inner) << name;
    EXPECT_EQ(layout.fillRight, c.fillRight) << name;
  }
  // While the reveal opens it, the gauge is at first all frame.
  EXPECT_TRUE(ScaleGauge({295, 249, 235, 2}, 0, 144).inner.Empty());
}

// A window whose fonts draw text a pixel taller than the 96-dpi text scaled, as real fonts may.
class ScaledFontHost : public testing::FakeFormHost {
 public:
  explicit ScaledFontHost(int dpi) : dpi_(dpi) {}
  void SetDpi(int dpi) { dpi_ = dpi; }
  Size TextExtent(FontKind font, const std::string& text) override {
    const Size device = DeviceExtent(font, text);
    return {FormExtentFor(device.width, dpi_), FormExtentFor(device.height, dpi_)};
  }
  Size DeviceExtent(FontKind font, const std::string& text) {
    const Size at96 = FakeFormHost::TextExtent(font, text);
    return {ScaleToDpi(at96.width, dpi_), ScaleToDpi(at96.height, dpi_) + (dpi_ == 96 ? 0 : 1)};
  }

 private:
  int dpi_;
};

struct WindowAtScale {
  int dpi;
  Size client;
  Rect install, uninstall, exit, gauge;
  const char* folder;  // of the picture set in resources/
};

const WindowAtScale kScales[] = {
    {96, {638, 342}, {231, 80, 126, 30}, {231, 80, 148, 32}, {304, 120, 50, 33}, {295, 241, 235, 18}, ""},
    {144,
     {957, 513},
     {347, 120, 189, 45},
     {347, 120, 222, 48},
     {456, 180, 75, 50},
     {443, 362, 352, 27},
     "150/"},
    {192,
     {1276, 684},
     {462, 160, 252, 60},
     {462, 160, 296, 64},
     {608, 240, 100, 66},
     {590, 482, 470, 36},
     "200/"},
};

TEST(WindowAtScale, PlacesAndSizesScaleWithTheScreen) {
  for (const WindowAtScale& s : kScales) {
    FakePlatform fakes;
    ScaledFontHost host(s.dpi);
    TForm1 form(host, fakes.platform);
    const std::string name = std::to_string(s.dpi) + " dpi";
    EXPECT_EQ(ScaleSize(form.ClientSize(), s.dpi), s.client) << name;
    EXPECT_EQ(ScaleRect(form.imgInstalar1.BoundsRect(), s.dpi), s.install) << name;
    EXPECT_EQ(ScaleRect(form.imgSalir1.BoundsRect(), s.dpi), s.exit) << name;
    form.ShowInstalledLook();
    EXPECT_EQ(ScaleRect(form.imgDesinstalar1.BoundsRect(), s.dpi), s.uninstall) << name;
    form.EnterInstallBusyLook();
    form.RevealGauge();
    EXPECT_EQ(ScaleRect(form.ProgressBar1.BoundsRect(), s.dpi), s.gauge) << name;
    // Each button's picture in the set made for the scale fills its scaled place exactly.
    const std::pair<const char*, Rect> pictures[] = {
        {"instalar", s.install}, {"desinstalar", s.uninstall}, {"salir", s.exit}};
    for (const auto& [picture, place] : pictures)
      for (const char* suffix : {".bmp", "_gris.bmp"}) {
        const std::string file = std::string(s.folder) + picture + suffix;
        const std::optional<Bitmap> bitmap = ReadBitmap(file);
        ASSERT_TRUE(bitmap) << file;
        EXPECT_EQ((Size{bitmap->width, bitmap->height}), (Size{place.width, place.height})) << file;
      }
  }
}

TEST(WindowAtScale, LabelsKeepTheirPlaceOnTheGauge) {
  for (const WindowAtScale& s : kScales) {
    FakePlatform fakes;
    ScaledFontHost host(s.dpi);
    TForm1 form(host, fakes.platform);
    form.EnterInstallBusyLook();
    form.RevealGauge();
    form.ShowInfoLabel();
    form.ShowStageLabel("Instalando el juego...");
    const std::string name = std::to_string(s.dpi) + " dpi";
    const GaugeLayout gauge = ScaleGauge(form.ProgressBar1.BoundsRect(), 0, s.dpi);
    const Rect info = ScaleRect(form.info.BoundsRect(), s.dpi);
    const Rect stage = ScaleRect(form.Label1.BoundsRect(), s.dpi);
    // info's first row lies on the gauge's bottom frame row; the stage line's box ends right
    // above the gauge's top frame row, and its text keeps to that bottom edge.
    EXPECT_EQ(info.top, gauge.inner.Bottom()) << name;
    EXPECT_LT(info.top, gauge.outer.Bottom()) << name;
    EXPECT_EQ(stage.Bottom(), gauge.outer.top) << name;
    // Both start one unit right of the gauge's left edge: on its inner area's first column.
    EXPECT_EQ(info.left, gauge.inner.left) << name;
    EXPECT_EQ(stage.left, gauge.inner.left) << name;
    // Their boxes hold the text as the screen's font draws it.
    const Size infoText = host.DeviceExtent(FontKind::LabelInfo, form.info.Caption());
    const Size stageText = host.DeviceExtent(FontKind::LabelStage, form.Label1.Caption());
    EXPECT_GE(info.height, infoText.height) << name;
    EXPECT_GE(info.width, infoText.width) << name;
    EXPECT_GE(stage.height, stageText.height) << name;
    EXPECT_GE(stage.width, stageText.width) << name;
  }
}

TEST(WindowAtScale, NewFontsKeepTheStageLineOnTheGauge) {
  FakePlatform fakes;
  ScaledFontHost host(144);
  TForm1 form(host, fakes.platform);
  form.EnterInstallBusyLook();
  form.RevealGauge();
  form.ShowInfoLabel();
  form.ShowStageLabel("Instalando el juego...");
  const int gaugeTop = form.ProgressBar1.Top(), infoTop = form.info.Top();
  const int stageHeight = form.Label1.Height();
  // The window moved to a 100 % monitor, where the text is lower in form units: the stage line
  // keeps its bottom on the gauge's top, info its top on the gauge's bottom frame row.
  host.SetDpi(96);
  form.FontsChanged();
  EXPECT_LT(form.Label1.Height(), stageHeight);
  EXPECT_EQ(form.Label1.Bottom(), gaugeTop);
  EXPECT_EQ(form.info.Top(), infoTop);
}

// --- The stored mask at each scale -------------------------------------------------------------

class ScaledMask : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::uint8_t> blob = ReadResource("mask2.bin");
    const std::optional<RegionView> view = ParseMask(blob.data(), blob.size());
    ASSERT_TRUE(view) << "resources/mask2.bin does not parse";
    mask_ = *view;
  }
  static long long Pixels(const RegionView& region) {
    long long pixels = 0;
    for (const RegionRect& r : region.rects)
      pixels += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    return pixels;
  }
  RegionView mask_;
};

TEST_F(ScaledMask, At96DpiIsTheStoredMaskByteForByte) {
  const std::vector<std::uint8_t> blob = ReadResource("mask2.bin");
  const std::vector<std::uint8_t> stored(blob.begin() + 4, blob.end());
  EXPECT_EQ(RegionBytes(ScaleRegion(mask_, 96)), stored);
}

TEST_F(ScaledMask, StaysBandedWithEveryEdgeScaled) {
  for (const int dpi : kDpis) {
    const RegionView scaled = ScaleRegion(mask_, dpi);
    const std::string name = std::to_string(dpi) + " dpi";
    ASSERT_EQ(scaled.rects.size(), mask_.rects.size()) << name;
    for (std::size_t i = 0; i < scaled.rects.size(); ++i) {
      const RegionRect& from = mask_.rects[i];
      const RegionRect& to = scaled.rects[i];
      ASSERT_EQ(to, (RegionRect{ScaleToDpi(from.left, dpi), ScaleToDpi(from.top, dpi),
                                ScaleToDpi(from.right, dpi), ScaleToDpi(from.bottom, dpi)}))
          << name << ", rectangle " << i;
      if (i == 0) continue;
      const RegionRect& before = scaled.rects[i - 1];
      if (to.top == before.top)
        ASSERT_GT(to.left, before.right) << name << ", rectangle " << i << " touches its left neighbour";
      else
        ASSERT_GE(to.top, before.bottom) << name << ", rectangle " << i << " overlaps the band above";
    }
    EXPECT_EQ(scaled.bounds,
              (RegionRect{ScaleToDpi(mask_.bounds.left, dpi), ScaleToDpi(mask_.bounds.top, dpi),
                          ScaleToDpi(mask_.bounds.right, dpi), ScaleToDpi(mask_.bounds.bottom, dpi)}))
        << name;
  }
  EXPECT_EQ(Pixels(ScaleRegion(mask_, 192)), 4 * Pixels(mask_));
}

TEST_F(ScaledMask, ShowsOnlyTheFigureOfTheSetMadeForTheScale) {
  const Rgb ground{221, 221, 204};
  for (const WindowAtScale& s : kScales) {
    const std::optional<Bitmap> background = ReadBitmap(std::string(s.folder) + "background.bmp");
    ASSERT_TRUE(background) << s.folder << "background.bmp";
    const RegionView scaled = ScaleRegion(mask_, s.dpi);
    for (const RegionRect& r : scaled.rects) {
      ASSERT_TRUE(r.right <= background->width && r.bottom <= background->height &&
                  r.right <= s.client.width && r.bottom <= s.client.height)
          << s.dpi << " dpi";
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          ASSERT_FALSE(background->At(x, y) == ground)
              << s.dpi << " dpi: pixel " << x << "," << y << " is ground";
    }
    // The buttons' places and the gauge lie inside the scaled outline.
    for (const Rect& place : {s.install, s.uninstall, s.exit, s.gauge})
      for (int y = place.top; y < place.Bottom(); ++y) {
        bool covered = false;
        for (const RegionRect& r : scaled.rects)
          covered =
              covered || (r.top <= y && y < r.bottom && r.left <= place.left && place.Right() <= r.right);
        ASSERT_TRUE(covered) << s.dpi << " dpi: row " << y << " of the place at " << place.left << ","
                             << place.top;
      }
  }
}

}  // namespace
}  // namespace qf
