#pragma once
// The window's stored mask, Mask2: a 4-byte little-endian count N, then N bytes of a Windows
// RGNDATA block: a 32-byte header (dwSize 32, iType RDH_RECTANGLES = 1, nCount, nRgnSize =
// 16 * nCount, bounding box), then nCount rectangles of four signed 32-bit values left, top,
// right, bottom (right and bottom exclusive), in client coordinates. Portable: the window host
// hands the bytes to ExtCreateRegion.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qf {

struct RegionRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const RegionRect&) const = default;
};

// A mask's region data, decoded.
struct RegionView {
  RegionRect bounds;              // the header's bounding box, as stored
  std::vector<RegionRect> rects;  // nCount rectangles, in stored order
};

// The decoded region of a stored mask of `size` bytes. Nothing when N is 0 (no mask: the window
// stays a rectangle) or when the blob is malformed: shorter than 4 + N, a header other than the
// one above, nRgnSize not 16 * nCount, N not 32 + nRgnSize, or a rectangle whose right lies left
// of its left or whose bottom lies above its top. Bytes after the N bytes are ignored. Zero
// rectangles are well-formed (an empty region). Never reads outside blob[0, size).
std::optional<RegionView> ParseMask(const std::uint8_t* blob, std::size_t size);

// The RGNDATA bytes for ExtCreateRegion of a region: the header above (with the view's bounding
// box) and its rectangles.
std::vector<std::uint8_t> RegionBytes(const RegionView& region);

// The N bytes of RGNDATA for ExtCreateRegion (size N), under the same rules as ParseMask.
std::optional<std::vector<std::uint8_t>> RegionBytesFromMask(const std::uint8_t* blob, std::size_t size);

}  // namespace qf
