#pragma once
#include <cstdint>

namespace kolvane {

// The 32-bit result of an operation: 0, a component code below, or a Win32, PC/SC, CryptoAPI
// or RPC code passed through unchanged.
using ResultCode = uint32_t;

inline constexpr ResultCode RC_OK = 0;
inline constexpr ResultCode RC_PCODE_LENGTH = 0x80110001;
inline constexpr ResultCode RC_SMARTCARD_RESOURCE = 0x80110002;
inline constexpr ResultCode RC_GENTAC_NO_PCODE = 0x80110003;
inline constexpr ResultCode RC_GENTAC_NO_OUTACNO = 0x80110004;
inline constexpr ResultCode RC_GENTAC_FORMAT = 0x80110005;
inline constexpr ResultCode RC_READER_CANCELLED = 0x80110006;
inline constexpr ResultCode RC_SELECT_MF_FAILED = 0x80110007;
inline constexpr ResultCode RC_PIN_VERIFY_FAILED = 0x80110008;
inline constexpr ResultCode RC_ACCOUNT_READ_FAILED = 0x80110009;
inline constexpr ResultCode RC_USER_DATA_FAILED = 0x8011000A;
inline constexpr ResultCode RC_CONFIRM_CANCELLED = 0x8011000B;
inline constexpr ResultCode RC_TAC_FAILED = 0x8011000C;
inline constexpr ResultCode RC_SESSION_KEY_FORMAT = 0x8011000D;
inline constexpr ResultCode RC_SESSION_KEY_LENGTH = 0x8011000E;
inline constexpr ResultCode RC_PIN_CANCELLED = 0x8011000F;
inline constexpr ResultCode RC_NOT_LOGIN_CARD = 0x80110010;
inline constexpr ResultCode RC_NOT_LOGIN_SESSION = 0x80110011;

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
