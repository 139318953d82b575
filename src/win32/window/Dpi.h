#pragma once
// The dpi a window is shown at, and the system's metrics for a dpi. The per-monitor calls came
// with Windows 10 (1607); they are looked up in user32 when first used, so the program still
// starts on older systems, which scale every window by the one system dpi given here instead.

#include <windows.h>

namespace qf {

// The monitor's dpi for a per-monitor aware window (GetDpiForWindow), else the screen's.
int WindowDpi(HWND window);
// The system dpi (GetDpiForSystem), else the screen's LOGPIXELSX.
int SystemDpi();
// SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS), else the system dpi's metrics.
bool NonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, int dpi);
// AdjustWindowRectExForDpi, else AdjustWindowRectEx.
bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

}  // namespace qf
