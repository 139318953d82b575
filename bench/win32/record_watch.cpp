// record_watch: waits, inside a Wine prefix, until the installation record says the game is
// installed, and says so on stdout at once. The install benchmark times an install by it: one
// process polling the registry through the Wine server costs next to nothing, where a `reg query`
// per poll would start a Wine process each time and take CPU from the installer being timed.
//
//   record_watch [--interval MS] [--timeout S]
//
// Prints "ready" when it runs, then "installed" when HKLM\SOFTWARE\Tarnwick\Quillfen holds
// "Installed" = 1 (a DWORD, in the 64-bit view). Exit code: 0 seen, 1 timed out, 2 bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kGameKey[] = L"SOFTWARE\\Tarnwick\\Quillfen";

bool Installed() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG status =
      RegQueryValueExW(key, L"Installed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value == 1;
}

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // the benchmark takes its time stamp when the line arrives
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD interval = 10;
  ULONGLONG timeoutMs = 600'000;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--interval" && i + 1 < argc) {
      interval = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else if (arg == L"--timeout" && i + 1 < argc) {
      timeoutMs = std::wcstoull(argv[++i], nullptr, 10) * 1000;
    } else {
      std::fputs("usage: record_watch [--interval MS] [--timeout S]\n", stderr);
      return 2;
    }
  }
  Say("ready");
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!Installed()) {
    if (GetTickCount64() >= deadline) return 1;
    Sleep(interval);
  }
  Say("installed");
  return 0;
}
