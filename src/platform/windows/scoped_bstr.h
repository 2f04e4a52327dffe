#pragma once
#include <oleauto.h>

#include <string_view>
#include <utility>

#include "platform/windows/win32.h"

namespace kolvane::platform::windows {

// A BSTR, freed when it goes. Null stands for the empty string, as it does for BSTRs.
class ScopedBstr {
 public:
  ScopedBstr() = default;
  // Takes `text` over.
  explicit ScopedBstr(BSTR text) : m_text(text) {}
  // A copy of `text`; null when the allocation fails.
  static ScopedBstr Copy(std::wstring_view text) {
    return ScopedBstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
  }
  ~ScopedBstr() { SysFreeString(m_text); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ScopedBstr(ScopedBstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
  ScopedBstr& operator=(ScopedBstr&& other) noexcept {
    if (this != &other) {
      SysFreeString(m_text);
      m_text = std::exchange(other.m_text, nullptr);
    }
    return *this;
  }

  BSTR Get() const { return m_text; }
  UINT Length() const { return SysStringLen(m_text); }
  // For an out parameter: frees what is held first.
  BSTR* Out() {
    SysFreeString(std::exchange(m_text, nullptr));
    return &m_text;
  }
  // Gives the string up without freeing it.
  BSTR Release() { return std::exchange(m_text, nullptr); }

 private:
  BSTR m_text = nullptr;
};

}  // namespace kolvane::platform::windows
