#pragma once
// A Win32 handle of any kind, let go its own way when its holder goes.
#include <utility>

#include "platform/windows/win32.h"

namespace kolvane::platform::windows {

// Owns one handle of type `Handle`; `Free` lets it go, `Null()` is the value that holds none.
// The thread's last error is left as it was.
template <typename Handle, void (*Free)(Handle), Handle (*Null)()>
class ScopedWin32 {
 public:
  ScopedWin32() = default;
  explicit ScopedWin32(Handle handle) : m_handle(handle) {}
  ~ScopedWin32() { Reset(); }
  ScopedWin32(const ScopedWin32&) = delete;
  ScopedWin32& operator=(const ScopedWin32&) = delete;
  ScopedWin32(ScopedWin32&& other) noexcept : m_handle(std::exchange(other.m_handle, Null())) {}
  ScopedWin32& operator=(ScopedWin32&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.m_handle, Null()));
    return *this;
  }

  Handle Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != Null(); }
  // For an out parameter: lets go what is held first.
  Handle* Out() {
    Reset();
    return &m_handle;
  }
  // Lets go what is held, then takes `handle`.
  void Reset(Handle handle = Null()) {
    if (m_handle != Null()) {
      const DWORD keep = ::GetLastError();
      Free(m_handle);
      ::SetLastError(keep);
    }
    m_handle = handle;
  }
  // Gives the handle up without letting it go.
  Handle Release() { return std::exchange(m_handle, Null()); }

 private:
  Handle m_handle = Null();
};

namespace scoped_detail {
inline void CloseKernelHandle(HANDLE handle) { ::CloseHandle(handle); }
inline HANDLE InvalidHandle() { return INVALID_HANDLE_VALUE; }
inline HANDLE NoHandle() { return nullptr; }
}  // namespace scoped_detail

// A kernel handle whose failure value is INVALID_HANDLE_VALUE (CreateFile).
using ScopedFileHandle =
    ScopedWin32<HANDLE, &scoped_detail::CloseKernelHandle, &scoped_detail::InvalidHandle>;
// A kernel handle whose failure value is null (events, threads, processes).
using ScopedHandle =
    ScopedWin32<HANDLE, &scoped_detail::CloseKernelHandle, &scoped_detail::NoHandle>;

}  // namespace kolvane::platform::windows
