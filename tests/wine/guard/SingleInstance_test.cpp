// One installer a session, on Wine's real named objects and windows.
#include "win32/guard/SingleInstance.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace qf {
namespace {

std::wstring UniqueName() {
  return L"Local\\Tarnwick.Quillfen.Setup.test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount64());
}

TEST(SingleInstance, TheSecondOfOneNameIsNotFirstUntilTheFirstIsGone) {
  const std::wstring name = UniqueName();
  auto first = std::make_unique<SingleInstance>(name);
  EXPECT_TRUE(first->IsFirst());
  {
    SingleInstance second(name);
    EXPECT_FALSE(second.IsFirst());
  }
  SingleInstance third(name);
  EXPECT_FALSE(third.IsFirst()) << "the first still holds it";
  first.reset();
  third.Release();
  SingleInstance fourth(name);
  EXPECT_TRUE(fourth.IsFirst()) << "every holder gone: a new run is first again";
  first = std::make_unique<SingleInstance>(UniqueName() + L"-other");
  EXPECT_TRUE(first->IsFirst()) << "another name is another installer";
}

TEST(BringFirstInstanceForward, FindsTheWindowOfItsClassOrSaysThereIsNone) {
  const wchar_t* const className = L"QuillfenSingleInstanceTest";
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  EXPECT_FALSE(BringFirstInstanceForward(className, 0));

  HWND window = CreateWindowExW(0, className, L"primera", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWMINNOACTIVE);
  EXPECT_TRUE(BringFirstInstanceForward(className, 0));
  EXPECT_FALSE(IsIconic(window)) << "a minimised first window is restored";
  DestroyWindow(window);
  UnregisterClassW(className, GetModuleHandleW(nullptr));
}

}  // namespace
}  // namespace qf
