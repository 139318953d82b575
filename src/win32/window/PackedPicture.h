#pragma once
// The installer's pictures as the resources store them: an RCDATA resource holding a 24-bit DIB
// (its BITMAPINFOHEADER, then the pixel rows) compressed with zlib, after the DIB's length in 4
// bytes, little-endian (tools/pack_picture.py makes them from the .bmp files at build time).

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "win32/Gdi.h"

namespace qf {

// A DIB section with the picture, decoded from `data`. Null when the data is not a whole packed
// 24-bit picture: a bad stream, a length other than the stream's, or a header whose pixels do not fit.
gdi::Bitmap DecodePackedPicture(const std::uint8_t* data, std::size_t size);

// The picture with resource id `id` in `module`, decoded. Null when the module has none.
gdi::Bitmap LoadPackedPicture(HMODULE module, int id);

}  // namespace qf
