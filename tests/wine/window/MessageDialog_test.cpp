// The program's message box, driven from a second thread as a user (or a screen reader) meets
// it: its caption, its STATIC text, its one OK button, the keys that close it, its place and
// the owner disabled while it is up. Needs a display (run under Xvfb).

#include "win32/window/MessageDialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "win32/Utf.h"

namespace qf {
namespace {

const char* const kTitle = "Setup - Quillfen [prueba]";

std::wstring TextOf(HWND window) {
  wchar_t buffer[4096] = {};
  SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[64] = {};
  GetClassNameW(window, buffer, 64);
  return buffer;
}

// What the watching thread saw of the box.
struct Seen {
  bool found = false;
  std::wstring className, caption;
  std::vector<std::wstring> statics, buttons;
  std::vector<LONG> staticStyles;
  LONG style = 0;
  RECT frame{}, textRect{};
  bool ownerEnabled = true;
  bool closedByKey = false;
};

BOOL CALLBACK FindVisibleDialog(HWND window, LPARAM found) {
  if (ClassOf(window) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindBox(DWORD threadId) {
  HWND found = nullptr;
  EnumThreadWindows(threadId, FindVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Shows the box on this thread while another one looks at it and then presses `key` on it.
Seen ShowAndPress(const std::string& text, WPARAM key, HWND owner) {
  Seen seen;
  const DWORD uiThread = GetCurrentThreadId();
  std::thread watcher([&] {
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i) {
      Sleep(10);
      box = FindBox(uiThread);
    }
    if (!box) return;
    Sleep(100);  // let it finish coming up
    seen.found = true;
    seen.className = ClassOf(box);
    seen.caption = TextOf(box);
    seen.style = GetWindowLongW(box, GWL_STYLE);
    GetWindowRect(box, &seen.frame);
    if (owner) seen.ownerEnabled = IsWindowEnabled(owner);
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == L"Static") {
        seen.statics.push_back(TextOf(child));
        seen.staticStyles.push_back(GetWindowLongW(child, GWL_STYLE));
        GetWindowRect(child, &seen.textRect);
      } else if (ClassOf(child) == L"Button") {
        seen.buttons.push_back(TextOf(child));
      }
    }
    // The key goes where the keyboard is, the focused control; the box's own loop handles it.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND focus = GetGUIThreadInfo(uiThread, &info) && info.hwndFocus ? info.hwndFocus : box;
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    for (int i = 0; i < 300 && IsWindow(box); ++i) Sleep(10);
    seen.closedByKey = !IsWindow(box);
    if (IsWindow(box)) PostMessageW(box, WM_COMMAND, IDOK, 0);  // never leave the test hanging
  });
  ShowMessageDialog(GetModuleHandleW(nullptr), owner, kTitle, text);
  watcher.join();
  return seen;
}

class MessageDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!GetSystemMetrics(SM_CXSCREEN) || !GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
      GTEST_SKIP() << "needs a display (run under Xvfb with DISPLAY set)";
  }
};

TEST_F(MessageDialogTest, EnterAndEscBothCloseTheBox) {
  struct Case {
    const char* name;
    WPARAM key;
  };
  for (const Case& c : {Case{"Enter", VK_RETURN}, Case{"Esc", VK_ESCAPE}}) {
    const Seen seen = ShowAndPress("El juego ha sido desinstalado", c.key, nullptr);
    ASSERT_TRUE(seen.found) << c.name;
    EXPECT_TRUE(seen.closedByKey) << c.name << " closes the box";
  }
}

TEST_F(MessageDialogTest, ShowsTheTextLiterallyWithTitleAndOneOkButtonNoIcon) {
  const std::string text = "Error Msg: No puedo abrir C:\\Archivos de programa\\Tarnwick & Co\\quillfen.zip";
  const Seen seen = ShowAndPress(text, VK_RETURN, nullptr);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.className, L"#32770");
  EXPECT_EQ(seen.caption, Widen(kTitle));
  ASSERT_EQ(seen.statics.size(), 1u) << "one STATIC: the text, and no icon";
  EXPECT_EQ(seen.statics[0], Widen(text));
  EXPECT_EQ(seen.staticStyles[0] & SS_TYPEMASK, SS_LEFT) << "a text control, not an icon";
  EXPECT_TRUE(seen.staticStyles[0] & SS_NOPREFIX) << "\"&\" shows as it is";
  ASSERT_EQ(seen.buttons.size(), 1u);
  EXPECT_EQ(seen.buttons[0], L"OK");
  EXPECT_TRUE(seen.style & WS_CAPTION);
}

TEST_F(MessageDialogTest, IsCentredOnTheScreenAndWrapsAtHalfItsWidth) {
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "Actualizando carpetas de instalación ";
  const Seen seen = ShowAndPress(longText, VK_RETURN, nullptr);
  ASSERT_TRUE(seen.found);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int centreX = (seen.frame.left + seen.frame.right) / 2,
            centreY = (seen.frame.top + seen.frame.bottom) / 2;
  EXPECT_NEAR(centreX, screenWidth / 2, 1);
  EXPECT_NEAR(centreY, screenHeight / 2, 1);
  const int textWidth = seen.textRect.right - seen.textRect.left;
  EXPECT_LE(textWidth, screenWidth / 2);
  EXPECT_GT(textWidth, screenWidth / 2 - 60) << "a long text fills the half width before it wraps";
  EXPECT_GT(seen.textRect.bottom - seen.textRect.top, 3 * 13) << "wrapped onto several lines";
}

TEST_F(MessageDialogTest, DisablesItsOwnerWhileUp) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(owner);
  const Seen seen = ShowAndPress("Imposible desinstalar el juego.", VK_RETURN, owner);
  ASSERT_TRUE(seen.found);
  EXPECT_FALSE(seen.ownerEnabled) << "disabled while the box is up";
  EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again once it is closed";
  DestroyWindow(owner);
}

}  // namespace
}  // namespace qf
