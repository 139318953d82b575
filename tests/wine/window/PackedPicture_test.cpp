// The pictures as the installer stores them (zlib-packed DIBs): each one in quillfen-setup.exe
// decodes to exactly the pixels of its .bmp in resources/, and damaged data gives no picture
// rather than a wrong one.

#include "win32/window/PackedPicture.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ResourceIds.h"
#include "win32/Gdi.h"
#include "win32/Utf.h"

namespace qf {
namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// The picture's pixels as 24-bit top-down rows, through GetDIBits; empty for no picture.
std::vector<std::uint8_t> PixelsOf(HBITMAP bitmap, int* width, int* height) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {};
  *width = info.bmWidth;
  *height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = *width;
  format.bmiHeader.biHeight = -*height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<size_t>(((*width * 3 + 3) & ~3) * *height));
  gdi::MemoryDc dc;
  if (GetDIBits(dc.Get(), bitmap, 0, *height, pixels.data(), &format, DIB_RGB_COLORS) != *height) return {};
  return pixels;
}

// A packed picture as tools/pack_picture.py makes one, from a header and its pixel rows.
std::vector<std::uint8_t> Pack(const BITMAPINFOHEADER& header, const std::vector<std::uint8_t>& rows,
                               std::int64_t lengthChange = 0) {
  std::vector<std::uint8_t> dib(sizeof header);
  std::memcpy(dib.data(), &header, sizeof header);
  dib.insert(dib.end(), rows.begin(), rows.end());
  uLongf size = compressBound(static_cast<uLong>(dib.size()));
  std::vector<std::uint8_t> packed(4 + size);
  EXPECT_EQ(compress(packed.data() + 4, &size, dib.data(), static_cast<uLong>(dib.size())), Z_OK);
  packed.resize(4 + size);
  const auto length = static_cast<std::uint32_t>(static_cast<std::int64_t>(dib.size()) + lengthChange);
  for (int i = 0; i < 4; ++i) packed[i] = static_cast<std::uint8_t>(length >> (8 * i));
  return packed;
}

BITMAPINFOHEADER Header(int width, int height, WORD bits = 24) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = BI_RGB;
  return header;
}

TEST(PackedPictureTest, EveryPictureOfTheInstallerIsItsBmpPixelForPixel) {
  HMODULE artwork = LoadLibraryExW(Beside(L"quillfen-setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(artwork) << "quillfen-setup.exe is built beside wine_tests.exe";
  struct Case {
    int id;
    const char* bmp;  // under resources/
  };
  const Case cases[] = {
      {IDB_BACKGROUND, "background.bmp"},
      {IDB_INSTALAR, "instalar.bmp"},
      {IDB_INSTALAR_GRIS, "instalar_gris.bmp"},
      {IDB_DESINSTALAR, "desinstalar.bmp"},
      {IDB_DESINSTALAR_GRIS, "desinstalar_gris.bmp"},
      {IDB_SALIR, "salir.bmp"},
      {IDB_SALIR_GRIS, "salir_gris.bmp"},
      {IDB_BACKGROUND_150, "150/background.bmp"},
      {IDB_INSTALAR_150, "150/instalar.bmp"},
      {IDB_INSTALAR_GRIS_150, "150/instalar_gris.bmp"},
      {IDB_DESINSTALAR_150, "150/desinstalar.bmp"},
      {IDB_DESINSTALAR_GRIS_150, "150/desinstalar_gris.bmp"},
      {IDB_SALIR_150, "150/salir.bmp"},
      {IDB_SALIR_GRIS_150, "150/salir_gris.bmp"},
      {IDB_BACKGROUND_200, "200/background.bmp"},
      {IDB_INSTALAR_200, "200/instalar.bmp"},
      {IDB_INSTALAR_GRIS_200, "200/instalar_gris.bmp"},
      {IDB_DESINSTALAR_200, "200/desinstalar.bmp"},
      {IDB_DESINSTALAR_GRIS_200, "200/desinstalar_gris.bmp"},
      {IDB_SALIR_200, "200/salir.bmp"},
      {IDB_SALIR_GRIS_200, "200/salir_gris.bmp"},
  };
  for (const Case& c : cases) {
    // The source tree through Wine's drive of the Unix root.
    const std::wstring file = L"Z:" + Widen(std::string(QF_RESOURCES_DIR) + "/" + c.bmp);
    gdi::Bitmap expected(static_cast<HBITMAP>(
        LoadImageW(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
    ASSERT_TRUE(expected) << c.bmp << ": the source picture";
    gdi::Bitmap decoded = LoadPackedPicture(artwork, c.id);
    int width = 0, height = 0, expectedWidth = 0, expectedHeight = 0;
    const std::vector<std::uint8_t> pixels = PixelsOf(decoded.Get(), &width, &height);
    const std::vector<std::uint8_t> expectedPixels =
        PixelsOf(expected.Get(), &expectedWidth, &expectedHeight);
    ASSERT_FALSE(pixels.empty()) << c.bmp << ": not decoded";
    EXPECT_EQ(width, expectedWidth) << c.bmp;
    EXPECT_EQ(height, expectedHeight) << c.bmp;
    EXPECT_TRUE(pixels == expectedPixels) << c.bmp << ": other pixels";
  }
  EXPECT_FALSE(LoadPackedPicture(artwork, 999)) << "no such resource";
  FreeLibrary(artwork);
}

TEST(PackedPictureTest, DecodesRowsWithTheirPaddingAndRefusesDamagedData) {
  // 3 x 2, bottom-up: each row 9 bytes of pixels and 3 of padding.
  const std::vector<std::uint8_t> rows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,  //
                                          10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  const std::vector<std::uint8_t> good = Pack(Header(3, 2), rows);
  gdi::Bitmap decoded = DecodePackedPicture(good.data(), good.size());
  int width = 0, height = 0;
  const std::vector<std::uint8_t> pixels = PixelsOf(decoded.Get(), &width, &height);
  ASSERT_EQ(width, 3);
  ASSERT_EQ(height, 2);
  // PixelsOf reads top-down: the second stored row comes first.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 9),
            std::vector<std::uint8_t>(rows.begin() + 12, rows.begin() + 21));
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 12, pixels.begin() + 21),
            std::vector<std::uint8_t>(rows.begin(), rows.begin() + 9));

  std::vector<std::uint8_t> truncated = good;
  truncated.resize(good.size() - 5);
  std::vector<std::uint8_t> flipped = good;
  flipped[good.size() / 2] ^= 0x55;
  const std::vector<std::uint8_t> shortRows(rows.begin(), rows.end() - 12);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
  };
  const Case damaged[] = {
      {"empty", {}},
      {"a length only", std::vector<std::uint8_t>(good.begin(), good.begin() + 4)},
      {"a truncated stream", truncated},
      {"a damaged stream", flipped},
      {"a length one more than the stream's", Pack(Header(3, 2), rows, 1)},
      {"a length one less than the stream's", Pack(Header(3, 2), rows, -1)},
      {"a header that claims more rows than stored", Pack(Header(3, 2), shortRows)},
      {"a header that claims fewer rows than stored", Pack(Header(3, 1), rows)},
      {"32 bits a pixel", Pack(Header(3, 2, 32), rows)},
      {"no width", Pack(Header(0, 2), rows)},
      {"a huge length", Pack(Header(3, 2), rows, 0x7fffffff)},
  };
  for (const Case& c : damaged) EXPECT_FALSE(DecodePackedPicture(c.data.data(), c.data.size())) << c.name;
}

}  // namespace
}  // namespace qf
