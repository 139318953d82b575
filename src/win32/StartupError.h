#pragma once
// What the program shows when it cannot start, and where it runs from.

#include <exception>
#include <string>

namespace qf {

// The task-modal "Application Error" box for an error that ended start-up.
void ShowStartupError(const std::exception& error, const void* address) noexcept;

// "Exception <class> in module <module> at <address>.\n<message>": the start-up error box's text.
std::string StartupErrorText(const std::exception& error, const std::string& moduleName, const void* address);

// The running program's full path, as the system reports it, in UTF-8.
std::string ExeFileName();

}  // namespace qf
