// e2e_probe: looks at the installer's windows from outside, as an accessibility tool would. The
// end-to-end tests run it with wine64 in the installer's own prefix while the installer runs.
//
//   e2e_probe windows  [filter]            every top-level window, one JSON object a line
//   e2e_probe controls  filter             the child controls of the first matching window
//   e2e_probe wait      filter [--timeout MS]   waits until a matching window is visible; prints it
//   e2e_probe gone      filter [--timeout MS]   waits until no matching window is left
//   e2e_probe press-ok  filter [--timeout MS]   waits for the dialog, presses its OK button
//   e2e_probe region    filter [--rects]   the window's region (GetWindowRgn): type, count, box
//   e2e_probe close     filter             posts the taskbar's close (SC_CLOSE) and WM_CLOSE to it
//   e2e_probe query-end-session filter     asks it as a log-off does; prints {"answer": true|false}
//   e2e_probe accessible filter            the window's accessible object (AccessibleObjectFromWindow,
//                                          client area) and its children: name, role, state, value,
//                                          location; child 0 is the object itself
//   e2e_probe watch-accessible filter [--timeout MS]   reads the accessible tree again and again, as
//                                          a screen reader follows a window (each child's role, the
//                                          progress bar's name, value and state), until the window is
//                                          gone or the time is up: one line a reading with its time,
//                                          how long it took, its calls, and the progress bar's row
//
// filter: --title TEXT (exact) | --contains TEXT | --class NAME | --hwnd 0xHEX, combined with "and".
// Exit code: 0 done, 1 no such window or timed out, 2 bad arguments.
#include <windows.h>
// After <windows.h>: the accessibility declarations.
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string Json(const std::wstring& w) {
  std::string out = "\"";
  for (unsigned char c : Utf8(w)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string Json(const RECT& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
  return buf;
}

std::string Json(bool b) { return b ? "true" : "false"; }

std::string Hex(HWND h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\"0x%llx\"",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(h)));
  return buf;
}

void PrintLine(const std::string& line) {
  std::string s = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

// The window's text. Another process's control answers WM_GETTEXT; a hung one must not hang us.
std::wstring TextOf(HWND h) {
  DWORD_PTR len = 0;
  if (SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len)) {
    std::wstring text(len + 1, L'\0');
    DWORD_PTR got = 0;
    if (SendMessageTimeoutW(h, WM_GETTEXT, len + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                            2000, &got)) {
      text.resize(got);
      return text;
    }
  }
  wchar_t buf[1024] = {};
  GetWindowTextW(h, buf, 1024);
  return buf;
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 256);
  return buf;
}

struct Filter {
  std::wstring title, contains, cls;
  HWND hwnd = nullptr;
  bool any = false;

  bool Matches(HWND h) const {
    if (hwnd && h != hwnd) return false;
    if (!cls.empty() && ClassOf(h) != cls) return false;
    if (!title.empty() || !contains.empty()) {
      wchar_t buf[1024] = {};
      GetWindowTextW(h, buf, 1024);
      if (!title.empty() && title != buf) return false;
      if (!contains.empty() && !std::wcsstr(buf, contains.c_str())) return false;
    }
    return true;
  }
};

// An enumeration callback must have the system's calling convention, which a lambda lacks on i686.
BOOL CALLBACK CollectWindow(HWND h, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevel(const Filter& f) {
  std::vector<HWND> all, found;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND h : all)
    if (f.Matches(h)) found.push_back(h);
  return found;
}

std::string DescribeTop(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return "{\"hwnd\": " + Hex(h) + ", \"title\": " + Json(TextOf(h)) + ", \"class\": " + Json(ClassOf(h)) +
         ", \"rect\": " + Json(r) + ", \"visible\": " + Json(IsWindowVisible(h) != FALSE) +
         ", \"enabled\": " + Json(IsWindowEnabled(h) != FALSE) + ", \"pid\": " + std::to_string(pid) + "}";
}

std::string DescribeChild(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return "{\"hwnd\": " + Hex(h) + ", \"class\": " + Json(ClassOf(h)) +
         ", \"id\": " + std::to_string(GetDlgCtrlID(h)) + ", \"text\": " + Json(TextOf(h)) +
         ", \"rect\": " + Json(r) + ", \"visible\": " + Json(IsWindowVisible(h) != FALSE) +
         ", \"enabled\": " + Json(IsWindowEnabled(h) != FALSE) + "}";
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Polls until a visible matching window exists; nullptr when the time runs out.
HWND WaitFor(const Filter& f, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    for (HWND h : TopLevel(f))
      if (IsWindowVisible(h)) return h;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(50);
  }
}

bool WaitGone(const Filter& f, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    bool left = false;
    for (HWND h : TopLevel(f)) left = left || IsWindowVisible(h);
    if (!left) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

HWND OkButton(HWND dialog) {
  HWND byText = nullptr;
  for (HWND c : Children(dialog)) {
    if (_wcsicmp(ClassOf(c).c_str(), L"Button") != 0) continue;
    if (GetDlgCtrlID(c) == IDOK) return c;
    if (!byText && TextOf(c) == L"OK") byText = c;
  }
  return byText;
}

int PressOk(const Filter& f, DWORD timeoutMs) {
  HWND dialog = WaitFor(f, timeoutMs);
  if (!dialog) return 1;
  HWND ok = OkButton(dialog);
  if (!ok) {
    PrintLine("{\"error\": \"no OK button\", \"window\": " + DescribeTop(dialog) + "}");
    return 1;
  }
  PrintLine(DescribeTop(dialog));
  DWORD_PTR unused = 0;
  SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &unused);
  // A click sent to another process's button may not take; the dialog's own IDOK command does.
  DWORD start = GetTickCount();
  while (IsWindow(dialog) && IsWindowVisible(dialog) && GetTickCount() - start < 1500) Sleep(50);
  if (IsWindow(dialog) && IsWindowVisible(dialog))
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ok), BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  return 0;
}

struct RgnDeleter {
  void operator()(HRGN r) const { DeleteObject(r); }
};

int Region(HWND h, bool withRects) {
  std::unique_ptr<std::remove_pointer_t<HRGN>, RgnDeleter> rgn(CreateRectRgn(0, 0, 0, 0));
  int type = GetWindowRgn(h, rgn.get());
  const char* name = type == NULLREGION      ? "null"
                     : type == SIMPLEREGION  ? "simple"
                     : type == COMPLEXREGION ? "complex"
                                             : "none";
  std::string line = std::string("{\"type\": \"") + name + "\"";
  if (type == SIMPLEREGION || type == COMPLEXREGION) {
    DWORD size = GetRegionData(rgn.get(), 0, nullptr);
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (size && GetRegionData(rgn.get(), size, data)) {
      line += ", \"rects\": " + std::to_string(data->rdh.nCount) + ", \"bbox\": " + Json(data->rdh.rcBound);
      if (withRects) {
        auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
        line += ", \"list\": [";
        for (DWORD i = 0; i < data->rdh.nCount; ++i) line += (i ? ", " : "") + Json(rects[i]);
        line += "]";
      }
    }
  }
  PrintLine(line + "}");
  return 0;
}

std::string Bstr(HRESULT hr, BSTR text) {
  std::string out = SUCCEEDED(hr) && text ? Json(std::wstring(text, SysStringLen(text))) : "null";
  if (text) SysFreeString(text);
  return out;
}

const char* RoleName(long role) {
  switch (role) {
    case ROLE_SYSTEM_CLIENT:
      return "client";
    case ROLE_SYSTEM_WINDOW:
      return "window";
    case ROLE_SYSTEM_PUSHBUTTON:
      return "push button";
    case ROLE_SYSTEM_PROGRESSBAR:
      return "progress bar";
    case ROLE_SYSTEM_STATICTEXT:
      return "static text";
    case ROLE_SYSTEM_GRAPHIC:
      return "graphic";
    case ROLE_SYSTEM_DIALOG:
      return "dialog";
    default:
      return "other";
  }
}

std::string StateNames(long state) {
  static const struct {
    long bit;
    const char* name;
  } kStates[] = {
      {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_FOCUSED, "focused"},
      {STATE_SYSTEM_FOCUSABLE, "focusable"},     {STATE_SYSTEM_INVISIBLE, "invisible"},
      {STATE_SYSTEM_READONLY, "read-only"},      {STATE_SYSTEM_OFFSCREEN, "off-screen"},
      {STATE_SYSTEM_PRESSED, "pressed"},         {STATE_SYSTEM_DEFAULT, "default"},
  };
  std::string out = "[";
  for (const auto& s : kStates)
    if (state & s.bit) out += std::string(out.size() > 1 ? ", " : "") + "\"" + s.name + "\"";
  return out + "]";
}

std::string DescribeAccessible(IAccessible* acc, long id) {
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  child.lVal = id;
  BSTR text = nullptr;
  std::string line = "{\"child\": " + std::to_string(id);
  HRESULT hr = acc->get_accName(child, &text);
  line += ", \"name\": " + Bstr(hr, text);
  text = nullptr;
  hr = acc->get_accValue(child, &text);
  line += ", \"value\": " + Bstr(hr, text);
  VARIANT role, state;
  VariantInit(&role);
  VariantInit(&state);
  long roleId = 0, stateBits = 0;
  if (SUCCEEDED(acc->get_accRole(child, &role)) && role.vt == VT_I4) roleId = role.lVal;
  if (SUCCEEDED(acc->get_accState(child, &state)) && state.vt == VT_I4) stateBits = state.lVal;
  VariantClear(&role);
  VariantClear(&state);
  line += ", \"role\": " + std::to_string(roleId) + ", \"role_name\": \"" + RoleName(roleId) + "\"";
  line += ", \"state\": " + std::to_string(stateBits) + ", \"states\": " + StateNames(stateBits);
  long left = 0, top = 0, width = 0, height = 0;
  if (SUCCEEDED(acc->accLocation(&left, &top, &width, &height, child))) {
    RECT r{left, top, left + width, top + height};
    line += ", \"rect\": " + Json(r);
  }
  text = nullptr;
  hr = acc->get_accDefaultAction(child, &text);
  line += ", \"action\": " + Bstr(hr, text);
  return line + "}";
}

int Accessible(HWND h) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  IAccessible* acc = nullptr;
  int code = 1;
  if (SUCCEEDED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&acc))) &&
      acc) {
    long count = 0;
    acc->get_accChildCount(&count);
    PrintLine(DescribeAccessible(acc, CHILDID_SELF));
    for (long id = 1; id <= count; ++id) PrintLine(DescribeAccessible(acc, id));
    VARIANT focus;
    VariantInit(&focus);
    if (SUCCEEDED(acc->get_accFocus(&focus)) && focus.vt == VT_I4)
      PrintLine("{\"focus\": " + std::to_string(focus.lVal) + "}");
    VariantClear(&focus);
    acc->Release();
    code = 0;
  }
  CoUninitialize();
  return code;
}

// One reading of the tree, as a screen reader takes it after a value change: a new object from
// the window (WM_GETOBJECT), the children's count and each child's role, then the progress bar's
// name, value and state. Gives the progress bar's row (or "{}"); `ok`: the object answered with
// its children; `calls`: the calls made that the window's thread answered, one after the other.
std::string ReadTree(HWND h, bool& ok, int& calls) {
  ok = false;
  calls = 1;
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&acc))) ||
      !acc)
    return "{}";
  std::string gauge = "{}";
  long count = 0;
  ++calls;
  if (SUCCEEDED(acc->get_accChildCount(&count)) && count > 0) {
    ok = true;
    for (long id = 1; id <= count; ++id) {
      VARIANT child, role;
      VariantInit(&child);
      VariantInit(&role);
      child.vt = VT_I4;
      child.lVal = id;
      ++calls;
      ok = ok && SUCCEEDED(acc->get_accRole(child, &role)) && role.vt == VT_I4;
      if (ok && role.lVal == ROLE_SYSTEM_PROGRESSBAR) {
        calls += 3;
        BSTR text = nullptr;
        HRESULT hr = acc->get_accName(child, &text);
        gauge = "{\"child\": " + std::to_string(id) + ", \"name\": " + Bstr(hr, text);
        text = nullptr;
        hr = acc->get_accValue(child, &text);
        gauge += ", \"value\": " + Bstr(hr, text);
        VARIANT state;
        VariantInit(&state);
        const long bits = SUCCEEDED(acc->get_accState(child, &state)) && state.vt == VT_I4 ? state.lVal : 0;
        VariantClear(&state);
        gauge += ", \"states\": " + StateNames(bits) + "}";
      }
      VariantClear(&role);
    }
  }
  acc->Release();
  return gauge;
}

int WatchAccessible(HWND h, DWORD timeoutMs) {
  if (FAILED(CoInitialize(nullptr))) return 1;
  LARGE_INTEGER frequency, start;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const auto ms = [&] {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
  };
  while (IsWindow(h) && ms() < timeoutMs) {
    const double begun = ms();
    bool ok = false;
    int calls = 0;
    const std::string gauge = ReadTree(h, ok, calls);
    char times[128];
    std::snprintf(times, sizeof times, "{\"at\": %.1f, \"took\": %.1f, \"calls\": %d, \"ok\": ", begun,
                  ms() - begun, calls);
    PrintLine(times + Json(ok) + ", \"gauge\": " + gauge + "}");
  }
  CoUninitialize();
  return 0;
}

int Usage() {
  std::fputs(
      "usage: e2e_probe windows|controls|wait|gone|press-ok|region|close|query-end-session|accessible|\n"
      "                 watch-accessible\n"
      "                 [--title T] [--contains T]\n"
      "                 [--class C] [--hwnd 0xH] [--timeout MS] [--rects]\n",
      stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  std::wstring command = argv[1];
  Filter filter;
  DWORD timeoutMs = 10000;
  bool withRects = false;
  for (int i = 2; i < argc; ++i) {
    std::wstring a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == L"--rects") {
      withRects = true;
    } else if (!hasValue) {
      return Usage();
    } else if (a == L"--title") {
      filter.title = argv[++i];
    } else if (a == L"--contains") {
      filter.contains = argv[++i];
    } else if (a == L"--class") {
      filter.cls = argv[++i];
    } else if (a == L"--hwnd") {
      filter.hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[++i], nullptr, 16)));
    } else if (a == L"--timeout") {
      timeoutMs = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
    } else {
      return Usage();
    }
  }

  if (command == L"windows") {
    for (HWND h : TopLevel(filter)) PrintLine(DescribeTop(h));
    return 0;
  }
  if (command == L"wait") {
    HWND h = WaitFor(filter, timeoutMs);
    if (!h) return 1;
    PrintLine(DescribeTop(h));
    return 0;
  }
  if (command == L"gone") return WaitGone(filter, timeoutMs) ? 0 : 1;
  if (command == L"press-ok") return PressOk(filter, timeoutMs);

  // The visible window if there is one: a hidden owner window can carry the same title.
  HWND target = nullptr;
  for (HWND h : TopLevel(filter))
    if (!target || (IsWindowVisible(h) && !IsWindowVisible(target))) target = h;
  if (!target) return 1;
  if (command == L"controls") {
    for (HWND c : Children(target)) PrintLine(DescribeChild(c));
    return 0;
  }
  if (command == L"region") return Region(target, withRects);
  if (command == L"close") {
    PostMessageW(target, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(target, WM_CLOSE, 0, 0);
    PrintLine(DescribeTop(target));
    return 0;
  }
  if (command == L"query-end-session") {
    // A plain send, whose result is the window's own answer (FALSE: the log-off must wait).
    const LRESULT answer = SendMessageW(target, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    PrintLine(std::string("{\"answer\": ") + (answer ? "true" : "false") + "}");
    return 0;
  }
  if (command == L"accessible") return Accessible(target);
  if (command == L"watch-accessible") return WatchAccessible(target, timeoutMs);
  return Usage();
}
