#pragma once
// The window's answer to WM_GETOBJECT: an MSAA object for its client area whose children are the
// form's windowless elements (the picture buttons, the gauge, the labels), so that screen readers
// (and UI Automation, through its MSAA bridge) see what is painted. Calls arrive on the window's
// thread, through its message queue.

#include <oleacc.h>
#include <windows.h>

#include "platform/FormView.h"
#include "win32/ComPtr.h"

namespace qf {

// Posted to the window by the default action of a button (wParam: the child id): the click runs
// from the window's own queue, as a mouse click does, and not inside the caller's COM call.
constexpr UINT kAccessiblePressMessage = WM_APP + 13;

class AccessibleForm final : public IAccessible {
 public:
  // Starts with one reference, the caller's.
  // `dpi`: the dpi the window is laid out for (the host's), read while connected.
  AccessibleForm(HWND window, FormView& form, const int& dpi);
  AccessibleForm(const AccessibleForm&) = delete;
  AccessibleForm& operator=(const AccessibleForm&) = delete;

  // The window is going: every later call fails as disconnected (readers may still hold it).
  void Disconnect();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: no type information; readers use the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override;

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

 private:
  ~AccessibleForm();
  // What a child id (VT_I4: CHILDID_SELF, or 1...) names; `status` fails when the window is gone
  // or there is no such child.
  struct Target {
    HRESULT status = S_OK;
    bool self = false;
    AccessibleElement element;
  };
  Target Look(const VARIANT& child) const;

  LONG references_ = 1;
  HWND window_;
  FormView* form_;
  const int* dpi_;
  // The system's own object for the client area: parent and window-wide navigation.
  ComPtr<IAccessible> standard_;
};

// MSAA's role and state bits for an element.
LONG MsaaRole(AccessibleRole role);
LONG MsaaState(const AccessibleElement& element, bool windowFocused);

}  // namespace qf
