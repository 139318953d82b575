#pragma once
// One way to own a Win32 handle: ScopedHandle<Traits> closes what it holds exactly once, when it
// goes or is reset. The traits say what "no handle" is and how one is closed, so file handles
// (INVALID_HANDLE_VALUE), kernel objects such as a mutex or a process (null), find handles
// (FindClose), registry keys (RegCloseKey), GDI objects (DeleteObject) and buffers the system
// allocated (LocalFree) share the same owner.
// No other file of the program closes a handle by hand (the `ownership` test checks it). A failed creation
// leaves the owner empty: test it with IsValid() or operator bool, never the raw value.

#include <windows.h>

#include <utility>

namespace qf {

template <class Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  Handle Get() const { return handle_; }
  bool IsValid() const { return handle_ != Traits::Null(); }
  explicit operator bool() const { return IsValid(); }

  // Gives up ownership, e.g. to SetWindowRgn, which then owns the region.
  [[nodiscard]] Handle Release() { return std::exchange(handle_, Traits::Null()); }
  void Reset(Handle handle = Traits::Null()) {
    Close();
    handle_ = handle;
  }
  // Closes now; false when there was nothing to close or the system refused.
  bool Close() {
    if (!IsValid()) return false;
    return Traits::Close(std::exchange(handle_, Traits::Null()));
  }

 private:
  Handle handle_ = Traits::Null();
};

// Most kinds say "none" with null; each kind's traits add how it is closed.
template <class HandleType>
struct NullIsNone {
  using Handle = HandleType;
  static Handle Null() { return nullptr; }
};

// Mutexes, processes, threads: the kernel objects whose failed creation gives null.
struct KernelHandleTraits : NullIsNone<HANDLE> {
  static bool Close(Handle handle) { return CloseHandle(handle) != 0; }
};

// Files are kernel objects too, but a failed CreateFile gives INVALID_HANDLE_VALUE.
struct FileHandleTraits : KernelHandleTraits {
  static Handle Null() { return INVALID_HANDLE_VALUE; }
};

struct FindHandleTraits : FileHandleTraits {
  static bool Close(Handle handle) { return FindClose(handle) != 0; }
};

struct RegKeyTraits : NullIsNone<HKEY> {
  static bool Close(Handle handle) { return RegCloseKey(handle) == ERROR_SUCCESS; }
};

// A buffer the system allocated for the caller (FormatMessage's FORMAT_MESSAGE_ALLOCATE_BUFFER).
struct LocalMemoryTraits : NullIsNone<HLOCAL> {
  static bool Close(Handle handle) { return LocalFree(handle) == nullptr; }
};

template <class GdiHandle>
struct GdiObjectTraits : NullIsNone<GdiHandle> {
  static bool Close(GdiHandle handle) { return DeleteObject(handle) != 0; }
};

using ScopedFileHandle = ScopedHandle<FileHandleTraits>;
using ScopedKernelHandle = ScopedHandle<KernelHandleTraits>;
using ScopedFindHandle = ScopedHandle<FindHandleTraits>;
using ScopedRegKey = ScopedHandle<RegKeyTraits>;
using ScopedLocalMemory = ScopedHandle<LocalMemoryTraits>;

}  // namespace qf
