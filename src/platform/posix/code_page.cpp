#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/posix/cp950_code_page.h"

namespace kolvane::platform {
namespace {

std::string IconvName(int number) {
  switch (number) {
    case 65001:
      return "UTF-8";
    case 20127:
      return "ASCII";
    case 28591:
      return "ISO-8859-1";
    default:
      return "CP" + std::to_string(number);
  }
}

// One iconv descriptor.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : m_cd(iconv_open(to.c_str(), from.c_str())) {}
  ~Iconv() {
    if (Ok()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

// Converts `in`, replacing each unconvertible input unit (of `unit` bytes, or a whole surrogate
// pair / double-byte character as `skip` decides) by `replacement`.
template <typename SkipFn>
std::string Convert(const Iconv& cd, const char* in, size_t inLen, const std::string& replacement,
                    SkipFn skip) {
  std::string out;
  std::vector<char> buf(inLen * 4 + 16);
  char* src = const_cast<char*>(in);
  size_t left = inLen;
  iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd.Get(), &src, &left, &dst, &room);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): substitute and step over it.
    size_t n = skip(src, left);
    src += n;
    left -= n;
    out += replacement;
    iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state.
  char* dst = buf.data();
  size_t room = buf.size();
  iconv(cd.Get(), nullptr, nullptr, &dst, &room);
  out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
  return out;
}

class IconvCodePage final : public CodePage {
 public:
  IconvCodePage(int number, const std::string& name)
      : m_number(number), m_fromUtf16(name, "UTF-16LE"), m_toUtf16("UTF-16LE", name) {}

  int Number() const override { return m_number; }
  bool Usable() const { return m_fromUtf16.Ok() && m_toUtf16.Ok(); }

  std::string FromUtf16(std::u16string_view text) const override {
    if (!m_fromUtf16.Ok()) return {};
    std::lock_guard lock(m_mutex);
    return Convert(
        m_fromUtf16, reinterpret_cast<const char*>(text.data()), text.size() * 2, "?",
        [](const char* p, size_t left) -> size_t {
          if (left < 2) return left;
          auto unit = static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                            (static_cast<unsigned char>(p[1]) << 8));
          auto next = static_cast<char16_t>(left >= 4 ? static_cast<unsigned char>(p[2]) |
                                                            (static_cast<unsigned char>(p[3]) << 8)
                                                      : 0);
          // A pair is one character; a lone high surrogate must not eat the next.
          bool pair = unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF;
          return pair ? 4 : 2;
        });
  }

  std::u16string ToUtf16(std::string_view text) const override {
    if (!m_toUtf16.Ok()) return {};
    const std::string q("?\0", 2);
    std::unique_lock lock(m_mutex);
    std::string bytes =
        Convert(m_toUtf16, text.data(), text.size(), q, [this](const char* p, size_t left) {
          // Trail bytes of every double-byte code page are 0x40 or above: a lower byte after a lead
          // byte is a character of its own (a space, a delimiter) and must survive.
          bool pair = left >= 2 && IsLeadByte(static_cast<unsigned char>(p[0])) &&
                      static_cast<unsigned char>(p[1]) >= 0x40;
          return pair ? size_t{2} : size_t{1};
        });
    lock.unlock();
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
  }

  bool IsLeadByte(unsigned char b) const override {
    switch (m_number) {
      case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      case 936:
      case 949:
      case 950:
        return b >= 0x81 && b <= 0xFE;
      default:
        return false;
    }
  }

 private:
  int m_number;
  // Opened once and kept: opening a descriptor costs more than converting a page's text. A
  // conversion starts from the initial state, and one runs at a time.
  Iconv m_fromUtf16;
  Iconv m_toUtf16;
  mutable std::mutex m_mutex;
};

}  // namespace

std::unique_ptr<CodePage> MakeCodePage(int number) {
  // The C library's CP950 lacks the user-defined ranges (rare name characters) and the
  // platform's best-fit mappings; the platform's own table is built in.
  if (number == 950) return MakeCp950CodePage();
  auto page = std::make_unique<IconvCodePage>(number, IconvName(number));
  if (!page->Usable()) return nullptr;
  return page;
}

}  // namespace kolvane::platform
