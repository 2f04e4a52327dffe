/*
 * Converts text between UTF-16 and a numbered Windows code page, and finds the number that belongs
 * to the calling thread. MakeCodePage checks the number first, so a SystemCodePage is built here
 * only for a page the system knows. Both conversions call the system twice, once for the size and
 * once for the text, and give an empty string when the first call fails.
 */
#include "platform/code_page.h"

#include "platform/windows/system.h"
#include "platform/windows/win32.h"

namespace kolvane::platform {
namespace {

// The system's conversions: MultiByteToWideChar and WideCharToMultiByte with their default
// replacement of what the code page cannot hold.
class SystemCodePage final : public CodePage {
 public:
  explicit SystemCodePage(UINT number) : m_number(number) {}
  int Number() const override { return static_cast<int>(m_number); }

  std::string FromUtf16(std::u16string_view text) const override {
    if (text.empty()) return {};
    // wchar_t is 16 bits on Windows, so the units can be read in place.
    auto wide = reinterpret_cast<const wchar_t*>(text.data());
    int n = WideCharToMultiByte(m_number, 0, wide, static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    if (n <= 0) return {};
    // The length was passed explicitly, so n counts no terminator and the string needs no
    // trimming.
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(m_number, 0, wide, static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
  }

  std::u16string ToUtf16(std::string_view text) const override {
    if (text.empty()) return {};
    int n =
        MultiByteToWideChar(m_number, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(m_number, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
  }

  bool IsLeadByte(unsigned char byte) const override {
    return IsDBCSLeadByteEx(m_number, byte) != FALSE;
  }

 private:
  UINT m_number;
};

}  // namespace

std::unique_ptr<CodePage> MakeCodePage(int number) {
  CPINFO info;
  // Zero is refused because Windows reads it as CP_ACP, not as a page of its own.
  if (number <= 0 || !GetCPInfo(static_cast<UINT>(number), &info)) return nullptr;
  return std::make_unique<SystemCodePage>(static_cast<UINT>(number));
}

namespace windows {

int ThreadAnsiCodePage() {
  // The ANSI code page of the thread's locale, as CP_THREAD_ACP stands for it.
  CPINFOEXA info;
  // CP_THREAD_ACP is only a placeholder; info.CodePage holds the real number behind it.
  if (GetCPInfoExA(CP_THREAD_ACP, 0, &info)) return static_cast<int>(info.CodePage);
  return static_cast<int>(GetACP());
}

}  // namespace windows
}  // namespace kolvane::platform
