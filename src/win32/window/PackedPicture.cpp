#include "win32/window/PackedPicture.h"

#include <zlib.h>

namespace qf {

namespace {

// More than the 200 % background (2.6 MB): a larger length is a damaged resource, not a picture.
constexpr std::uint32_t kMaxDibBytes = 64u << 20;

}  // namespace

gdi::Bitmap DecodePackedPicture(const std::uint8_t* data, std::size_t size) {
  if (!data || size <= 4 || size - 4 > 0xFFFFFFFFu) return {};
  const std::uint32_t length =
      data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  if (length < sizeof(BITMAPINFOHEADER) || length > kMaxDibBytes) return {};
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return {};
  struct End {
    z_stream* stream;
    ~End() { inflateEnd(stream); }
  } end{&stream};
  stream.next_in = const_cast<Bytef*>(data + 4);
  stream.avail_in = static_cast<uInt>(size - 4);

  // The header first, then the pixels straight into the bitmap: no copy of the picture in between.
  BITMAPINFOHEADER header{};
  stream.next_out = reinterpret_cast<Bytef*>(&header);
  stream.avail_out = sizeof header;
  const int headerResult = inflate(&stream, Z_SYNC_FLUSH);
  if ((headerResult != Z_OK && headerResult != Z_STREAM_END) || stream.avail_out != 0) return {};
  if (header.biSize != sizeof header || header.biPlanes != 1 || header.biBitCount != 24 ||
      header.biCompression != BI_RGB || header.biWidth <= 0 || header.biWidth > 0x4000 ||
      header.biHeight == 0 || header.biHeight > 0x4000 || header.biHeight < -0x4000)
    return {};
  const std::size_t stride = (static_cast<std::size_t>(header.biWidth) * 3 + 3) & ~std::size_t{3};
  const std::size_t rows = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  if (sizeof header + stride * rows != length) return {};

  BITMAPINFO format{};
  format.bmiHeader = header;
  void* bits = nullptr;
  gdi::Bitmap bitmap(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return {};
  stream.next_out = static_cast<Bytef*>(bits);
  stream.avail_out = static_cast<uInt>(stride * rows);
  // The whole stream, ending exactly where the pixels do.
  if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.avail_out != 0 || stream.avail_in != 0) return {};
  return bitmap;
}

gdi::Bitmap LoadPackedPicture(HMODULE module, int id) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  if (!resource) return {};
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return DecodePackedPicture(static_cast<const std::uint8_t*>(data), SizeofResource(module, resource));
}

}  // namespace qf
