/* Stands for another program that keeps a file of the game open: a launcher, a virus scanner.
   Usage: e2e_hold_file FILE MARKER SECONDS
   Opens FILE for reading and shares nothing (so it can be neither deleted nor replaced), then makes
   MARKER, an empty file, to say so, and keeps FILE open for SECONDS or until it is killed.
   Exits 2 when FILE cannot be opened. */
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 1;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (held == INVALID_HANDLE_VALUE) return 2;
  HANDLE marker = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  Sleep((DWORD)_wtoi(argv[3]) * 1000);
  CloseHandle(held);
  return 0;
}
