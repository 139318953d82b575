// wine_costs: what the calls an install makes cost under Wine, one kind at a time, to tell where
// a whole install's time goes beside the engine's own figures (extract_wine).
//
//   wine_costs DIR [FILES] [KIB] [PER_FOLDER]
//
// DIR is a Windows path that exists; the defaults, 2000 files of 100 KiB in folders of 20, are the
// benchmark game's means (Wine looks a new name up in the whole folder, so its size matters).
// Prints one line per kind of call with its mean time in microseconds: a folder's create, a file's
// create, its write (one call of KIB), its close, then one turn of the message loop with nothing queued (what the
// installer does after every progress event), one look at the queue's status (what answering a
// screen reader's calls costs at a report when none came) and one paint of a window of the installer's size
// from a memory picture (what a gauge step costs). Removes the files it made.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Seconds.h"

namespace {

using qf::bench::Now;

void Print(const char* what, double seconds, long long count) {
  std::printf("%-26s %10.1f us  (%lld calls)\n", what, count > 0 ? seconds * 1e6 / count : 0.0, count);
}

void FileCalls(const std::wstring& dir, int files, std::size_t bytes, int perFolder) {
  std::vector<char> data(bytes, 'q');
  std::vector<std::wstring> paths, folders;
  double folder = 0, create = 0, write = 0, close = 0;
  for (int i = 0; i < files; ++i) {
    if (i % perFolder == 0) {
      folders.push_back(dir + L"\\carpeta" + std::to_wstring(i / perFolder));
      const double t = Now();
      CreateDirectoryW(folders.back().c_str(), nullptr);
      folder += Now() - t;
    }
    paths.push_back(folders.back() + L"\\coste" + std::to_wstring(i) + L".dat");
    double t = Now();
    HANDLE file =
        CreateFileW(paths.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    create += Now() - t;
    if (file == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "cannot create %ls (%lu)\n", paths.back().c_str(), GetLastError());
      std::exit(1);
    }
    DWORD written = 0;
    t = Now();
    WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    write += Now() - t;
    t = Now();
    CloseHandle(file);
    close += Now() - t;
  }
  Print("CreateDirectoryW", folder, static_cast<long long>(folders.size()));
  Print("CreateFileW", create, files);
  Print("WriteFile", write, files);
  Print("CloseHandle", close, files);
  for (const std::wstring& path : paths) DeleteFileW(path.c_str());
  for (const std::wstring& path : folders) RemoveDirectoryW(path.c_str());
}

HBITMAP gPicture;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, gPicture);
    BitBlt(dc, 0, 0, 638, 342, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void WindowTurns(int turns) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"WineCosts";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"WineCosts", L"wine_costs", WS_POPUP | WS_VISIBLE, 0, 0, 638, 342, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  HDC screen = GetDC(window);
  gPicture = CreateCompatibleBitmap(screen, 638, 342);
  ReleaseDC(window, screen);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);

  double t = Now();
  for (int i = 0; i < turns; ++i) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  Print("message turn, empty", Now() - t, turns);

  // What answering a screen reader costs at a report when nobody asks: one look at the queue.
  t = Now();
  for (int i = 0; i < turns; ++i) GetQueueStatus(QS_SENDMESSAGE | QS_POSTMESSAGE);
  Print("queue status look", Now() - t, turns);

  t = Now();
  for (int i = 0; i < turns; ++i) {
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
  Print("paint of 638x342", Now() - t, turns);
  DestroyWindow(window);
  DeleteObject(gPicture);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 5) {
    std::fputs("usage: wine_costs DIR [FILES] [KIB] [PER_FOLDER]\n", stderr);
    return 2;
  }
  const int files = argc > 2 ? _wtoi(argv[2]) : 2000;
  const std::size_t kib = argc > 3 ? static_cast<std::size_t>(_wtoi(argv[3])) : 100;
  const int perFolder = argc > 4 ? std::max(1, _wtoi(argv[4])) : 20;
  FileCalls(argv[1], files, kib * 1024, perFolder);
  WindowTurns(2000);
  return 0;
}
