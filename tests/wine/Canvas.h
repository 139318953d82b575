#pragma once
// A 32-bit top-down DIB in a memory DC, for tests that paint and read the pixels back.

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/Geometry.h"
#include "win32/Gdi.h"

namespace qf {

inline constexpr Color kSentinel{0, 200, 0};  // "nothing was drawn here"
inline constexpr Color kBlack{0, 0, 0};

inline std::string Show(Color c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A 32-bit top-down DIB selected into a memory DC, with pixel access.
class Canvas {
 public:
  Canvas(int width, int height, Color fill = kSentinel) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<std::uint32_t*>(bits);
    previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    Fill(fill);
  }
  ~Canvas() { SelectObject(dc_.Get(), previous_); }

  HDC Dc() const { return dc_.Get(); }
  void Fill(Color color) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = (color.r << 16) | (color.g << 8) | color.b;
  }
  Color At(int x, int y) const {
    GdiFlush();
    const std::uint32_t pixel = bits_[y * width_ + x];
    return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
            static_cast<std::uint8_t>(pixel)};
  }
  // Copies a bitmap in at its natural size, its top-left corner at x, y.
  void Blit(HBITMAP source, int x = 0, int y = 0) {
    BITMAP info{};
    GetObjectW(source, sizeof info, &info);
    gdi::MemoryDc sourceDc;
    gdi::Selection select(sourceDc.Get(), source);
    BitBlt(dc_.Get(), x, y, info.bmWidth, info.bmHeight, sourceDc.Get(), 0, 0, SRCCOPY);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_, height_;
  gdi::MemoryDc dc_;
  gdi::Bitmap bitmap_;
  std::uint32_t* bits_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

}  // namespace qf
