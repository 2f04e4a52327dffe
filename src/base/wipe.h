#pragma once
#if !defined(_WIN32)
#include <string.h>
#endif

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace kolvane::base {

// Clears memory that held a secret in a way the compiler may not drop.
inline void Wipe(void* p, size_t n) {
  if (n == 0) return;  // an empty buffer may have no storage at all, and the wipe wants some
#if defined(_WIN32)
  for (volatile unsigned char* b = static_cast<volatile unsigned char*>(p); n > 0; --n) *b++ = 0;
#else
  explicit_bzero(p, n);
#endif
}
template <size_t N>
void Wipe(std::array<unsigned char, N>& a) {
  Wipe(a.data(), a.size());
}
inline void Wipe(std::string& s) {
  Wipe(s.data(), s.size());
  s.clear();
}
inline void Wipe(std::u16string& s) {
  Wipe(s.data(), s.size() * sizeof(char16_t));
  s.clear();
}
inline void Wipe(std::vector<unsigned char>& v) {
  Wipe(v.data(), v.size());
  v.clear();
}

// A fixed-size secret that wipes itself when it goes.
template <size_t N>
class SecretBytes {
 public:
  SecretBytes() { m_bytes.fill(0); }
  ~SecretBytes() { Wipe(m_bytes); }
  SecretBytes(const SecretBytes& o) : m_bytes(o.m_bytes) {}
  SecretBytes& operator=(const SecretBytes& o) {
    m_bytes = o.m_bytes;
    return *this;
  }
  unsigned char* data() { return m_bytes.data(); }
  const unsigned char* data() const { return m_bytes.data(); }
  static constexpr size_t size() { return N; }
  unsigned char& operator[](size_t i) { return m_bytes[i]; }
  const unsigned char& operator[](size_t i) const { return m_bytes[i]; }

 private:
  std::array<unsigned char, N> m_bytes;
};

}  // namespace kolvane::base
