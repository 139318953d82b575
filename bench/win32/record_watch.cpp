// record_watch: waits, inside a Wine prefix, until the installation record says the game is
// installed, and says so on stdout at once. The install benchmark times an install by it: one
// process polling the registry through the Wine server costs next to nothing, where a `reg query`
// per poll would start a Wine process each time and take CPU from the installer being timed.
//
//   record_watch [--interval MS] [--timeout S]
//
// Prints "ready" when it runs, then "installed" when HKLM\SOFTWARE\Tarnwick\Quillfen holds
// "Installed" = 1 (a DWORD, in either registry view: quillfen-setup keeps its record in the 32-bit
// view, the NSIS peer in the 64-bit one). On the way it prints "mark NAME" the first time it
// sees each milestone that both installers pass, so that the time between them shows where an
// install spends it: record-false ("Installed" = 0 written), temp-made (the Temp folder inside the
// installation folder exists), temp-gone (it is removed again: the files are in), first-link
// (Jugar.lnk exists). Exit code: 0 seen, 1 timed out, 2 bad arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr wchar_t kGameKey[] = L"SOFTWARE\\Tarnwick\\Quillfen";

// "Installed" as a DWORD in that view, or -1 while the key or the value is missing.
long long InstalledValueIn(REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return -1;
  }
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG status =
      RegQueryValueExW(key, L"Installed", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : -1;
}

long long InstalledValue() {
  const long long in32 = InstalledValueIn(KEY_WOW64_32KEY);
  return in32 != -1 ? in32 : InstalledValueIn(KEY_WOW64_64KEY);
}

std::wstring Expanded(const wchar_t* path) {
  std::wstring out(MAX_PATH * 2, L'\0');
  const DWORD n = ExpandEnvironmentStringsW(path, out.data(), static_cast<DWORD>(out.size()));
  out.resize(n > 0 && n <= out.size() ? n - 1 : 0);
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);  // the benchmark takes its time stamp when the line arrives
}

// Says the milestone the first time it holds.
void Mark(bool& said, bool holds, const char* line) {
  if (said || !holds) return;
  Say(line);
  said = true;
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
  const std::wstring temp = Expanded(L"%ProgramFiles%\\Tarnwick\\Quillfen\\Temp");
  const std::wstring link =
      Expanded(L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\Tarnwick\\Quillfen\\Jugar.lnk");
  bool recordFalse = false, tempMade = false, tempGone = false, firstLink = false;
  Say("ready");
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const long long installed = InstalledValue();
    const bool tempThere = Exists(temp);
    Mark(recordFalse, installed == 0, "mark record-false");
    Mark(tempMade, tempThere, "mark temp-made");
    Mark(tempGone, tempMade && !tempThere, "mark temp-gone");
    Mark(firstLink, Exists(link), "mark first-link");
    if (installed == 1) break;
    if (GetTickCount64() >= deadline) return 1;
    Sleep(interval);
  }
  Say("installed");
  return 0;
}
