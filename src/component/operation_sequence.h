#pragma once
#include <new>

#include "base/result_code.h"

namespace kolvane {

inline constexpr ResultCode E_OUTOFMEMORY_CODE = 0x8007000E;
inline constexpr ResultCode E_UNEXPECTED_CODE = 0x8000FFFF;

// Runs an operation's card sequence. A raised result code becomes the result. Any other failure
// ends the sequence too and is reported with a code of its own (never as success). Nothing
// escapes. The end steps are the destructors of what the sequence works on.
template <typename Sequence>
ResultCode RunCardSequence(Sequence&& sequence) noexcept {
  try {
    sequence();
  } catch (const ResultException& raised) {
    return raised.code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY_CODE;
  } catch (...) {
    return E_UNEXPECTED_CODE;
  }
  return RC_OK;
}

}  // namespace kolvane
