#include "win32/StartupError.h"

#include <cxxabi.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/PathText.h"
#include "win32/GrowingBuffer.h"
#include "win32/Utf.h"

namespace qf {

namespace {

// The error's class as the program names it: the C++ type without its namespaces.
std::string ClassNameOf(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const std::size_t templateStart = name.find('<');
  const std::size_t lastScope = name.rfind("::", templateStart);
  if (lastScope != std::string::npos) name.erase(0, lastScope + 2);
  return name;
}

}  // namespace

std::string ExeFileName() {
  // A path that does not fit comes back cut off, its length the buffer's: ask again with more room.
  const auto path =
      ReadGrowing([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
  return path ? Narrow(*path) : std::string();
}

std::string StartupErrorText(const std::exception& error, const std::string& moduleName,
                             const void* address) {
  char pointer[2 * sizeof(void*) + 1];
  std::snprintf(pointer, sizeof pointer, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return "Exception " + ClassNameOf(error) + " in module " + moduleName + " at " + pointer + ".\n" +
         error.what();
}

void ShowStartupError(const std::exception& error, const void* address) noexcept {
  try {
    const std::string text = StartupErrorText(error, FileNameOf(ExeFileName()), address);
    MessageBoxW(nullptr, Widen(text).c_str(), L"Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  } catch (...) {
    // Out of memory for the text: the exit code still tells.
  }
}

}  // namespace qf
