#pragma once
// The window's answer to WM_GETOBJECT: an MSAA object for its client area whose children are the
// form's windowless elements (the picture buttons, the gauge, the labels), so that screen readers
// (and UI Automation, through its MSAA bridge) see what is painted. It answers from the state the
// window's thread publishes (AccessibleState), on the thread each call arrives on: it aggregates the
// free-threaded marshaler, so no call is sent round through the window's message queue. What would
// change the form (a default action, taking the focus) is posted to the window's thread, as input is.

#include <oleacc.h>
#include <windows.h>

#include <atomic>
#include <memory>

#include "platform/AccessibleState.h"
#include "platform/FormView.h"
#include "win32/ComPtr.h"

namespace qf {

// Posted to the window by the default action of a button (wParam: the child id): the click runs
// from the window's own queue, as a mouse click does, and not inside the caller's COM call.
constexpr UINT kAccessiblePressMessage = WM_APP + 13;
// Posted by accSelect's taking of the focus (wParam: the child id, CHILDID_SELF for the window).
constexpr UINT kAccessibleFocusMessage = WM_APP + 14;

class AccessibleForm final : public IAccessible {
 public:
  // Starts with one reference, the caller's.
  // `state`: what the window's thread publishes; shared, as a reader may outlive the window.
  AccessibleForm(HWND window, std::shared_ptr<const AccessibleState> state);
  AccessibleForm(const AccessibleForm&) = delete;
  AccessibleForm& operator=(const AccessibleForm&) = delete;

  // The window is going: every later call fails as disconnected (readers may still hold it). Called
  // on the window's thread; calls on other threads meanwhile see either the window or nothing.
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
    HWND window = nullptr;
    std::shared_ptr<const AccessibleSnapshot> snapshot;  // never null on success
  };
  Target Look(const VARIANT& child) const;

  HWND Window() const { return window_.load(std::memory_order_acquire); }

  LONG references_ = 1;
  std::atomic<HWND> window_;
  const std::shared_ptr<const AccessibleState> state_;
  // The free-threaded marshaler, aggregated: callers of any apartment get this object itself.
  ComPtr<IUnknown> marshaler_;
  // The system's own object for the client area: parent and window-wide navigation. Kept until
  // the last reference goes, as a call on another thread may be using it when the window goes.
  ComPtr<IAccessible> standard_;
};

// MSAA's role and state bits for an element.
LONG MsaaRole(AccessibleRole role);
LONG MsaaState(const AccessibleElement& element, bool windowFocused);

}  // namespace qf
