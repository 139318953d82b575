// The stored window mask: decoding Mask2 blobs, and the committed mask against the committed
// background picture it was cut for.
#include "platform/RegionData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <queue>
#include <string>

#include "unit/platform/ArtworkFiles.h"

namespace qf {
namespace {

// Writes v little-endian at bytes[at] to bytes[at + 3], low byte first, so 0x01020304 becomes 04
// 03 02 01; the four bytes must already exist.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Grows the vector by four bytes and fills them, so a blob is built field by field in the order of
// the calls.
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes, bytes.size() - 4, v);
}

// Each coordinate goes out as its 32-bit two's complement, so -5 is stored as 0xFFFFFFFB and reads
// back as -5.
void AppendRect(std::vector<std::uint8_t>& bytes, const RegionRect& r) {
  for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) AppendU32(bytes, static_cast<std::uint32_t>(v));
}

// A well-formed blob: count, RGNDATA header, rectangles.
std::vector<std::uint8_t> MaskOf(const std::vector<RegionRect>& rects, const RegionRect& bounds) {
  std::vector<std::uint8_t> blob;
  // Each rectangle takes 16 bytes; for kTwoRects nRgnSize is 32, the leading count 64, and the
  // whole blob 68 bytes.
  const auto rgnSize = static_cast<std::uint32_t>(16 * rects.size());
  // The leading count covers the 32-byte header plus the rectangles, not the count itself.
  AppendU32(blob, 32 + rgnSize);
  // Header size 32, type 1, rectangle count and rectangle bytes, followed by the 16-byte bounds,
  // fill the 32 header bytes the count reserves.
  AppendU32(blob, 32);
  AppendU32(blob, 1);
  AppendU32(blob, static_cast<std::uint32_t>(rects.size()));
  AppendU32(blob, rgnSize);
  AppendRect(blob, bounds);
  for (const auto& r : rects) AppendRect(blob, r);
  return blob;
}

// Two bands: a 2x1 strip over a 1x1 pixel.
const std::vector<RegionRect> kTwoRects = {{10, 20, 12, 21}, {10, 21, 11, 22}};
// The union of both rectangles; right and bottom are exclusive, which is why {10, 20, 12, 21} is a
// 2x1 strip.
const RegionRect kTwoRectsBounds = {10, 20, 12, 22};

// Offsets in the blob.
constexpr std::size_t kN = 0, kHeaderSize = 4, kType = 8, kCount = 12, kRgnSize = 16, kFirstRect = 36;

TEST(RegionData, WellFormedBlobGivesItsRegionDataAndIgnoresTrailingBytes) {
  std::vector<std::uint8_t> blob = MaskOf(kTwoRects, kTwoRectsBounds);
  // The expected region bytes are the blob after its 4-byte count, exactly N bytes long; the
  // padding pushed next lies past N and must not appear in them.
  const std::vector<std::uint8_t> rgndata(blob.begin() + 4, blob.end());
  blob.push_back(0xEE);  // padding after the region data

  // Both decoders must accept the same blob: one gives the raw region bytes, the other the bounds
  // and rectangles.
  const auto bytes = RegionBytesFromMask(blob.data(), blob.size());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, rgndata);
  const auto view = ParseMask(blob.data(), blob.size());
  ASSERT_TRUE(view);
  EXPECT_EQ(view->bounds, kTwoRectsBounds);
  EXPECT_EQ(view->rects, kTwoRects);
}

TEST(RegionData, NegativeCoordinatesAndZeroRectanglesAreWellFormed) {
  const struct {
    const char* name;
    std::vector<RegionRect> rects;
  } cases[] = {
      {"a rectangle left of and above the origin", {{-5, -7, -1, -2}}},
      {"an empty region", {}},
      {"an empty rectangle", {{4, 4, 4, 9}}},
  };
  // Zero rectangles give a 36-byte blob with N 32 and nRgnSize 0; the rectangle {4, 4, 4, 9} has
  // zero width and is still well formed.
  for (const auto& c : cases) {
    // The same bounds serve every case and are not compared with the rectangles here.
    const auto blob = MaskOf(c.rects, {-5, -7, 4, 9});
    const auto view = ParseMask(blob.data(), blob.size());
    ASSERT_TRUE(view) << c.name;
    EXPECT_EQ(view->rects, c.rects) << c.name;
    EXPECT_TRUE(RegionBytesFromMask(blob.data(), blob.size())) << c.name;
  }
}

TEST(RegionData, NoMaskOrMalformedBlobGivesNoRegion) {
  const auto good = MaskOf(kTwoRects, kTwoRectsBounds);
  // Copies the good blob and overwrites one 32-bit field, so each case differs from a valid blob
  // in a single place.
  const auto with = [&](std::size_t at, std::uint32_t v) {
    auto blob = good;
    PutU32(blob, at, v);
    return blob;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> blob;
  } cases[] = {
      {"empty blob", {}},
      {"count cut short", {0x40, 0x00, 0x00}},
      {"count 0", {0, 0, 0, 0}},
      {"count 0 followed by region data", with(kN, 0)},
      {"region data cut short by one byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"count only", std::vector<std::uint8_t>(good.begin(), good.begin() + 4)},
      {"count larger than the blob", with(kN, 0x7FFFFFF0)},
      {"count smaller than a header", with(kN, 16)},
      {"count past the rectangles",
       [&] {
         // N 80 claims three rectangles and the blob is grown to 84 bytes to hold them, while
         // nCount and nRgnSize still say two.
         auto blob = with(kN, 32 + 48);
         blob.resize(4 + 32 + 48);
         return blob;
       }()},
      {"count short of the rectangles", with(kN, 32 + 16)},
      {"header size 40", with(kHeaderSize, 40)},
      {"header size 0", with(kHeaderSize, 0)},
      {"type 0", with(kType, 0)},
      {"type 2", with(kType, 2)},
      {"nRgnSize not 16 per rectangle", with(kRgnSize, 31)},
      {"more rectangles counted than stored", with(kCount, 3)},
      // 16 * 2^28 is 2^32, which wraps to 0 in 32 bits and would match nRgnSize 0 and N 32.
      {"rectangle count that wraps 16 * nCount",
       [&] {
         auto blob = with(kCount, 0x10000000);
         PutU32(blob, kRgnSize, 0);
         PutU32(blob, kN, 32);
         return blob;
       }()},
      {"right left of left", with(kFirstRect + 8, 9)},
      {"bottom above top", with(kFirstRect + 12, 19)},
      {"inverted second rectangle", with(kFirstRect + 16 + 12, 0xFFFFFFFF)},
  };
  // Every case must be refused by both decoders alike.
  for (const auto& c : cases) {
    EXPECT_FALSE(ParseMask(c.blob.data(), c.blob.size())) << c.name;
    EXPECT_FALSE(RegionBytesFromMask(c.blob.data(), c.blob.size())) << c.name;
  }
  // A null pointer with length 0 must give no region.
  EXPECT_FALSE(RegionBytesFromMask(nullptr, 0));
}

// --- The committed artwork -------------------------------------------------------------------

constexpr int kClientWidth = 638, kClientHeight = 342;

// Loads the committed mask and background, stopping the test if either fails to decode, then marks
// the mask's pixels on a grid the size of the client area.
class RegionMaskArtwork : public ::testing::Test {
 protected:
  void SetUp() override {
    blob_ = ReadResource("mask2.bin");
    auto view = ParseMask(blob_.data(), blob_.size());
    ASSERT_TRUE(view) << "resources/mask2.bin does not parse";
    view_ = std::move(*view);
    auto background = ReadBitmap("background.bmp");
    ASSERT_TRUE(background) << "resources/background.bmp is not a 24-bit uncompressed BMP";
    background_ = std::move(*background);
    // One flag per client pixel, row by row: pixel (x, y) is at y * 638 + x.
    inside_.assign(static_cast<std::size_t>(kClientWidth) * kClientHeight, false);
    // Each rectangle is clipped to the client area first, so one lying partly outside marks only
    // its inside pixels and no index passes the grid's end.
    for (const auto& r : view_.rects)
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, kClientHeight); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, kClientWidth); ++x)
          inside_[y * kClientWidth + x] = true;
  }

  // Any point off the 638 by 342 client area counts as outside, whatever the rectangles say.
  bool Contains(int x, int y) const {
    return x >= 0 && y >= 0 && x < kClientWidth && y < kClientHeight && inside_[y * kClientWidth + x];
  }

  std::vector<std::uint8_t> blob_;
  RegionView view_;
  Bitmap background_;
  std::vector<bool> inside_;  // client pixels in the region
};

TEST_F(RegionMaskArtwork, IsBandedAsWindowsKeepsARegion) {
  ASSERT_FALSE(view_.rects.empty());
  // The committed file must be exactly count, header and rectangles: trailing bytes, which the
  // decoder ignores, would fail here.
  EXPECT_EQ(blob_.size(), 4 + 32 + 16 * view_.rects.size());
  // box starts as the first rectangle and grows to the union of all, to be compared with the
  // header's bounds at the end.
  RegionRect box = view_.rects.front();
  const RegionRect* bandStart = &view_.rects.front();
  for (std::size_t i = 0; i < view_.rects.size(); ++i) {
    const RegionRect& r = view_.rects[i];
    const std::string where = "rectangle " + std::to_string(i);
    EXPECT_LT(r.left, r.right) << where;
    EXPECT_LT(r.top, r.bottom) << where;
    box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
           std::max(box.bottom, r.bottom)};
    // A rectangle whose top equals the band's first top must share its predecessor's bottom and
    // start strictly right of its right edge, since touching spans would make one rectangle.
    if (i > 0 && r.top == bandStart->top) {  // same band: same rows, left to right, apart
      const RegionRect& left = view_.rects[i - 1];
      EXPECT_EQ(r.bottom, left.bottom) << where;
      EXPECT_GT(r.left, left.right) << where << ": touches or overlaps its left neighbour";
      continue;
    }
    // Otherwise a new band begins; it may not start above the bottom of the previous band's first
    // rectangle.
    if (i > 0) {  // a new band starts below the last one
      EXPECT_GE(r.top, bandStart->bottom) << where;
      bandStart = &r;
    }
  }
  EXPECT_EQ(view_.bounds, box) << "the header's bounding box is not the rectangles' extent";
}

TEST_F(RegionMaskArtwork, MergesIdenticalNeighbouringRowsIntoOneBand) {
  // Bands as [first, last) index ranges.
  std::vector<std::pair<std::size_t, std::size_t>> bands;
  // Consecutive rectangles with equal tops form one band: tops 0, 0, 3 give bands [0, 2) and [2,
  // 3).
  for (std::size_t i = 0; i < view_.rects.size(); ++i) {
    if (bands.empty() || view_.rects[i].top != view_.rects[bands.back().first].top)
      bands.push_back({i, i + 1});
    else
      bands.back().second = i + 1;
  }
  for (std::size_t b = 1; b < bands.size(); ++b) {
    const auto& [f0, l0] = bands[b - 1];
    const auto& [f1, l1] = bands[b];
    // Only a band starting where the previous one ends and holding as many spans can repeat it;
    // any other pair is skipped.
    if (view_.rects[f0].bottom != view_.rects[f1].top || l0 - f0 != l1 - f1) continue;
    bool sameSpans = true;
    // Spans are compared by index, which holds because each band is ordered left to right.
    for (std::size_t k = 0; k < l0 - f0; ++k)
      sameSpans = sameSpans && view_.rects[f0 + k].left == view_.rects[f1 + k].left &&
                  view_.rects[f0 + k].right == view_.rects[f1 + k].right;
    EXPECT_FALSE(sameSpans) << "bands at rows " << view_.rects[f0].top << " and " << view_.rects[f1].top
                            << " have the same spans";
  }
}

TEST_F(RegionMaskArtwork, ShowsOnlyTheFigureWithinThePictureAndTheClientArea) {
  // The picture is 635 by 345 while the client area is 638 by 342.
  ASSERT_EQ(background_.width, 635);
  ASSERT_EQ(background_.height, 345);
  EXPECT_EQ(background_.At(0, background_.height - 1), kGround) << "the lower-left pixel is the ground";
  // The picture's lowest 3 rows are cut off by the client area; the rightmost 3 client columns
  // have no picture.
  const int right = std::min(background_.width, kClientWidth);
  const int bottom = std::min(background_.height, kClientHeight);
  for (const auto& r : view_.rects) {
    // Stopping at the first out-of-range rectangle keeps the pixel loop below from reading outside
    // the picture.
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= right && r.bottom <= bottom)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        ASSERT_FALSE(background_.At(x, y) == kGround) << "pixel " << x << "," << y << " is ground";
  }
}

TEST_F(RegionMaskArtwork, LeavesOutOnlyTheFiguresOutermostEdgePixels) {
  // Every figure pixel the mask leaves out touches the ground: it is an edge pixel.
  for (int y = 0; y < background_.height; ++y) {
    for (int x = 0; x < background_.width; ++x) {
      // Pixels below the client area, rows 342 to 344, are never in the mask and so are checked
      // here too.
      if (background_.At(x, y) == kGround || Contains(x, y)) continue;
      bool touchesGround = false;
      // The 3 by 3 neighbourhood includes the pixel itself; a neighbour off the picture counts as
      // ground, so pixels on the picture's border always pass.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          touchesGround = touchesGround || nx < 0 || ny < 0 || nx >= background_.width ||
                          ny >= background_.height || background_.At(nx, ny) == kGround;
        }
      ASSERT_TRUE(touchesGround) << "figure pixel " << x << "," << y << " lies outside the mask";
    }
  }
}

TEST_F(RegionMaskArtwork, FigureHasTwoOpenings) {
  // Ground not reachable from the picture's border lies in an opening of the figure.
  const int w = background_.width, h = background_.height;
  std::vector<int> label(static_cast<std::size_t>(w) * h, 0);  // 0 unseen, 1 outside, 2.. openings
  // Breadth-first flood over ground pixels joined by their four side neighbours; each pixel
  // reached gets mark and is queued once.
  const auto fill = [&](int sx, int sy, int mark) {
    std::queue<std::pair<int, int>> todo;
    todo.push({sx, sy});
    // The seed is marked without a ground test; only neighbours are tested.
    label[sy * w + sx] = mark;
    while (!todo.empty()) {
      const auto [x, y] = todo.front();
      todo.pop();
      for (const auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[ny * w + nx] != 0) continue;
        if (!(background_.At(nx, ny) == kGround)) continue;
        label[ny * w + nx] = mark;
        todo.push({nx, ny});
      }
    }
  };
  // The ground around the figure is taken as the region joined to the lower-left pixel, which
  // another test asserts is ground.
  fill(0, h - 1, 1);
  int openings = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (label[y * w + x] == 0 && background_.At(x, y) == kGround) fill(x, y, 2 + openings++);
  EXPECT_EQ(openings, 2);
}

TEST_F(RegionMaskArtwork, CoversTheButtonPlacesTheGaugeAndTheLabelRows) {
  const struct {
    const char* name;
    int left, top, right, bottom;
  } places[] = {
      {"Install place with the wider Uninstall picture", 231, 80, 231 + 148, 80 + 32},
      {"Install picture", 231, 80, 231 + 126, 80 + 30},
      {"Exit place", 304, 120, 304 + 50, 120 + 33},
      {"gauge, revealed", 295, 241, 295 + 235, 241 + 18},
      {"stage label row", 296, 228, 296 + 200, 228 + 13},
      {"status label row", 296, 258, 296 + 200, 258 + 13},
  };
  // The first place is the size of the Uninstall picture, 148 by 32, at the spot where the 126 by
  // 30 Install picture also sits.
  for (const auto& p : places)
    for (int y = p.top; y < p.bottom; ++y)
      for (int x = p.left; x < p.right; ++x)
        ASSERT_TRUE(Contains(x, y)) << p.name << ": pixel " << x << "," << y << " is outside the mask";
}

TEST_F(RegionMaskArtwork, ButtonPlacesLieOnTheButtonsGroundColour) {
  // The pictures are drawn opaque: where the figure differs from their ground, a box shows.
  const struct {
    const char* file;
    int left, top;
  } buttons[] = {{"instalar.bmp", 231, 80}, {"desinstalar.bmp", 231, 80}, {"salir.bmp", 304, 120}};
  for (const auto& b : buttons) {
    const auto picture = ReadBitmap(b.file);
    ASSERT_TRUE(picture) << b.file;
    // The picture's ground colour is its top-left pixel; only the background beneath it is
    // compared, never the picture's other pixels.
    const Rgb ground = picture->At(0, 0);
    for (int y = 0; y < picture->height; ++y)
      for (int x = 0; x < picture->width; ++x)
        ASSERT_EQ(background_.At(b.left + x, b.top + y), ground) << b.file << " at " << x << "," << y;
  }
}

TEST(RegionArtwork, ButtonPicturesHaveTheirPlacesSizes) {
  const struct {
    const char* file;
    int width, height;
  } pictures[] = {
      {"instalar.bmp", 126, 30},         {"instalar_gris.bmp", 126, 30}, {"desinstalar.bmp", 148, 32},
      {"desinstalar_gris.bmp", 148, 32}, {"salir.bmp", 50, 33},          {"salir_gris.bmp", 50, 33},
  };
  // These sizes match the places covered above; each grey picture has its normal picture's size.
  for (const auto& p : pictures) {
    const auto bitmap = ReadBitmap(p.file);
    ASSERT_TRUE(bitmap) << p.file << " is not a 24-bit uncompressed BMP";
    EXPECT_EQ(bitmap->width, p.width) << p.file;
    EXPECT_EQ(bitmap->height, p.height) << p.file;
  }
}

}  // namespace
}  // namespace qf
