/* A decoy that another program of the user could leave where the installer might copy itself:
 * run, it leaves "ran.txt" beside itself and a line in C:\decoys-ran.txt, and ends. */
#include <windows.h>

static void AppendLine(const wchar_t* path, const wchar_t* line) {
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char text[2 * MAX_PATH + 4];
  int length = WideCharToMultiByte(CP_UTF8, 0, line, -1, text, (int)sizeof text - 2, NULL, NULL);
  if (length > 0) {
    DWORD written = 0;
    text[length - 1] = '\r';
    text[length] = '\n';
    WriteFile(file, text, (DWORD)length + 1, &written, NULL);
  }
  CloseHandle(file);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  AppendLine(L"C:\\decoys-ran.txt", self);
  wchar_t beside[MAX_PATH + 8];
  lstrcpyW(beside, self);
  wchar_t* slash = beside;
  for (wchar_t* c = beside; *c; ++c)
    if (*c == L'\\') slash = c;
  lstrcpyW(slash + 1, L"ran.txt");
  AppendLine(beside, self);
  return 0;
}
