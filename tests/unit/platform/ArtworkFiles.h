#pragma once
// The committed artwork as the tests read it: files of resources/, and its 24-bit bitmaps.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qf {

inline std::vector<std::uint8_t> ReadResource(const std::string& name) {
  std::ifstream in(std::string(QF_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A 24-bit uncompressed BMP without palette, the only kind the window loads.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // top row first
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + i];
  return static_cast<std::int32_t>(v);
}

inline std::optional<Bitmap> ReadBitmap(const std::string& name) {
  const auto file = ReadResource(name);
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  const std::int32_t bitsAt = I32(file, 10), infoSize = I32(file, 14);
  const std::int32_t width = I32(file, 18), height = I32(file, 22);
  const int planesAndBits = I32(file, 26), compression = I32(file, 30), paletteSize = I32(file, 46);
  if (infoSize != 40 || planesAndBits != (24 << 16 | 1) || compression != 0 || paletteSize != 0 ||
      bitsAt != 54 || width <= 0 || height <= 0)
    return std::nullopt;
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (file.size() < bitsAt + stride * height) return std::nullopt;
  Bitmap bitmap{width, height, {}};
  for (int y = 0; y < height; ++y) {
    const std::size_t row = bitsAt + stride * (height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x)
      bitmap.pixels.push_back({file[row + 3 * x + 2], file[row + 3 * x + 1], file[row + 3 * x]});
  }
  return bitmap;
}

constexpr Rgb kGround = {221, 221, 204};
}  // namespace qf
