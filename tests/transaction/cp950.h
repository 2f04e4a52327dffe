#pragma once
#include <memory>

#include "platform/code_page.h"

namespace kolvane::transaction::test {

inline const platform::CodePage& Cp950() {
  static const std::unique_ptr<platform::CodePage> cp = platform::MakeCodePage(950);
  return *cp;
}

// 仙 in code page 950: its trail byte is "P".
inline constexpr char kXian[] = "\xA5\x50";

}  // namespace kolvane::transaction::test
