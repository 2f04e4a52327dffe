#pragma once
#include <cstdint>

#include "base/result_code_list.h"

namespace kolvane {

// The 32-bit result of an operation: 0, a component code of result_code_list.h, or a Win32, PC/SC,
// CryptoAPI or RPC code passed through unchanged.
using ResultCode = uint32_t;

#define KOLVANE_DEFINE_RESULT_CODE(name, value, ...) inline constexpr ResultCode name = value;
KOLVANE_COMPONENT_RESULT_CODES(KOLVANE_DEFINE_RESULT_CODE)
#undef KOLVANE_DEFINE_RESULT_CODE

// CryptoAPI codes that the OpenSSL layer reports where the platform's provider would. Where the
// system's headers came first, their own definitions (the same values) stand.
#if !defined(NTE_BAD_DATA)
inline constexpr ResultCode NTE_BAD_DATA = 0x80090005;
inline constexpr ResultCode NTE_NO_KEY = 0x8009000D;
inline constexpr ResultCode NTE_FAIL = 0x80090020;
#endif

// A failure raised inside an operation's sequence, caught once at the operation's end.
struct ResultException {
  ResultCode code;
};

[[noreturn]] inline void Raise(ResultCode code) { throw ResultException{code}; }

}  // namespace kolvane
