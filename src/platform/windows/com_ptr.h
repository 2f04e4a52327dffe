#pragma once
#include <utility>

namespace kolvane::platform::windows {

// An interface reference, released when it goes; of any COM interface, whose AddRef and
// Release are all it uses.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  T* Get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }
  // For an out parameter: releases what is held first.
  T** Out() {
    Reset();
    return &m_ptr;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  void Reset() {
    if (m_ptr) m_ptr->Release();
    m_ptr = nullptr;
  }
  // Takes over `ptr`'s reference.
  void Attach(T* ptr) {
    Reset();
    m_ptr = ptr;
  }
  void Swap(ComPtr& other) { std::swap(m_ptr, other.m_ptr); }
  // Holds `ptr`, adding a reference.
  void Assign(T* ptr) {
    if (ptr) ptr->AddRef();
    Reset();
    m_ptr = ptr;
  }

 private:
  T* m_ptr = nullptr;
};

}  // namespace kolvane::platform::windows
