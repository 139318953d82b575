#pragma once
// The program's message box, built like the system's own: a modal dialog (class "#32770")
// whose caption is the application title, with no icon, the text in a STATIC control (shown
// literally: "&" is no prefix) wrapping at half the screen width in the system's message font,
// and one "OK" button that Enter and Esc both press. It stands centred on the screen, and its
// owner, disabled while it is up, is enabled again when it closes.

#include <windows.h>

#include <string>

namespace qf {

// Returns once the user has closed the box; window messages run meanwhile.
void ShowMessageDialog(HINSTANCE instance, HWND owner, const std::string& title, const std::string& text);

}  // namespace qf
