#pragma once
// The log lines that the system's adapters write themselves (the taskbar button's), in the log's
// language like the rest of it. They live below the adapters, where these can reach them;
// setup/texts/LogTexts.h, the home of the log's texts, includes them.

#include <cstdint>
#include <cstdio>
#include <string>

namespace qf::logtexts {

inline constexpr const char* kTaskbarProgressShown =
    "Barra de tareas: el botón muestra el progreso (ITaskbarList3)";
// `result`: the system's answer (an HRESULT), shown as 0x and eight hex digits.
inline std::string TaskbarProgressMissing(std::uint32_t result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("Barra de tareas: el sistema no ofrece ITaskbarList3 (") + code +
         "); el botón no muestra el progreso y nada más cambia";
}

}  // namespace qf::logtexts
