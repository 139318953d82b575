/* A DLL planted beside a program under a system DLL's name: when loaded it leaves a marker file
   "planted-<name>.marker" beside itself, holding the path of the program that loaded it. It exports
   nothing and needs nothing but kernel32, so it loads whoever asks for it. */
#include <windows.h>

#define WIDEN2(x) L##x
#define WIDEN(x) WIDEN2(x)
#define TEXT2(x) #x
#define TEXT1(x) TEXT2(x)

BOOL WINAPI PlantedEntry(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t marker[MAX_PATH + 64];
  DWORD length = GetModuleFileNameW(self, marker, MAX_PATH);
  while (length > 0 && marker[length - 1] != L'\\') --length;
  lstrcpyW(marker + length, L"planted-" WIDEN(TEXT1(PLANTED_NAME)) L".marker");
  wchar_t program[MAX_PATH];
  const DWORD programLength = GetModuleFileNameW(NULL, program, MAX_PATH);
  const HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, program, programLength * sizeof(wchar_t), &written, NULL);
    WriteFile(file, L"\n", sizeof(wchar_t), &written, NULL);
    CloseHandle(file);
  }
  return TRUE;
}
