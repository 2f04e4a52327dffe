#pragma once
#include <cstdint>
#include <utility>

namespace kolvane::platform::windows {

// The three kinds of CryptoAPI handle, each let go its own way.
enum class CryptHandleKind { Provider, Key, Hash };

// A CryptoAPI handle, let go when this goes (CryptReleaseContext, CryptDestroyKey,
// CryptDestroyHash), leaving the thread's last error as it was. Held as an integer so that its
// users need not see <wincrypt.h>.
template <CryptHandleKind Kind>
class CryptHandle {
 public:
  CryptHandle() = default;
  ~CryptHandle() { Reset(); }
  CryptHandle(const CryptHandle&) = delete;
  CryptHandle& operator=(const CryptHandle&) = delete;
  CryptHandle(CryptHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, 0)) {}
  CryptHandle& operator=(CryptHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, 0);
    }
    return *this;
  }

  uintptr_t Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != 0; }
  // Lets go what is held, then takes `handle`.
  void Reset(uintptr_t handle = 0);

 private:
  uintptr_t m_handle = 0;
};

using CryptProvider = CryptHandle<CryptHandleKind::Provider>;
using CryptKey = CryptHandle<CryptHandleKind::Key>;
using CryptHash = CryptHandle<CryptHandleKind::Hash>;

}  // namespace kolvane::platform::windows
