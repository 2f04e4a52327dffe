#include "platform/windows/crypt_handles.h"

#include "platform/windows/win32.h"
// After <windows.h>: the lean form leaves it out.
#include <wincrypt.h>

namespace kolvane::platform::windows {
namespace {

void Let(CryptHandleKind kind, uintptr_t handle) {
  switch (kind) {
    case CryptHandleKind::Provider:
      CryptReleaseContext(static_cast<HCRYPTPROV>(handle), 0);
      break;
    case CryptHandleKind::Key:
      CryptDestroyKey(static_cast<HCRYPTKEY>(handle));
      break;
    case CryptHandleKind::Hash:
      CryptDestroyHash(static_cast<HCRYPTHASH>(handle));
      break;
  }
}

}  // namespace

template <CryptHandleKind Kind>
void CryptHandle<Kind>::Reset(uintptr_t handle) {
  if (m_handle != 0) {
    DWORD keep = ::GetLastError();
    Let(Kind, m_handle);
    ::SetLastError(keep);
  }
  m_handle = handle;
}

template class CryptHandle<CryptHandleKind::Provider>;
template class CryptHandle<CryptHandleKind::Key>;
template class CryptHandle<CryptHandleKind::Hash>;

}  // namespace kolvane::platform::windows
