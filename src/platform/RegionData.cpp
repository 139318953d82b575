#include "platform/RegionData.h"

#include "platform/LittleEndian.h"

namespace qf {
namespace {

constexpr std::size_t kCountSize = 4;
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kRectanglesType = 1;  // RDH_RECTANGLES
constexpr std::uint32_t kRectSize = 16;

// Little-endian whatever the host's order: the blob is a Windows structure.
std::int32_t I32At(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadLe32(p)); }

RegionRect RectAt(const std::uint8_t* p) { return {I32At(p), I32At(p + 4), I32At(p + 8), I32At(p + 12)}; }

}  // namespace

std::optional<RegionView> ParseMask(const std::uint8_t* blob, std::size_t size) {
  if (blob == nullptr || size < kCountSize) return std::nullopt;
  const std::uint64_t n = ReadLe32(blob);
  if (n == 0 || n < kHeaderSize || size - kCountSize < n) return std::nullopt;

  const std::uint8_t* data = blob + kCountSize;
  const std::uint32_t headerSize = ReadLe32(data);
  const std::uint32_t type = ReadLe32(data + 4);
  const std::uint64_t count = ReadLe32(data + 8);
  const std::uint64_t rgnSize = ReadLe32(data + 12);
  // 64-bit arithmetic: a count near 2^28 must not wrap 16 * count around to a small size.
  if (headerSize != kHeaderSize || type != kRectanglesType || rgnSize != kRectSize * count ||
      n != kHeaderSize + rgnSize)
    return std::nullopt;

  RegionView view;
  view.bounds = RectAt(data + 16);
  view.rects.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const RegionRect rect = RectAt(data + kHeaderSize + kRectSize * i);
    if (rect.right < rect.left || rect.bottom < rect.top) return std::nullopt;
    view.rects.push_back(rect);
  }
  return view;
}

std::vector<std::uint8_t> RegionBytes(const RegionView& region) {
  std::vector<std::uint8_t> bytes;
  const auto count = static_cast<std::uint32_t>(region.rects.size());
  bytes.reserve(kHeaderSize + kRectSize * region.rects.size());
  auto put = [&bytes](std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  auto putRect = [&put](const RegionRect& rect) {
    put(static_cast<std::uint32_t>(rect.left));
    put(static_cast<std::uint32_t>(rect.top));
    put(static_cast<std::uint32_t>(rect.right));
    put(static_cast<std::uint32_t>(rect.bottom));
  };
  put(kHeaderSize);
  put(kRectanglesType);
  put(count);
  put(kRectSize * count);
  putRect(region.bounds);
  for (const RegionRect& rect : region.rects) putRect(rect);
  return bytes;
}

std::optional<std::vector<std::uint8_t>> RegionBytesFromMask(const std::uint8_t* blob, std::size_t size) {
  if (!ParseMask(blob, size)) return std::nullopt;
  const std::uint8_t* data = blob + kCountSize;
  return std::vector<std::uint8_t>(data, data + ReadLe32(blob));
}

}  // namespace qf
