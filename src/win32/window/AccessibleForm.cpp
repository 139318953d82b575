#include "win32/window/AccessibleForm.h"

#include <string>
#include <vector>

#include "platform/DpiScale.h"
#include "win32/Utf.h"
#include "win32/window/OleaccCalls.h"

namespace qf {

namespace {

HRESULT Text(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT NoText(BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return S_FALSE;
}

void SetId(VARIANT* out, long id) {
  out->vt = VT_I4;
  out->lVal = id;
}

}  // namespace

LONG MsaaRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::ProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::StaticText:
      return ROLE_SYSTEM_STATICTEXT;
  }
  return ROLE_SYSTEM_CLIENT;
}

LONG MsaaState(const AccessibleElement& element, bool windowFocused) {
  LONG state = 0;
  if (element.invisible) state |= STATE_SYSTEM_INVISIBLE;
  if (element.role == AccessibleRole::PushButton) {
    if (element.unavailable) state |= STATE_SYSTEM_UNAVAILABLE;
    if (element.focusable) state |= STATE_SYSTEM_FOCUSABLE;
    if (element.focused && windowFocused) state |= STATE_SYSTEM_FOCUSED;
  } else {
    state |= STATE_SYSTEM_READONLY;
  }
  return state;
}

AccessibleForm::AccessibleForm(HWND window, std::shared_ptr<const AccessibleState> state)
    : window_(window), state_(std::move(state)) {
  IUnknown* marshaler = nullptr;
  if (SUCCEEDED(CoCreateFreeThreadedMarshaler(static_cast<IAccessible*>(this), &marshaler)))
    marshaler_ = ComPtr<IUnknown>(marshaler);
  // Taken only on success: a failed call's out-pointer is not trusted to be null.
  IAccessible* standard = nullptr;
  if (SUCCEEDED(CreateStdAccessible(window, OBJID_CLIENT, __uuidof(IAccessible),
                                    reinterpret_cast<void**>(&standard))))
    standard_ = ComPtr<IAccessible>(standard);
}

AccessibleForm::~AccessibleForm() {
  Disconnect();
  standard_.Reset();
  marshaler_.Reset();
}

void AccessibleForm::Disconnect() { window_.store(nullptr, std::memory_order_release); }

AccessibleForm::Target AccessibleForm::Look(const VARIANT& child) const {
  Target target;
  target.window = Window();
  if (!target.window) return {RPC_E_DISCONNECTED, false, {}, nullptr, nullptr};
  if (child.vt != VT_I4) return {E_INVALIDARG, false, {}, nullptr, nullptr};
  target.snapshot = state_->Current();
  target.self = child.lVal == CHILDID_SELF;
  if (target.self) return target;
  const std::vector<AccessibleElement>& elements = target.snapshot->elements;
  if (child.lVal < 1 || child.lVal > static_cast<long>(elements.size()))
    return {E_INVALIDARG, false, {}, nullptr, nullptr};
  target.element = elements[static_cast<std::size_t>(child.lVal - 1)];
  return target;
}

// --- IUnknown, IDispatch --------------------------------------------------------------------------

HRESULT AccessibleForm::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IMarshal && marshaler_) return marshaler_->QueryInterface(iid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG AccessibleForm::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG AccessibleForm::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT AccessibleForm::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT AccessibleForm::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT AccessibleForm::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT AccessibleForm::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// --- IAccessible ------------------------------------------------------------------------------

HRESULT AccessibleForm::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!Window()) return RPC_E_DISCONNECTED;
  return standard_ ? standard_->get_accParent(parent) : S_FALSE;
}

HRESULT AccessibleForm::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  if (!Window()) return RPC_E_DISCONNECTED;
  *count = static_cast<long>(state_->Current()->elements.size());
  return S_OK;
}

HRESULT AccessibleForm::get_accChild(VARIANT child, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  // The elements are simple children: the caller asks this object about them by child id.
  return target.self ? E_INVALIDARG : S_FALSE;
}

HRESULT AccessibleForm::get_accName(VARIANT child, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  if (!target.self) return Text(Widen(target.element.name), name);
  // The window's name is its title (as published: asking the window would wait for its thread).
  return Text(Widen(target.snapshot->title), name);
}

HRESULT AccessibleForm::get_accValue(VARIANT child, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  return target.self ? S_FALSE : Text(Widen(target.element.value), value);
}

HRESULT AccessibleForm::get_accDescription(VARIANT child, BSTR* description) {
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  return NoText(description);
}

HRESULT AccessibleForm::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  SetId(role, target.self ? ROLE_SYSTEM_CLIENT : MsaaRole(target.element.role));
  return S_OK;
}

HRESULT AccessibleForm::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  // Published: GetFocus answers only for the calling thread's own windows.
  const bool windowFocused = target.snapshot->windowFocused;
  if (!target.self) {
    SetId(state, MsaaState(target.element, windowFocused));
    return S_OK;
  }
  LONG own = STATE_SYSTEM_FOCUSABLE;
  if (windowFocused) own |= STATE_SYSTEM_FOCUSED;
  // The window's styles, read without a message to its thread.
  if (!IsWindowVisible(target.window)) own |= STATE_SYSTEM_INVISIBLE;
  if (!IsWindowEnabled(target.window)) own |= STATE_SYSTEM_UNAVAILABLE;
  SetId(state, own);
  return S_OK;
}

HRESULT AccessibleForm::get_accHelp(VARIANT child, BSTR* help) {
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  return NoText(help);
}

HRESULT AccessibleForm::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = -1;
  return Window() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT AccessibleForm::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  return NoText(shortcut);
}

HRESULT AccessibleForm::get_accFocus(VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  if (!Window()) return RPC_E_DISCONNECTED;
  const std::shared_ptr<const AccessibleSnapshot> snapshot = state_->Current();
  if (!snapshot->windowFocused) return S_FALSE;
  for (const AccessibleElement& element : snapshot->elements)
    if (element.focused) {
      SetId(child, element.childId);
      return S_OK;
    }
  SetId(child, CHILDID_SELF);
  return S_OK;
}

HRESULT AccessibleForm::get_accSelection(VARIANT* children) {
  if (!children) return E_POINTER;
  VariantInit(children);
  return Window() ? S_FALSE : RPC_E_DISCONNECTED;
}

HRESULT AccessibleForm::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!action) return E_POINTER;
  *action = nullptr;
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  return !target.self && !target.element.action.empty() ? Text(Widen(target.element.action), action)
                                                        : S_FALSE;
}

HRESULT AccessibleForm::accSelect(long flags, VARIANT child) {
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  if (!(flags & SELFLAG_TAKEFOCUS)) return E_INVALIDARG;
  if (!target.self && !target.element.focusable) return E_INVALIDARG;
  // SetFocus works only on the window's own thread; the form changes only there.
  PostMessageW(target.window, kAccessibleFocusMessage,
               static_cast<WPARAM>(target.self ? CHILDID_SELF : target.element.childId), 0);
  return S_OK;
}

HRESULT AccessibleForm::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  RECT area{};
  if (target.self) {
    GetClientRect(target.window, &area);
  } else {
    // The form's units to the pixels of the window's dpi.
    const Rect bounds = ScaleRect(target.element.bounds, target.snapshot->dpi);
    area = {bounds.left, bounds.top, bounds.Right(), bounds.Bottom()};
  }
  MapWindowPoints(target.window, nullptr, reinterpret_cast<POINT*>(&area), 2);
  *left = area.left;
  *top = area.top;
  *width = area.right - area.left;
  *height = area.bottom - area.top;
  return S_OK;
}

HRESULT AccessibleForm::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  const Target target = Look(start);
  if (FAILED(target.status)) return target.status;
  const long count = static_cast<long>(target.snapshot->elements.size());
  long to = 0;
  if (target.self) {
    if (direction == NAVDIR_FIRSTCHILD)
      to = 1;
    else if (direction == NAVDIR_LASTCHILD)
      to = count;
    else
      return standard_ ? standard_->accNavigate(direction, start, end) : S_FALSE;
  } else if (direction == NAVDIR_NEXT) {
    to = target.element.childId + 1;
  } else if (direction == NAVDIR_PREVIOUS) {
    to = target.element.childId - 1;
  } else if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
    return E_INVALIDARG;  // simple elements have no children
  }
  if (to < 1 || to > count) return S_FALSE;
  SetId(end, to);
  return S_OK;
}

HRESULT AccessibleForm::accHitTest(long x, long y, VARIANT* child) {
  if (!child) return E_POINTER;
  VariantInit(child);
  const HWND window = Window();
  if (!window) return RPC_E_DISCONNECTED;
  POINT point{x, y};
  ScreenToClient(window, &point);
  RECT client{};
  GetClientRect(window, &client);
  if (!PtInRect(&client, point)) return S_FALSE;
  // The topmost shown element, greyed ones included: a reader tells what is seen there.
  const std::shared_ptr<const AccessibleSnapshot> snapshot = state_->Current();
  const int dpi = snapshot->dpi;
  const int formX = UnscaleFromDpi(point.x, dpi), formY = UnscaleFromDpi(point.y, dpi);
  const std::vector<AccessibleElement>& elements = snapshot->elements;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (!it->invisible && it->bounds.Contains(formX, formY)) {
      SetId(child, it->childId);
      return S_OK;
    }
  SetId(child, CHILDID_SELF);
  return S_OK;
}

HRESULT AccessibleForm::accDoDefaultAction(VARIANT child) {
  const Target target = Look(child);
  if (FAILED(target.status)) return target.status;
  if (target.self || !target.element.focusable) return DISP_E_MEMBERNOTFOUND;
  PostMessageW(target.window, kAccessiblePressMessage, static_cast<WPARAM>(target.element.childId), 0);
  return S_OK;
}

HRESULT AccessibleForm::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT AccessibleForm::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace qf
