// picture_load: what making the window's pictures costs at start, the part of start-up that the
// pictures' storage decides. For each installer given, the seven pictures of each set (96, 144 and
// 192 dpi) are made ROUNDS times, the installers taking turns, as the window makes them: bitmaps stored as
// they are (BITMAP resources, read with LoadImage) or packed (zlib-compressed DIBs, decoded).
//
//   picture_load ROUNDS INSTALLER.exe...
//
// Prints, per installer and set, the least and the median milliseconds for the seven pictures, and
// how they are stored.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ResourceIds.h"
#include "Seconds.h"
#include "win32/window/PackedPicture.h"

namespace {

using qf::bench::Now;

// The seven pictures of one set, as the installer stores them; false when one is missing.
bool MakePictures(HMODULE module, int offset, bool packed) {
  bool all = true;
  for (int id = IDB_BACKGROUND; id <= IDB_SALIR_GRIS; ++id) {
    if (packed) {
      all = qf::LoadPackedPicture(module, id + offset) && all;
    } else {
      HANDLE bitmap =
          LoadImageW(module, MAKEINTRESOURCEW(id + offset), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
      all = bitmap && all;
      if (bitmap) DeleteObject(bitmap);
    }
  }
  return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_load ROUNDS INSTALLER.exe...\n");
    return 2;
  }
  const int rounds = std::max(1, _wtoi(argv[1]));
  struct Installer {
    const wchar_t* path;
    HMODULE module;
    bool packed;
  };
  std::vector<Installer> installers;
  for (int i = 2; i < argc; ++i) {
    HMODULE module =
        LoadLibraryExW(argv[i], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
      std::fprintf(stderr, "%ls: cannot be read\n", argv[i]);
      return 1;
    }
    installers.push_back(
        {argv[i], module, FindResourceW(module, MAKEINTRESOURCEW(IDB_BACKGROUND), RT_RCDATA) != nullptr});
  }
  const struct {
    int dpi, offset;
  } sets[] = {{96, 0}, {144, IDB_SCALE150_OFFSET}, {192, IDB_SCALE200_OFFSET}};
  for (const auto& set : sets) {
    // Round by round, one installer after the other, so that a passing load falls on all alike.
    std::vector<std::vector<double>> times(installers.size());
    for (int r = -1; r < rounds; ++r) {
      for (std::size_t i = 0; i < installers.size(); ++i) {
        const double start = Now();
        if (!MakePictures(installers[i].module, set.offset, installers[i].packed)) {
          std::fprintf(stderr, "%ls: pictures of %d dpi missing\n", installers[i].path, set.dpi);
          return 1;
        }
        if (r >= 0) times[i].push_back((Now() - start) * 1e3);  // round -1 warms up
      }
    }
    for (std::size_t i = 0; i < installers.size(); ++i) {
      std::sort(times[i].begin(), times[i].end());
      std::printf("%-8s %3d dpi  least %7.2f ms  median %7.2f ms  %ls\n",
                  installers[i].packed ? "packed" : "bitmaps", set.dpi, times[i].front(),
                  times[i][times[i].size() / 2], installers[i].path);
    }
  }
  for (const Installer& installer : installers) FreeLibrary(installer.module);
  return 0;
}
