#pragma once
#include "platform/windows/win32.h"

namespace kolvane::platform::windows {

// A critical section, deleted when it goes; entered only through ScopedCriticalSectionLock.
class ScopedCriticalSection {
 public:
  ScopedCriticalSection() { InitializeCriticalSection(&m_section); }
  ~ScopedCriticalSection() { DeleteCriticalSection(&m_section); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  friend class ScopedCriticalSectionLock;
  CRITICAL_SECTION m_section;
};

// Holds `section` from its making until it goes.
class ScopedCriticalSectionLock {
 public:
  explicit ScopedCriticalSectionLock(ScopedCriticalSection& section) : m_section(section) {
    EnterCriticalSection(&m_section.m_section);
  }
  ~ScopedCriticalSectionLock() { LeaveCriticalSection(&m_section.m_section); }
  ScopedCriticalSectionLock(const ScopedCriticalSectionLock&) = delete;
  ScopedCriticalSectionLock& operator=(const ScopedCriticalSectionLock&) = delete;

 private:
  ScopedCriticalSection& m_section;
};

}  // namespace kolvane::platform::windows
